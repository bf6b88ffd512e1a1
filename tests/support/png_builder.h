#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace gw::test {

// Builds PNG files in code, every colour type and bit depth, plain or Adam7-interlaced,
// so that a fixture says what its samples are. Rows are unfiltered (filter type 0) and
// deflated by zlib in one IDAT.
struct PngSpec {
  int width = 5;
  int height = 3;
  int colorType = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
  int bitDepth = 8;   // 1, 2, 4 and 8 for grey and palette; 8 and 16 for the rest
  bool interlaced = false;
  std::vector<std::array<std::uint8_t, 3>> palette;  // PLTE, for colour type 3
  std::vector<std::uint8_t> trns;                    // tRNS's data as it is stored, when given
  // Sample c of pixel (x, y) at the bit depth: an index, a grey level, or red, green, blue
  // and alpha in that order.
  std::function<std::uint16_t(int x, int y, int c)> sample;
};

// How many samples a pixel of the colour type has.
int PngChannels(int colorType);

std::vector<std::uint8_t> BuildPng(const PngSpec& spec);

// A PNG of the given chunks, each a type of four letters and its data, with their CRCs.
struct PngChunk {
  std::array<char, 4> type;
  std::vector<std::uint8_t> data;
};
std::vector<std::uint8_t> AssemblePng(const std::vector<PngChunk>& chunks);

// IHDR's 13 bytes.
std::vector<std::uint8_t> PngHeader(std::uint32_t width, std::uint32_t height, int bitDepth,
                                    int colorType, bool interlaced);

}  // namespace gw::test
