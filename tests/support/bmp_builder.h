#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/tcolor.h"

namespace gw::test {

// Builds BMP files in code, so that every fixture says what it is. The defaults make a
// valid 32 x 32, 16-colour file with the 40-byte header; change fields to damage it.
struct BmpSpec {
  int width = 32;
  int height = 32;  // rows; stored negative when topDown
  int bitCount = 4;
  bool topDown = false;
  std::uint32_t headerSize = 40;  // 12 writes a BITMAPCOREHEADER
  std::uint16_t planes = 1;
  std::uint32_t compression = 0;
  std::vector<TColor> colorTable;            // empty: DefaultTable(bitCount)
  std::optional<std::uint32_t> clrUsed;      // biClrUsed; the table written has that many
  std::optional<std::uint32_t> offBits;      // bfOffBits; default right after the table
  std::vector<std::uint32_t> bitFieldMasks;  // written after a 40-byte header when given
  std::size_t gapBeforePixels = 0;           // bytes between the table and the rows
  // The stored value of pixel (x, y): a table index, or 0x00BBGGRR for 16 to 32 bits.
  std::function<std::uint32_t(int x, int y)> pixel;
};

// A table of 2^bitCount distinct colours (none of them pure black or white beyond the
// first two entries of the 16-colour table, which are black and white).
std::vector<TColor> DefaultTable(int bitCount);
// The default pixel pattern: a diagonal pattern that uses every entry.
std::uint32_t DefaultPixel(int x, int y, int bitCount);

std::vector<std::uint8_t> BuildBmp(const BmpSpec& spec);
// Shorthands for the two accepted kinds.
BmpSpec Bmp16();   // 32 x 32, 4 bits
BmpSpec Bmp256();  // 48 x 48, 8 bits

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

}  // namespace gw::test
