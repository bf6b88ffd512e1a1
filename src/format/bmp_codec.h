#pragma once

#include <cstdint>
#include <vector>

#include "platform/byte_order.h"
#include "platform/picture.h"

namespace gw {

namespace bmp {
// BITMAPFILEHEADER, 14 bytes.
inline constexpr std::size_t kFileHeaderSize = 14;
inline constexpr std::size_t kBfType = 0;      // 2 bytes, "BM"
inline constexpr std::size_t kBfSize = 2;      // 4 bytes, the file's length
inline constexpr std::size_t kBfOffBits = 10;  // 4 bytes, where the pixel rows start
// Information headers, offsets from the start of the header.
inline constexpr std::size_t kCoreHeaderSize = 12;  // BITMAPCOREHEADER
inline constexpr std::size_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
inline constexpr std::size_t kBiSize = 0;           // 4 bytes
inline constexpr std::size_t kBiWidth = 4;          // 4 bytes (core: bcWidth, 2 bytes)
inline constexpr std::size_t kBiHeight = 8;         // 4 bytes, negative for top-down rows
inline constexpr std::size_t kBiPlanes = 12;        // 2 bytes
inline constexpr std::size_t kBiBitCount = 14;      // 2 bytes
inline constexpr std::size_t kBiCompression = 16;   // 4 bytes
inline constexpr std::size_t kBiSizeImage = 20;     // 4 bytes
inline constexpr std::size_t kBiClrUsed = 32;       // 4 bytes
inline constexpr std::size_t kBiClrImportant = 36;  // 4 bytes
inline constexpr std::size_t kBitFieldMasks = 40;   // 3 x 4 bytes: red, green, blue
inline constexpr std::size_t kAlphaMask = 52;       // 4 bytes, in headers of 56 bytes and more
inline constexpr std::size_t kV3HeaderSize = 56;    // the shortest header holding kAlphaMask
inline constexpr std::size_t kBcWidth = 4, kBcHeight = 6, kBcPlanes = 8, kBcBitCount = 10;
inline constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3, kBiJpeg = 4,
                               kBiPng = 5, kBiAlphaBitFields = 6;
// The escapes of a run-length stream (BI_RLE8, BI_RLE4): a 0 count byte, then one of these
// (any other value is the length of an absolute run).
inline constexpr std::uint8_t kRleEscape = 0, kRleEndOfLine = 0, kRleEndOfBitmap = 1, kRleDelta = 2;

// Pixel rows are padded to whole 32-bit words.
constexpr std::uint64_t RowStride(std::uint64_t width, unsigned bitCount) {
  return (width * bitCount + 31) / 32 * 4;
}

// Pictures larger than this are more than any view of the program can hold; the decoder
// refuses them before allocating anything, as the system refuses a bitmap it cannot hold.
inline constexpr std::int64_t kMaxDimension = 32767;
inline constexpr std::int64_t kMaxPixels = std::int64_t{1} << 24;
// A run-length stream paints at most 255 pixels with one two-byte code, but its ends of
// line, deltas and end of bitmap leave any number unwritten: a few bytes may claim the
// largest picture. Beyond a picture of kRleFreePixels, a stream must hold a byte for every
// kRlePixelsPerByte pixels (twice what runs of 255 reach), so that what the decoder takes
// stays in proportion to the file, as it does for uncompressed rows.
inline constexpr std::int64_t kRleFreePixels = std::int64_t{1} << 20;
inline constexpr std::int64_t kRlePixelsPerByte = 256;
}  // namespace bmp

// Decodes a whole .bmp file, uncompressed or run-length encoded (RLE8 at 8 bits, RLE4 at
// 4 bits, bottom-up rows only). An empty file is an empty picture.
//
// A 16- or 32-bit picture with an alpha channel (the alpha mask of a header of 56 bytes or
// more under BI_BITFIELDS, or the fourth byte of a 32-bit BI_RGB pixel) becomes an alpha
// bitmap, unless its alpha is zero everywhere: many writers leave that byte 0 in opaque
// pictures, and browsers show such a picture opaque too, as it then is here. True-colour
// pictures (16 bits and more) larger than Picture::kMaxAlphaSide a side are refused before
// anything is allocated for them.
Picture DecodeBmp(Bytes file);

// An icon's image after every check DecodeIconDib makes short of decoding the pixels: the
// XOR image's width and height (half the stated height), and what tells an image that can
// be edited and written back in the same layout from one that can only be shown.
struct IconDibInfo {
  int width = 0;
  int height = 0;
  unsigned bitCount = 0;     // biBitCount
  bool plainHeader = false;  // the 40-byte BITMAPINFOHEADER, uncompressed
  bool fullTable = false;    // a palette image with all 2^bitCount entries
  bool wholeMask = false;    // the AND mask lies inside the image
  // Some writers leave the AND mask's rows unpadded (Pillow's bitmap icons): when the padded
  // mask does not fit but one of whole bytes a row does, that is the mask.
  bool tightMask = false;
  std::uint64_t length = 0;  // header, table, XOR rows and the mask as found
};
IconDibInfo MeasureIconDib(Bytes dib);

// Decodes a device-independent bitmap as icons embed it: the information header at dib[0],
// the colour table after it, then the XOR rows and the AND mask of half the stated height.
// Returns the XOR image as a bitmap and, in andMask, one byte per pixel (1 = transparent).
Picture DecodeIconDib(Bytes dib, std::vector<std::uint8_t>& andMask);

// Encodes a bitmap in the standard layout: the 14-byte file header, the 40-byte
// information header, the full colour table of a palette bitmap, then the rows at the
// picture's own depth (24 bits for direct colour), bottom row first.
std::vector<std::uint8_t> EncodeBmp(const Picture& picture);

}  // namespace gw
