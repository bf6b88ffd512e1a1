#pragma once

#include <cstddef>
#include <cstdint>

#include "format/bmp_codec.h"
#include "format/icon_codec.h"

namespace gw {

namespace icon {
// One directory entry, then the image's BITMAPINFOHEADER right after the directory.
inline constexpr std::size_t kEntryAt = ico::kIconDirSize;
inline constexpr std::size_t kImageOffset = kEntryAt + ico::kEntrySize;  // dwImageOffset
inline constexpr std::size_t kHeaderSize = kImageOffset + bmp::kInfoHeaderSize;
inline constexpr std::size_t kRgbQuadSize = 4;
static_assert(kImageOffset == 22 && kHeaderSize == 62);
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
  const auto side = static_cast<std::uint64_t>(size);
  k.pixelBytes = static_cast<std::size_t>(bmp::RowStride(side, static_cast<unsigned>(bitCount))) *
                 static_cast<std::size_t>(size);
  k.maskRowBytes = static_cast<std::size_t>(size + 7) / 8;
  k.maskRowPadding = static_cast<std::size_t>(bmp::RowStride(side, 1)) - k.maskRowBytes;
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

// The images an icon set or a cursor may hold in our layout: square palette images of
// these sizes at these depths (1-bit is what most cursors carry). 20, 40 and 96 are what
// Windows asks for at 125 % and 150 % scaling.
inline constexpr int kSetSizes[] = {16, 20, 24, 32, 40, 48, 64, 96, 128, 256};
inline constexpr int kSetBitCounts[] = {1, 4, 8};
constexpr bool IsSetKind(int width, int height, int bitCount) {
  if (width != height) return false;
  bool size = false, depth = false;
  for (int s : kSetSizes) size = size || s == width;
  for (int b : kSetBitCounts) depth = depth || b == bitCount;
  return size && depth;
}

// The one rule of what kind of image takes edits: one of the window's two kinds, or with
// anySetKind any set kind. Only a palette image can be of either (a PNG never is).
constexpr bool IsEditableKind(int width, int height, int bitCount, bool anySetKind) {
  if (anySetKind) return IsSetKind(width, height, bitCount);
  for (const IconKind& k : kIconKinds)
    if (k.size == width && k.size == height && k.bitCount == bitCount) return true;
  return false;
}
static_assert(IsSetKind(kIcon16.size, kIcon16.size, kIcon16.bitCount) &&
              IsSetKind(kIcon256.size, kIcon256.size, kIcon256.bitCount));

// 4 selects the 16-colour icon; every other bit count the 256-colour one.
constexpr const IconKind& VariantFor(std::uint8_t bitCount) {
  return bitCount == 4 ? kIcon16 : kIcon256;
}

}  // namespace gw
