/* The least a batch of conversions can cost with the batch's own durability: for each
 * source, read the BMP with stdio and write the icon's bytes into a file that has no name
 * yet; then, a round of 128 files at a time, one syncfs, each file given its name; at the
 * end one sync of the folder. Like the stdio floor, it checks nothing and leaves the mask
 * clear, so its cost is that of the file traffic and the syncs alone.
 * usage: batch_floor OUTDIR SOURCE... (each written to OUTDIR/<its name>.ico) */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kRound = 128 };

static int Place(int folder, int fd, const char* name) {
  char from[64];
  snprintf(from, sizeof from, "/proc/self/fd/%d", fd);
  const int ok = linkat(AT_FDCWD, from, folder, name, AT_SYMLINK_FOLLOW) == 0;
  return close(fd) == 0 && ok;
}

int main(int argc, char** argv) {
  static unsigned char in[4096], out[3774];
  static int fds[kRound];
  static char names[kRound][256];
  if (argc < 3) return 2;
  const int folder = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return 1;
  int waiting = 0;
  for (int i = 2; i < argc; ++i) {
    FILE* f = fopen(argv[i], "rb");
    if (!f) return 1;
    const size_t n = fread(in, 1, sizeof in, f);
    fclose(f);
    if (n < 54) return 1;
    const int wide = in[28] == 8;
    const size_t table = wide ? 1024 : 64, pixels = wide ? 2304 : 512, size = wide ? 3774 : 766;
    if (n < 54 + table + pixels) return 1;
    memset(out, 0, sizeof out);
    memcpy(out + 62, in + 54, table + pixels);
    const int fd = open(argv[1], O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, out, size) != (ssize_t)size || fchmod(fd, 0644) != 0) return 1;
    const char* base = strrchr(argv[i], '/');
    base = base ? base + 1 : argv[i];
    const char* dot = strrchr(base, '.');
    const int stem = dot ? (int)(dot - base) : (int)strlen(base);
    snprintf(names[waiting], sizeof names[waiting], "%.*s.ico", stem, base);
    fds[waiting++] = fd;
    if (waiting == kRound || i == argc - 1) {
      if (syncfs(fds[0]) != 0) return 1;
      for (int k = 0; k < waiting; ++k)
        if (!Place(folder, fds[k], names[k])) return 1;
      waiting = 0;
    }
  }
  return fsync(folder) == 0 && close(folder) == 0 ? 0 : 1;
}
