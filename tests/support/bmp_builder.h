#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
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
  std::vector<TColor> colorTable;        // empty: DefaultTable(bitCount)
  std::optional<std::uint32_t> clrUsed;  // biClrUsed; the table written has that many
  std::optional<std::uint32_t> offBits;  // bfOffBits; default right after the table
  // Red, green, blue (and alpha): after a 40-byte header, inside a longer one (at offset
  // 40, where BITMAPV4HEADER keeps them), when given.
  std::vector<std::uint32_t> bitFieldMasks;
  std::size_t gapBeforePixels = 0;  // bytes between the table and the rows
  // A run-length stream written in place of the rows (see rle:: below). biCompression
  // is then RLE8 at 8 bits and RLE4 at 4 bits unless compression says otherwise.
  std::optional<std::vector<std::uint8_t>> rleStream;
  std::optional<std::uint32_t> sizeImage;  // biSizeImage; default the length of the rows
  // The stored value of pixel (x, y): a table index, or 0x00BBGGRR for 16 to 32 bits.
  std::function<std::uint32_t(int x, int y)> pixel;
  // The stored 16- or 32-bit word of pixel (x, y) as it stands, in place of pixel: for
  // bit fields and alpha.
  std::function<std::uint32_t(int x, int y)> word;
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
// A picture of one colour per kBlock x kBlock cells, every block a different table entry:
// 32 x 32 at 4 bits or 48 x 48 at 8 bits.
inline constexpr int kBlock = 8;
BmpSpec BlockPicture(int size);

// Run-length streams spelt out code by code, so that a fixture shows every escape it
// uses. Rows go bottom-up; indices are table entries (0 to 15 in RLE4).
namespace rle {
using Stream = std::vector<std::uint8_t>;
Stream Run(int count, std::uint8_t value);  // encoded: count pixels of value (RLE4: 2 nibbles)
Stream EndOfLine();                         // 0 0
Stream EndOfBitmap();                       // 0 1
Stream Delta(int right, int up);            // 0 2 right up
// Absolute runs of at least 3 pixels: 0 n, the pixels, padding to a 16-bit boundary. RLE8
// stores one index a byte; RLE4 two, high nibble first, so n pixels take (n + 1) / 2 bytes.
Stream Absolute8(const std::vector<std::uint8_t>& indices);
Stream Absolute4(const std::vector<std::uint8_t>& indices);
Stream Join(std::initializer_list<Stream> parts);
}  // namespace rle

// A BmpSpec's pixels run-length encoded as a writer does it: encoded runs where pixels
// repeat (in RLE4 where two alternate), absolute runs between them, an end of line after
// every row and an end of bitmap. Use it as the rleStream of a spec of the same picture.
std::vector<std::uint8_t> EncodeRle(const BmpSpec& spec);
// The same picture as spec, run-length encoded.
BmpSpec RunLength(BmpSpec spec);

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

}  // namespace gw::test
