/* The least a conversion can cost as a process: read the BMP with stdio and write an icon
 * of the right size (3774 bytes for 48 x 48 at 8 bits, 766 for 32 x 32 at 4 bits). It
 * copies the colour table and the rows behind a zeroed header and leaves the mask clear;
 * it checks nothing a real converter would, so its cost is that of the process and the
 * file traffic alone. */
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  static unsigned char in[4096], out[3774];
  if (argc != 3) return 2;
  FILE* f = fopen(argv[1], "rb");
  if (!f) return 1;
  size_t n = fread(in, 1, sizeof in, f);
  fclose(f);
  if (n < 54) return 1;
  const int wide = in[28] == 8;
  const size_t table = wide ? 1024 : 64, pixels = wide ? 2304 : 512, size = wide ? 3774 : 766;
  if (n < 54 + table + pixels) return 1;
  memset(out, 0, sizeof out);
  memcpy(out + 62, in + 54, table + pixels);
  FILE* g = fopen(argv[2], "wb");
  if (!g) return 1;
  if (fwrite(out, 1, size, g) != size) return 1;
  return fclose(g) == 0 ? 0 : 1;
}
