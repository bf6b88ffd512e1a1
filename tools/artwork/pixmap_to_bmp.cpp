// Turns a text pixel map (see pixel_map.h) into a palette BMP.
//
// usage: pixmap_to_bmp MAP.txt OUT.bmp

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "format/bmp_codec.h"
#include "pixel_map.h"

// Exits with 2 on a wrong argument count, 1 when reading, encoding or writing fails.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: pixmap_to_bmp MAP.txt OUT.bmp\n", stderr);
    return 2;
  }
  try {
    std::ifstream in(argv[1]);
    if (!in) throw std::runtime_error("cannot open");
    const std::vector<std::uint8_t> bmp = gw::EncodeBmp(gw::ReadPixelMap(in));
    // Opened only once encoding has succeeded, so a faulty map leaves an existing output
    // untouched; binary mode stops Windows expanding 0x0A bytes.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    // A failed open or write also surfaces here, because the stream keeps its error state.
    if (!out.flush()) {
      std::fprintf(stderr, "pixmap_to_bmp: %s: cannot write\n", argv[2]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pixmap_to_bmp: %s: %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}
