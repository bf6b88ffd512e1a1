#include "format/bmp_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/scratch_bytes.h"

namespace gw {

using namespace bmp;

namespace {

// Which words a failure is reported in: a bitmap file and an icon's image differ.
struct DibMessages {
  const char* invalid;    // the content is not a readable picture
  const char* truncated;  // the data ends before what the headers promise
};
constexpr DibMessages kBitmapMessages{msg::kBitmapInvalid, msg::kStreamReadError};
constexpr DibMessages kIconMessages{msg::kIconInvalid, msg::kIconInvalid};

[[noreturn]] void Fail(const char* message) {
  throw GlyphError(message);
}

struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;
  // In 64 bits: a field may be wider than 24 bits, and its value times 255 would not fit.
  std::uint8_t Scale(std::uint32_t pixel) const {
    return static_cast<std::uint8_t>(std::uint64_t{(pixel & mask) >> shift} * 255u / max);
  }
};

Channel MakeChannel(std::uint32_t mask) {
  Channel c;
  c.mask = mask;
  c.shift = std::countr_zero(mask);
  c.max = mask >> c.shift;
  return c;
}

constexpr bool HeaderSizeTaken(std::uint32_t size) {
  return size == kInfoHeaderSize || size == 52 || size == 56 || size == 64 || size == 108 ||
         size == 124;
}

constexpr bool DepthTaken(unsigned bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Why an icon's image with a fault and 40 bytes of header is refused, in the fields' own
// names: the decoder's message says only that it is not valid.
std::string IconDibRule(const DibGeometry& g, std::size_t size) {
  if (!HeaderSizeTaken(g.headerSize))
    return "header of " + N(g.headerSize) + " bytes, which no reader takes";
  if (g.headerSize > size) return "image ends inside its " + N(g.headerSize) + "-byte header";
  if (g.width <= 0 || g.storedHeight <= 0 || !DepthTaken(g.bitCount))
    return "header not valid (" + std::to_string(g.width) + " x " + std::to_string(g.storedHeight) +
           " at " + N(g.bitCount) + " bits)";
  if (g.planes != 1) return "biPlanes " + N(g.planes) + ", not 1";
  if (g.compression != kBiRgb) return "compressed DIB (biCompression " + N(g.compression) + ")";
  const std::uint64_t table = g.bitCount <= 8 ? std::uint64_t{g.tableEntries} * g.entrySize : 0;
  return "image of " + N(size) + " bytes ends inside its colour table or XOR rows (" +
         N(g.headerSize + table + g.XorBytes()) + " bytes)";
}

// The checks in the order the decoder has always made them; the first that fails is the
// fault.
DibFault Check(Bytes dib, bool iconImage, DibGeometry& g) {
  using enum DibFault;
  // A file that ends inside its information header is no valid bitmap.
  if (!Fits(dib, kBiSize, 4)) return Invalid;
  if (g.headerSize == kCoreHeaderSize) {
    if (!Fits(dib, 0, kCoreHeaderSize)) return Invalid;
  } else if (HeaderSizeTaken(g.headerSize)) {
    if (!Fits(dib, 0, g.headerSize)) return Invalid;
    if (g.storedHeight == std::numeric_limits<std::int32_t>::min()) return Invalid;
    // An icon's rows are bottom-up only, with the AND mask after them: a negative height
    // names no layout an icon can have.
    if (iconImage && g.storedHeight < 0) return Invalid;
  } else {
    return Invalid;
  }
  if (g.planes != 1 || !DepthTaken(g.bitCount)) return Invalid;
  if (g.width <= 0 || g.height <= 0) return Invalid;
  const std::uint32_t c = g.compression;
  const bool runLength = c == kBiRle8 || c == kBiRle4;
  // The pixels are there but held in a form this program cannot edit. Run-length images
  // are decoded in bitmap files only: icons are not written with them, and an icon's image
  // keeps the refusal it always had.
  if ((runLength && iconImage) || c == kBiJpeg || c == kBiPng || c == kBiAlphaBitFields)
    return TooLarge;
  if (runLength) {
    // Each run-length form belongs to one depth, and its rows always run bottom-up.
    if (g.bitCount != (c == kBiRle8 ? 8u : 4u) || g.topDown) return Invalid;
  } else if (c == kBiBitFields) {
    if (g.bitCount != 16 && g.bitCount != 32) return Invalid;
    // With the 40-byte header the three masks follow it; longer headers hold them.
    if (g.headerSize == kInfoHeaderSize && !Fits(dib, kBitFieldMasks, 12)) return Truncated;
    std::uint32_t seen = 0;
    for (const std::uint32_t mask : {g.redMask, g.greenMask, g.blueMask}) {
      if (mask == 0 || (mask & seen) != 0) return Invalid;
      if (g.bitCount == 16 && mask > 0xFFFF) return Invalid;
      seen |= mask;
    }
    // An icon's alpha is its own reader's; a bitmap file's comes from its alpha mask.
    const std::uint32_t alpha = g.alphaMask;
    if (alpha != 0 && ((alpha & seen) != 0 || (g.bitCount == 16 && alpha > 0xFFFF))) return Invalid;
  } else if (c != kBiRgb) {
    return Invalid;
  }
  if (g.width > kMaxDimension || g.height > kMaxDimension ||
      std::int64_t{g.width} * g.height > kMaxPixels)
    return TooLarge;
  if (g.bitCount <= 8 ? g.tableEntries > (std::size_t{1} << g.bitCount) : g.clrUsed > 256)
    return Invalid;
  if (!Fits(dib, g.tableOffset, std::uint64_t{g.tableEntries} * g.entrySize)) return Truncated;
  if (!iconImage) return None;
  if (g.headerSize == kCoreHeaderSize || !Fits(dib, g.pixelsAt, g.XorBytes())) return Invalid;
  return None;
}

}  // namespace

DibGeometry ReadDibHeader(Bytes dib, bool iconImage) {
  DibGeometry g;
  if (!Fits(dib, kBiSize, 4)) return g;
  g.headerSize = U32(dib, kBiSize);
  if (g.headerSize == kCoreHeaderSize && Fits(dib, 0, kCoreHeaderSize)) {
    g.width = U16(dib, kBcWidth);
    g.storedHeight = U16(dib, kBcHeight);
    g.planes = U16(dib, kBcPlanes);
    g.bitCount = U16(dib, kBcBitCount);
    g.entrySize = 3;  // RGBTRIPLE
  } else if (Fits(dib, 0, std::max<std::size_t>(g.headerSize, kInfoHeaderSize))) {
    // The 40-byte header's fields, where the header holds them or, for the rule of one
    // that names no size there is, where they would be.
    g.width = I32(dib, kBiWidth);
    g.storedHeight = I32(dib, kBiHeight);
    g.planes = U16(dib, kBiPlanes);
    g.bitCount = U16(dib, kBiBitCount);
    g.compression = U32(dib, kBiCompression);
    g.sizeImage = U32(dib, kBiSizeImage);
    g.clrUsed = U32(dib, kBiClrUsed);
  }
  const std::int32_t h = g.storedHeight;
  g.topDown = h < 0;
  g.height = h < 0 ? -std::int64_t{h} : h;
  if (iconImage) g.height = h / 2;  // the stated height covers the XOR image and the AND mask
  g.tableOffset = g.headerSize;
  if (g.compression == kBiBitFields && HeaderSizeTaken(g.headerSize) &&
      Fits(dib, kBitFieldMasks, 12)) {
    g.redMask = U32(dib, kBitFieldMasks);
    g.greenMask = U32(dib, kBitFieldMasks + 4);
    g.blueMask = U32(dib, kBitFieldMasks + 8);
    if (g.headerSize == kInfoHeaderSize) g.tableOffset += 12;
  } else if (g.compression == kBiRgb && g.bitCount == 16) {
    g.redMask = 0x7C00, g.greenMask = 0x03E0, g.blueMask = 0x001F;
  } else if (g.compression == kBiRgb && g.bitCount == 32) {
    g.redMask = 0xFF0000, g.greenMask = 0x00FF00, g.blueMask = 0x0000FF;
  }
  // An icon's alpha is its own reader's. A bitmap file's comes from its alpha mask, in a
  // header of 56 bytes or more; at 32 bits BI_RGB calls the byte that holds it reserved,
  // and it is alpha wherever any pixel sets it.
  if (!iconImage && g.compression == kBiBitFields && g.headerSize >= kV3HeaderSize &&
      HeaderSizeTaken(g.headerSize) && Fits(dib, 0, g.headerSize))
    g.alphaMask = U32(dib, kAlphaMask);
  else if (!iconImage && g.compression == kBiRgb && g.bitCount == 32)
    g.alphaMask = 0xFF000000;
  if (g.bitCount <= 8)
    g.tableEntries =
        (g.clrUsed == 0 || g.entrySize == 3) ? std::size_t{1} << g.bitCount : g.clrUsed;
  else if (g.clrUsed <= 256)
    g.tableEntries = g.clrUsed;  // direct-colour bitmaps may carry an optimisation palette
  g.pixelsAt = g.tableOffset + std::uint64_t{g.tableEntries} * g.entrySize;
  const std::uint64_t w = g.width > 0 ? static_cast<std::uint64_t>(g.width) : 0;
  g.rowBytes = RowStride(w, g.bitCount);
  g.tightRowBytes = (w * g.bitCount + 7) / 8;
  g.maskRowBytes = RowStride(w, 1);
  g.tightMaskRowBytes = (w + 7) / 8;
  if (g.height < 0) g.height = 0;

  return g;
}

DibGeometry ReadDibGeometry(Bytes dib, bool iconImage) {
  DibGeometry g = ReadDibHeader(dib, iconImage);
  g.fault = Check(dib, iconImage, g);
  if (!iconImage) return g;
  if (g.fault != DibFault::None) {
    if (Fits(dib, 0, kInfoHeaderSize)) g.rule = IconDibRule(g, dib.size());
    return g;
  }
  g.plainHeader = g.headerSize == kInfoHeaderSize && g.compression == kBiRgb;
  g.fullTable = g.bitCount <= 8 && g.tableEntries == std::size_t{1} << g.bitCount;
  g.maskAt = g.pixelsAt + g.XorBytes();
  g.wholeMask = Fits(dib, g.maskAt, g.MaskBytes());
  g.tightMask = !g.wholeMask && Fits(dib, g.maskAt, g.TightMaskBytes());
  g.length = g.maskAt + (g.wholeMask ? g.MaskBytes() : g.tightMask ? g.TightMaskBytes() : 0);
  return g;
}

namespace {

// The geometry of a DIB the decoder takes, raising its fault in the words of m.
DibGeometry ReadLayout(Bytes dib, bool iconImage, const DibMessages& m) {
  DibGeometry g = ReadDibGeometry(dib, iconImage);
  switch (g.fault) {
    case DibFault::None:
      break;
    case DibFault::Truncated:
      Fail(m.truncated);
    case DibFault::Invalid:
      Fail(m.invalid);
    case DibFault::TooLarge:
      Fail(msg::kOutOfResources);
  }
  return g;
}

// An RGBQUAD (blue, green, red, reserved) is 0x00RRGGBB read as one little-endian word, and
// a TColor 0x00BBGGRR: the two swap their outer bytes. A word at a time, where byte by byte
// a table of 256 costs more than the rest of a small picture.
std::uint32_t SwapRedBlue(std::uint32_t v) {
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}
TColor RgbQuadColor(const std::uint8_t* quad) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t v;
    std::memcpy(&v, quad, sizeof v);
    return SwapRedBlue(v);
  }
  return RGB(quad[2], quad[1], quad[0]);
}
void PutRgbQuad(std::uint8_t* quad, TColor c) {
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint32_t v = SwapRedBlue(c);
    std::memcpy(quad, &v, sizeof v);
    return;
  }
  quad[0] = GetBValue(c);
  quad[1] = GetGValue(c);
  quad[2] = GetRValue(c);
  quad[3] = 0;
}

std::vector<TColor> ReadColorTable(Bytes dib, const DibGeometry& l) {
  std::vector<TColor> table;
  if (l.bitCount > 8) return table;
  table.reserve(std::size_t{1} << l.bitCount);
  table.resize(l.tableEntries);
  const std::uint8_t* entry = dib.data() + l.tableOffset;  // blue, green, red(, reserved)
  if (l.entrySize == 4) {
    // The common RGBQUAD table in a loop of its own, of a fixed stride the compiler can
    // widen.
    for (std::size_t i = 0; i < table.size(); ++i, entry += 4) table[i] = RgbQuadColor(entry);
    return table;
  }
  for (TColor& c : table) {
    c = RGB(entry[2], entry[1], entry[0]);
    entry += l.entrySize;
  }
  return table;
}

// A 16- or 32-bit picture with an alpha channel: an alpha bitmap, or the direct-colour
// bitmap of the same colours when no pixel sets alpha.
Picture ReadAlphaPixels(Bytes dib, const DibGeometry& l, std::size_t pixels) {
  const int width = static_cast<int>(l.width), height = static_cast<int>(l.height);
  const std::size_t stride = static_cast<std::size_t>(l.rowBytes);
  const std::array<Channel, 3> channels = {MakeChannel(l.redMask), MakeChannel(l.greenMask),
                                           MakeChannel(l.blueMask)};
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(width) *
                                  static_cast<std::size_t>(height));
  const Channel a = MakeChannel(l.alphaMask);
  std::uint32_t anyAlpha = 0;
  for (int row = 0; row < height; ++row) {
    const int y = l.topDown ? row : height - 1 - row;
    const std::uint8_t* p = dib.data() + pixels + static_cast<std::size_t>(row) * stride;
    std::uint32_t* out =
        argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t px = l.bitCount == 16
                                   ? std::uint32_t{p[2 * x]} | std::uint32_t{p[2 * x + 1]} << 8
                                   : std::uint32_t{p[4 * x]} | std::uint32_t{p[4 * x + 1]} << 8 |
                                         std::uint32_t{p[4 * x + 2]} << 16 |
                                         std::uint32_t{p[4 * x + 3]} << 24;
      const std::uint32_t alpha = a.Scale(px);
      anyAlpha |= alpha;
      out[x] = alpha << 24 | std::uint32_t{channels[0].Scale(px)} << 16 |
               std::uint32_t{channels[1].Scale(px)} << 8 | channels[2].Scale(px);
    }
  }
  if (anyAlpha != 0) return Picture::AlphaBitmap(width, height, std::move(argb));
  Picture picture = Picture::BitmapToFill(width, height, static_cast<int>(l.bitCount), {});
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)];
      picture.SetRawPixel(x, y,
                          RGB(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                              static_cast<std::uint8_t>(v)));
    }
  return picture;
}

// Decodes the rows starting at pixels; the caller has checked that they are all there.
Picture ReadPixels(Bytes dib, const DibGeometry& l, std::size_t pixels) {
  if (l.alphaMask != 0) return ReadAlphaPixels(dib, l, pixels);
  const int width = static_cast<int>(l.width), height = static_cast<int>(l.height);
  // Every row is written below.
  Picture picture =
      Picture::BitmapToFill(width, height, static_cast<int>(l.bitCount), ReadColorTable(dib, l));
  const std::size_t stride = static_cast<std::size_t>(l.rowBytes);
  // The masks of direct colour at 16 and 32 bits, none of them 0 there.
  std::array<Channel, 3> channels{};
  if (l.bitCount == 16 || l.bitCount == 32)
    channels = {MakeChannel(l.redMask), MakeChannel(l.greenMask), MakeChannel(l.blueMask)};
  for (int row = 0; row < height; ++row) {
    // Rows are stored bottom row first unless the height was negative.
    const int y = l.topDown ? row : height - 1 - row;
    const std::uint8_t* p = dib.data() + pixels + static_cast<std::size_t>(row) * stride;
    if (l.bitCount <= 8) {
      std::uint8_t* out = picture.IndexRow(y);
      switch (l.bitCount) {
        case 1:
          for (int x = 0; x < width; ++x) out[x] = (p[x >> 3] >> (7 - (x & 7))) & 1;
          break;
        case 4: {  // left pixel high; a byte, two pixels, at a time
          int x = 0;
          for (; x + 1 < width; x += 2) {
            const std::uint8_t pair = p[x >> 1];
            out[x] = pair >> 4;
            out[x + 1] = pair & 0xF;
          }
          if (x < width) out[x] = p[x >> 1] >> 4;
          break;
        }
        default:
          std::copy(p, p + width, out);
      }
      continue;
    }
    for (int x = 0; x < width; ++x) {
      std::uint32_t value = 0;
      switch (l.bitCount) {
        case 16: {
          const std::uint32_t px = p[2 * x] | (p[2 * x + 1] << 8);
          value = RGB(channels[0].Scale(px), channels[1].Scale(px), channels[2].Scale(px));
          break;
        }
        case 24:
          value = RGB(p[3 * x + 2], p[3 * x + 1], p[3 * x]);
          break;
        case 32: {
          const std::uint32_t px = p[4 * x] | (p[4 * x + 1] << 8) | (p[4 * x + 2] << 16) |
                                   (std::uint32_t{p[4 * x + 3]} << 24);
          value = RGB(channels[0].Scale(px), channels[1].Scale(px), channels[2].Scale(px));
          break;
        }
      }
      picture.SetRawPixel(x, y, value);
    }
  }
  return picture;
}

// A run-length stream (BI_RLE8, BI_RLE4) is a sequence of two-byte codes, rows bottom-up:
//   n v, n > 0   an encoded run: n pixels of index v; in RLE4, v's high nibble and its low
//                nibble alternate, the high one first
//   0 0          end of line: the rest of the row is left as it is
//   0 1          end of bitmap: so is the rest of the picture
//   0 2 dx dy    delta: the position moves dx pixels right and dy rows up
//   0 n, n >= 3  an absolute run: n pixels follow, one a byte in RLE8 and two a byte, high
//                nibble first, in RLE4, padded to a 16-bit boundary of the stream
// Pixels the stream leaves out (a delta skips them, a line or the bitmap ends early) keep
// index 0. A run past the end of its row or above the top row, or a delta or line end that
// leaves the picture, is no valid bitmap: rows never wrap. A stream that stops between two
// codes without an end of bitmap keeps the rows done so far, as Pillow does and as
// ImageMagick does while it warns (some writers leave the end of bitmap out after the last
// end of line); one cut inside a code or a run is a truncated file.
//
// The walk runs twice: once to check the whole stream before the picture takes its memory,
// as every refusal of this decoder comes before any allocation, then to store the pixels.
template <bool kStore>
void WalkRunLength(Bytes stream, const DibGeometry& l, Picture* picture) {
  const std::size_t width = static_cast<std::size_t>(l.width);
  const std::size_t height = static_cast<std::size_t>(l.height);
  const bool rle4 = l.compression == kBiRle4;
  std::size_t at = 0, x = 0, row = 0;  // row 0 is the bottom row
  for (;;) {
    if (at >= stream.size()) return;  // no end of bitmap: the rows done so far
    if (stream.size() - at < 2) Fail(msg::kStreamReadError);
    const std::size_t count = stream[at];
    const std::uint8_t value = stream[at + 1];
    at += 2;
    if (count != 0) {  // encoded run
      if (row >= height || count > width - x) Fail(msg::kBitmapInvalid);
      if constexpr (kStore) {
        std::uint8_t* out = picture->IndexRow(static_cast<int>(height - 1 - row)) + x;
        if (!rle4) {
          std::fill_n(out, count, value);
        } else {
          const std::uint8_t pair[2] = {static_cast<std::uint8_t>(value >> 4),
                                        static_cast<std::uint8_t>(value & 0xF)};
          for (std::size_t i = 0; i < count; ++i) out[i] = pair[i & 1];
        }
      }
      x += count;
      continue;
    }
    switch (value) {
      case kRleEndOfLine:
        if (row >= height) Fail(msg::kBitmapInvalid);
        x = 0;
        ++row;
        break;
      case kRleEndOfBitmap:
        return;
      case kRleDelta: {
        if (stream.size() - at < 2) Fail(msg::kStreamReadError);
        const std::size_t dx = stream[at], dy = stream[at + 1];
        at += 2;
        if (dx > width - x || dy > height - row) Fail(msg::kBitmapInvalid);
        x += dx;
        row += dy;
        break;
      }
      default: {  // absolute run of value pixels
        const std::size_t n = value;
        const std::size_t bytes = rle4 ? (n + 1) / 2 : n;
        if (row >= height || n > width - x) Fail(msg::kBitmapInvalid);
        if (stream.size() - at < bytes) Fail(msg::kStreamReadError);
        if constexpr (kStore) {
          std::uint8_t* out = picture->IndexRow(static_cast<int>(height - 1 - row)) + x;
          const std::uint8_t* in = stream.data() + at;
          if (!rle4) {
            std::copy(in, in + n, out);
          } else {
            for (std::size_t i = 0; i < n; ++i)
              out[i] = static_cast<std::uint8_t>((in[i >> 1] >> ((i & 1) ? 0 : 4)) & 0xF);
          }
        }
        x += n;
        // The pad byte of an odd-length run may be missing when the stream ends after it.
        at += bytes + (bytes & 1);
      }
    }
  }
}

Picture ReadRunLength(Bytes dib, const DibGeometry& l, std::uint64_t pixels) {
  // The stream runs from bfOffBits to the end of the file, or to biSizeImage when that is
  // given and shorter: many writers leave biSizeImage 0, and a stated size past the file's
  // end is no reason to read there. A file that ends where the stream should start has
  // lost all of its rows.
  if (pixels >= dib.size()) Fail(msg::kStreamReadError);
  Bytes stream = dib.subspan(static_cast<std::size_t>(pixels));
  if (l.sizeImage != 0 && l.sizeImage < stream.size()) stream = stream.first(l.sizeImage);
  const std::int64_t pixelCount = std::int64_t{l.width} * l.height;
  if (pixelCount > kRleFreePixels &&
      pixelCount / kRlePixelsPerByte > static_cast<std::int64_t>(stream.size()))
    Fail(msg::kOutOfResources);
  WalkRunLength<false>(stream, l, nullptr);
  Picture picture = Picture::Bitmap(static_cast<int>(l.width), static_cast<int>(l.height),
                                    static_cast<int>(l.bitCount), ReadColorTable(dib, l));
  WalkRunLength<true>(stream, l, &picture);
  return picture;
}

}  // namespace

Picture DecodeBmp(Bytes file) {
  if (file.empty()) return Picture();
  if (!Fits(file, 0, kFileHeaderSize)) Fail(msg::kStreamReadError);
  if (file[kBfType] != 'B' || file[kBfType + 1] != 'M') Fail(msg::kBitmapInvalid);
  const std::uint32_t offBits = U32(file, kBfOffBits);
  const Bytes dib = file.subspan(kFileHeaderSize);
  const DibGeometry l = ReadLayout(dib, false, kBitmapMessages);
  const std::uint64_t tableEnd = l.pixelsAt;
  std::uint64_t pixels = tableEnd;  // a zero bfOffBits means "right after the table"
  if (offBits != 0) {
    if (offBits < kFileHeaderSize + tableEnd) Fail(msg::kBitmapInvalid);
    pixels = offBits - kFileHeaderSize;
  }
  if (l.compression == kBiRle8 || l.compression == kBiRle4) return ReadRunLength(dib, l, pixels);
  if (!Fits(dib, pixels, l.XorBytes())) Fail(msg::kStreamReadError);
  // A true-colour source is held whole, in 32 bits a pixel, to be resampled; one whose
  // rows are all there is refused here, past the sides that holds, before its pixels are.
  if (l.bitCount >= 16 && (l.width > Picture::kMaxAlphaSide || l.height > Picture::kMaxAlphaSide))
    Fail(msg::kOutOfResources);
  return ReadPixels(dib, l, static_cast<std::size_t>(pixels));
}

DibGeometry MeasureIconDib(Bytes dib) {
  return ReadLayout(dib, true, kIconMessages);
}

namespace {
// Each byte of a 1-bit row spread to a byte a pixel, bit 7 (the leftmost pixel) first.
constexpr auto kSpreadBits = [] {
  std::array<std::array<std::uint8_t, 8>, 256> spread{};
  for (int bits = 0; bits < 256; ++bits)
    for (int k = 0; k < 8; ++k) spread[bits][k] = static_cast<std::uint8_t>((bits >> (7 - k)) & 1);
  return spread;
}();
}  // namespace

Picture DecodeIconDib(Bytes dib, std::vector<std::uint8_t>& andMask) {
  const DibGeometry l = MeasureIconDib(dib);
  Picture picture = ReadPixels(dib, l, static_cast<std::size_t>(l.pixelsAt));

  // The AND mask follows the XOR image: 1 bit a pixel, bottom row first, set = transparent.
  const int width = picture.Width(), height = picture.Height();
  andMask.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  // Some writers leave the mask out: every pixel opaque.
  if (!l.wholeMask && !l.tightMask) return picture;
  const std::size_t maskStride =
      static_cast<std::size_t>(l.wholeMask ? l.maskRowBytes : l.tightMaskRowBytes);
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* p = dib.data() + l.maskAt + static_cast<std::size_t>(row) * maskStride;
    std::uint8_t* out = andMask.data() + static_cast<std::size_t>(height - 1 - row) * width;
    // Eight pixels a mask byte at once: reopening an icon costs no more than its BMP.
    int x = 0;
    for (; x + 8 <= width; x += 8) std::copy_n(kSpreadBits[p[x >> 3]].begin(), 8, out + x);
    for (; x < width; ++x) out[x] = (p[x >> 3] >> (7 - (x & 7))) & 1;
  }
  return picture;
}

namespace {
unsigned DibBitCount(const Picture& picture) {
  return picture.HasColorTable() ? static_cast<unsigned>(picture.BitDepth()) : 24;
}
std::size_t DibTableEntries(const DibImage& image) {
  const unsigned bits = DibBitCount(image.picture);
  // An icon's image always carries the full table.
  if (image.iconImage && bits <= 8) return std::size_t{1} << bits;
  return image.picture.ColorTable().size();
}
std::size_t DibRowBytes(const DibImage& image) {
  return static_cast<std::size_t>(
      RowStride(static_cast<std::uint64_t>(image.picture.Width()), DibBitCount(image.picture)));
}
std::size_t DibMaskBytes(const DibImage& image) {
  if (!image.iconImage) return 0;
  return static_cast<std::size_t>(RowStride(static_cast<std::uint64_t>(image.picture.Width()), 1)) *
         static_cast<std::size_t>(image.picture.Height());
}
}  // namespace

std::size_t DibSize(const DibImage& image) {
  return kInfoHeaderSize + DibTableEntries(image) * 4 +
         DibRowBytes(image) * static_cast<std::size_t>(image.picture.Height()) +
         DibMaskBytes(image);
}

void WriteDib(const DibImage& image, std::span<std::uint8_t> out) {
  const Picture& picture = image.picture;
  if (!picture.IsBitmap()) throw GlyphError(msg::kNotABitmap);
  const unsigned bitCount = DibBitCount(picture);
  const std::size_t width = static_cast<std::size_t>(picture.Width());
  const std::size_t height = static_cast<std::size_t>(picture.Height());
  const std::size_t entries = DibTableEntries(image);
  const std::size_t stride = DibRowBytes(image);
  const std::size_t maskBytes = DibMaskBytes(image);
  if (out.size() < DibSize(image)) throw std::invalid_argument("WriteDib: out is short of the DIB");

  std::uint8_t* h = out.data();
  std::fill_n(h, kInfoHeaderSize, std::uint8_t{0});
  PutU32(h + kBiSize, kInfoHeaderSize);
  PutU32(h + kBiWidth, static_cast<std::uint32_t>(width));
  // An icon's height covers the XOR image and the AND mask together.
  PutU32(h + kBiHeight, static_cast<std::uint32_t>(image.iconImage ? 2 * height : height));
  PutU16(h + kBiPlanes, 1);
  PutU16(h + kBiBitCount, static_cast<std::uint16_t>(bitCount));
  PutU32(h + kBiCompression, kBiRgb);
  PutU32(h + kBiSizeImage, static_cast<std::uint32_t>(stride * height + maskBytes));
  // An icon's 256 entries are spelt out at 8 bits, 0 (the full table) below.
  if (image.iconImage && bitCount == 8) PutU32(h + kBiClrUsed, 256);
  std::uint8_t* t = h + kInfoHeaderSize;
  const std::vector<TColor>& table = picture.ColorTable();
  const std::size_t given = std::min(entries, table.size());
  for (std::size_t i = 0; i < given; ++i) PutRgbQuad(t + 4 * i, table[i]);  // B, G, R, 0
  std::fill(t + 4 * given, t + 4 * entries, std::uint8_t{0});
  if (image.blackEntry && *image.blackEntry < entries)
    std::fill_n(t + 4 * *image.blackEntry, 4, std::uint8_t{0});
  std::uint8_t* rows = t + 4 * entries;
  for (std::size_t row = 0; row < height; ++row) {
    std::uint8_t* p = rows + row * stride;
    const int y = static_cast<int>(height - 1 - row);  // bottom row first
    if (bitCount > 8) {
      std::fill_n(p, stride, std::uint8_t{0});
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint32_t v = picture.RawPixel(static_cast<int>(x), y);
        p[3 * x] = GetBValue(v);
        p[3 * x + 1] = GetGValue(v);
        p[3 * x + 2] = GetRValue(v);
      }
      continue;
    }
    const std::uint8_t* in = picture.IndexRow(y);
    switch (bitCount) {
      case 1:
        std::fill_n(p, stride, std::uint8_t{0});
        for (std::size_t x = 0; x < width; ++x)
          p[x >> 3] |= static_cast<std::uint8_t>(in[x] << (7 - (x & 7)));
        break;
      case 4: {  // the left pixel high; a byte, two pixels, at a time
        std::size_t x = 0;
        for (; x + 1 < width; x += 2) p[x >> 1] = static_cast<std::uint8_t>(in[x] << 4 | in[x + 1]);
        if (x < width) p[x >> 1] = static_cast<std::uint8_t>(in[x] << 4);
        std::fill(p + (width + 1) / 2, p + stride, std::uint8_t{0});
        break;
      }
      default:
        std::copy(in, in + width, p);
        std::fill(p + width, p + stride, std::uint8_t{0});
    }
  }
  if (maskBytes == 0) return;
  const std::span<std::uint8_t> mask(rows + stride * height, maskBytes);
  std::fill(mask.begin(), mask.end(), std::uint8_t{0});
  if (image.andMask) image.andMask(mask);
}

std::vector<std::uint8_t> EncodeBmp(const Picture& picture) {
  if (!picture.IsBitmap()) throw GlyphError(msg::kNotABitmap);
  const DibImage dib{picture, false, std::nullopt, {}};
  const std::size_t dibSize = DibSize(dib);
  const std::size_t fileSize = kFileHeaderSize + dibSize;
  // Written whole into bytes no zero fill preceded (it would cost more than the writing),
  // padding included, and handed over in one copy.
  std::array<std::uint8_t, kFileHeaderSize> header{};
  header[kBfType] = 'B';
  header[kBfType + 1] = 'M';
  PutU32(header.data() + kBfSize, static_cast<std::uint32_t>(fileSize));
  PutU32(header.data() + kBfOffBits,
         static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize + DibTableEntries(dib) * 4));
  ScratchBytes out(fileSize);
  std::uint8_t* f = out.data();
  std::copy(header.begin(), header.end(), f);
  WriteDib(dib, std::span(f + kFileHeaderSize, dibSize));
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

}  // namespace gw
