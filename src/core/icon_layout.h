#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/icon_core.h"
#include "platform/icon_codec.h"

namespace gw {

namespace icon {
inline constexpr std::size_t kHeaderSize = 62;   // ICONDIR + ICONDIRENTRY + BITMAPINFOHEADER
inline constexpr std::size_t kImageOffset = 22;  // dwImageOffset: right after the directory
inline constexpr std::size_t kInfoHeaderSize = 40;
inline constexpr std::size_t kRgbQuadSize = 4;
// The temporary BMP copy: its colour table always starts after the two headers.
inline constexpr std::size_t kTempTableAt = 54;
// The work buffers are sized for the larger kind, whatever the kind.
inline constexpr std::size_t kTableBufferSize = 1024;
inline constexpr std::size_t kPixelBufferSize = 2304;
inline constexpr std::size_t kMaskBufferSize = 384;
}  // namespace icon

// One of the two one-image icon files the program accepts a picture for and writes. Every
// offset is absolute in the file; everything but the size and depth follows from them.
struct IconKind {
  int size;                    // width and height in pixels
  int bitCount;                // biBitCount
  std::size_t tableBytes;      // RGBQUAD colour table, full
  std::size_t pixelBytes;      // XOR image, bottom row first, rows padded to 32 bits
  std::size_t maskRowBytes;    // AND-mask bytes that carry pixels
  std::size_t maskRowPadding;  // zero bytes after each row, to a 32-bit boundary
  std::size_t maskBytes;
  std::size_t tableAt, pixelsAt, maskAt, fileSize;
};

constexpr IconKind MakeIconKind(int size, int bitCount) {
  IconKind k{};
  k.size = size;
  k.bitCount = bitCount;
  k.tableBytes = (std::size_t{1} << bitCount) * icon::kRgbQuadSize;
  const std::size_t rowBytes = (static_cast<std::size_t>(size * bitCount) + 31) / 32 * 4;
  k.pixelBytes = rowBytes * static_cast<std::size_t>(size);
  k.maskRowBytes = static_cast<std::size_t>(size + 7) / 8;
  k.maskRowPadding = (k.maskRowBytes + 3) / 4 * 4 - k.maskRowBytes;
  k.maskBytes = (k.maskRowBytes + k.maskRowPadding) * static_cast<std::size_t>(size);
  k.tableAt = icon::kHeaderSize;
  k.pixelsAt = k.tableAt + k.tableBytes;
  k.maskAt = k.pixelsAt + k.pixelBytes;
  k.fileSize = k.maskAt + k.maskBytes;
  return k;
}

// The accepted kinds: 32 x 32 at 16 colours and 48 x 48 at 256 colours.
inline constexpr IconKind kIconKinds[] = {MakeIconKind(32, 4), MakeIconKind(48, 8)};
inline constexpr const IconKind& kIcon16 = kIconKinds[0];
inline constexpr const IconKind& kIcon256 = kIconKinds[1];
static_assert(kIcon16.pixelsAt == 126 && kIcon16.maskAt == 638 && kIcon16.fileSize == 766);
static_assert(kIcon256.pixelsAt == 1086 && kIcon256.maskAt == 3390 && kIcon256.fileSize == 3774);
static_assert(kIcon256.tableBytes == icon::kTableBufferSize &&
              kIcon256.pixelBytes == icon::kPixelBufferSize &&
              kIcon256.maskBytes == icon::kMaskBufferSize);

// The images an icon set or a cursor may hold in our layout: square palette images of
// these sizes at these depths (1-bit is what most cursors carry).
inline constexpr int kSetSizes[] = {16, 24, 32, 48, 64, 128, 256};
inline constexpr int kSetBitCounts[] = {1, 4, 8};
constexpr bool IsSetKind(int width, int height, int bitCount) {
  if (width != height) return false;
  bool size = false, depth = false;
  for (int s : kSetSizes) size = size || s == width;
  for (int b : kSetBitCounts) depth = depth || b == bitCount;
  return size && depth;
}
static_assert(IsSetKind(kIcon16.size, kIcon16.size, kIcon16.bitCount) &&
              IsSetKind(kIcon256.size, kIcon256.size, kIcon256.bitCount));

// The picture component loads exactly these kinds of icon back as editable bitmaps.
constexpr bool LoadsBackAsBitmaps() {
  if (std::size(kIconKinds) != std::size(ico::kEditableKinds)) return false;
  for (std::size_t i = 0; i < std::size(kIconKinds); ++i)
    if (kIconKinds[i].size != ico::kEditableKinds[i].size ||
        static_cast<unsigned>(kIconKinds[i].bitCount) != ico::kEditableKinds[i].bitCount)
      return false;
  return true;
}
static_assert(LoadsBackAsBitmaps());

// 4 selects the 16-colour icon; every other bit count the 256-colour one.
constexpr const IconKind& VariantFor(std::uint8_t bitCount) {
  return bitCount == 4 ? kIcon16 : kIcon256;
}

// The kind's fixed 62-byte header, a constant of the program. Its wPlanes and wBitCount
// are 0, as icons of this program have always carried them; biClrUsed is 0 for 16 colours
// and 256 for 256 colours, both meaning a full table.
std::array<std::uint8_t, icon::kHeaderSize> IconHeader(const IconKind& k);

// Packs the AND mask from the marks: bottom row first, bit 7 the leftmost pixel, a set bit
// transparent, each row padded with zero bytes. The bounds are the kind's fixed size.
void PackAndMask(const MaskGrid& mask, const IconKind& k, std::span<std::uint8_t> out);

// The whole icon file in memory: the fixed header, the colour table and the XOR rows as
// given (tableBytes and pixelBytes of them), and the AND mask packed from the marks.
std::vector<std::uint8_t> EncodeIcon(const IconKind& k, std::span<const std::uint8_t> table,
                                     std::span<const std::uint8_t> pixels, const MaskGrid& mask);

}  // namespace gw
