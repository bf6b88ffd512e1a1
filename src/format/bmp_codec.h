#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/format_constants.h"
#include "platform/byte_order.h"
#include "platform/picture.h"

namespace gw {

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

// What a device-independent bitmap's header says of its image, read once for every use of
// it: the decoders, the icon reader, the checker and the repairs. The fields stand as the
// header has them (a BITMAPCOREHEADER's in their wider counterparts); the sizes follow
// from them; fault and rule say what, if anything, keeps our decoder from it.
enum class DibFault {
  None,
  Truncated,  // the bytes end before what the header promises
  Invalid,    // the header contradicts itself or names no layout there is
  TooLarge,   // a form (compression) or a size this program does not take
};

struct DibGeometry {
  std::uint32_t headerSize = 0;   // biSize
  std::int32_t width = 0;         // biWidth
  std::int32_t storedHeight = 0;  // biHeight: negative for top-down rows; an icon's counts its mask
  unsigned planes = 0;
  unsigned bitCount = 0;  // biBitCount
  std::uint32_t compression = bmp::kBiRgb;
  std::uint32_t sizeImage = 0;  // biSizeImage; 0 when the header has none
  std::uint32_t clrUsed = 0;
  // BI_BITFIELDS' red, green and blue masks (after a 40-byte header, inside a longer one),
  // the implied ones of plain 16 and 32 bits; a bitmap file's alpha mask (from a header of 56
  // bytes or more, or BI_RGB's reserved byte at 32 bits), 0 for none and for an icon's image,
  // whose alpha is its own reader's.
  std::uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;

  std::int64_t height = 0;  // rows of the (XOR) image
  bool topDown = false;
  std::size_t entrySize = 4;  // RGBQUAD; a core header's RGBTRIPLE is 3
  std::size_t tableOffset = 0;
  std::size_t tableEntries = 0;  // biClrUsed, or the full table when it says 0
  std::uint64_t pixelsAt = 0;    // right after the table, where an icon's rows start
  // One row of the XOR image padded to 32 bits and as whole bytes, and of the AND mask.
  std::uint64_t rowBytes = 0, tightRowBytes = 0;
  std::uint64_t maskRowBytes = 0, tightMaskRowBytes = 0;
  std::uint64_t XorBytes() const { return rowBytes * static_cast<std::uint64_t>(height); }
  std::uint64_t TightXorBytes() const { return tightRowBytes * static_cast<std::uint64_t>(height); }
  std::uint64_t MaskBytes() const { return maskRowBytes * static_cast<std::uint64_t>(height); }
  std::uint64_t TightMaskBytes() const {
    return tightMaskRowBytes * static_cast<std::uint64_t>(height);
  }

  // An icon's image: whether it is in the one layout we write back (the 40-byte header,
  // uncompressed, a palette of all 2^bitCount entries), and how its AND mask lies.
  bool plainHeader = false;
  bool fullTable = false;
  bool wholeMask = false;  // the padded AND mask lies inside the image
  // Some writers leave the AND mask's rows unpadded (Pillow's bitmap icons): when the padded
  // mask does not fit but one of whole bytes a row does, that is the mask.
  bool tightMask = false;
  std::uint64_t length = 0;  // header, table, XOR rows and the mask as found
  std::uint64_t maskAt = 0;

  DibFault fault = DibFault::None;
  // For an icon's image with a fault and 40 bytes of header: which field or length breaks
  // it, in the fields' own names.
  std::string rule;
};

// The header's fields and the sizes that follow from them, unjudged (fault stays None, and
// no mask is looked for): what the checker weighs against rules of its own.
DibGeometry ReadDibHeader(Bytes dib, bool iconImage);

// Reads a DIB's header and measures what follows it, bitmap's rules (top-down rows,
// run-length forms) or an icon image's (bottom-up rows and an AND mask, half the stated
// height); never throws.
DibGeometry ReadDibGeometry(Bytes dib, bool iconImage);

// The icon image's geometry, raising "Icon image is not valid" (or "Out of system
// resources" for a form or size this program does not take) on a fault.
DibGeometry MeasureIconDib(Bytes dib);

// Decodes a device-independent bitmap as icons embed it: the information header at dib[0],
// the colour table after it, then the XOR rows and the AND mask of half the stated height.
// Returns the XOR image as a bitmap and, in andMask, one byte per pixel (1 = transparent).
Picture DecodeIconDib(Bytes dib, std::vector<std::uint8_t>& andMask);

// A palette or direct-colour picture to write as a DIB: in a bitmap file (its own table,
// rows at its own depth, 24 bits for direct colour), or as an icon's image (the full table,
// the height doubled over the rows and the AND mask after them).
struct DibImage {
  const Picture& picture;
  bool iconImage = false;
  // An icon image's table entry written black (one no opaque pixel uses).
  std::optional<std::size_t> blackEntry;
  // An icon image's AND mask: fills the mask's rows, handed over zeroed.
  std::function<void(std::span<std::uint8_t>)> andMask;
};
// The DIB's length: the 40-byte header, the table, the rows, an icon image's mask.
std::size_t DibSize(const DibImage& image);
// The one DIB writer: writes the DIB into out, DibSize(image) bytes. Its sinks are the
// memory of a file being written (a bitmap file behind its file header, an icon file's
// image in place) and the save's temporary copy.
void WriteDib(const DibImage& image, std::span<std::uint8_t> out);

// Encodes a bitmap in the standard layout: the 14-byte file header, the 40-byte
// information header, the full colour table of a palette bitmap, then the rows at the
// picture's own depth (24 bits for direct colour), bottom row first.
std::vector<std::uint8_t> EncodeBmp(const Picture& picture);

}  // namespace gw
