#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/icon_core.h"

namespace gw {

// The two one-image icon files the writer makes. Every offset is absolute in the file.
struct IconVariant {
  int size;                    // width and height in pixels
  int bitCount;                // biBitCount
  std::size_t tableBytes;      // RGBQUAD colour table
  std::size_t pixelBytes;      // XOR image, bottom row first
  std::size_t maskRowBytes;    // AND-mask bytes that carry pixels
  std::size_t maskRowPadding;  // zero bytes after each row, to a 32-bit boundary
  std::size_t maskBytes;
  std::size_t tableAt, pixelsAt, maskAt, fileSize;
};

namespace icon {
inline constexpr std::size_t kHeaderSize = 62;   // ICONDIR + ICONDIRENTRY + BITMAPINFOHEADER
inline constexpr std::size_t kImageOffset = 22;  // dwImageOffset: right after the directory
inline constexpr std::size_t kInfoHeaderSize = 40;
// The temporary BMP copy: its colour table always starts after the two headers.
inline constexpr std::size_t kTempTableAt = 54;
// The work buffers are sized for the larger variant, whatever the variant.
inline constexpr std::size_t kTableBufferSize = 1024;
inline constexpr std::size_t kPixelBufferSize = 2304;
inline constexpr std::size_t kMaskBufferSize = 384;
}  // namespace icon

inline constexpr IconVariant kIcon16{32, 4, 64, 512, 4, 0, 128, 62, 126, 638, 766};
inline constexpr IconVariant kIcon256{48, 8, 1024, 2304, 6, 2, 384, 62, 1086, 3390, 3774};

// 4 selects the 16-colour icon; every other bit count the 256-colour one.
constexpr const IconVariant& VariantFor(std::uint8_t bitCount) {
  return bitCount == 4 ? kIcon16 : kIcon256;
}

// The variant's fixed 62-byte header, a constant of the program. Its wPlanes and
// wBitCount are 0, as icons of this program have always carried them; biClrUsed is 0 for
// 16 colours and 256 for 256 colours, both meaning a full table.
std::array<std::uint8_t, icon::kHeaderSize> IconHeader(const IconVariant& v);

// Packs the AND mask from the marks: bottom row first, bit 7 the leftmost pixel, a set bit
// transparent, each row padded with zero bytes. The bounds are the variant's fixed size.
void PackAndMask(const MaskGrid& mask, const IconVariant& v, std::span<std::uint8_t> out);

}  // namespace gw
