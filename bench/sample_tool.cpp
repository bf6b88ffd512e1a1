// Writes the benchmarks' sample pictures, so that bench/compare times every program on
// exactly the pictures the core benchmarks use.
#include <cstdio>
#include <exception>
#include <string_view>

#include "sample_bmp.h"

int main(int argc, char** argv) {
  if (argc != 3 || (std::string_view(argv[1]) != "32" && std::string_view(argv[1]) != "48")) {
    std::fputs("usage: glyphwright-bench-sample 32|48 OUT.bmp\n", stderr);
    return 2;
  }
  try {
    const auto kind =
        std::string_view(argv[1]) == "32" ? gw::bench::Kind::Icon16 : gw::bench::Kind::Icon256;
    gw::bench::WriteFile(argv[2], gw::bench::SampleBmp(kind));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "glyphwright-bench-sample: %s\n", e.what());
    return 1;
  }
  return 0;
}
