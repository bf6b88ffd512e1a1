#include "format/bmp_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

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

struct DibLayout {
  std::int64_t width = 0;
  std::int64_t height = 0;  // rows of the (XOR) image
  bool topDown = false;
  unsigned bitCount = 0;
  std::uint32_t compression = kBiRgb;  // kBiRgb, kBiBitFields, or kBiRle8/kBiRle4 (bitmaps)
  std::uint32_t sizeImage = 0;         // biSizeImage; 0 when the header has none
  std::size_t headerSize = 0;
  std::size_t tableOffset = 0;
  std::size_t tableEntries = 0;
  std::size_t entrySize = 4;
  std::array<Channel, 3> channels{};  // red, green, blue for 16 and 32 bits
  std::optional<Channel> alpha;       // bitmaps of 16 and 32 bits whose header gives one
};

// Reads and checks the information header and what follows it up to the colour table.
DibLayout ReadLayout(Bytes dib, bool iconImage, const DibMessages& m) {
  DibLayout l;
  // A file that ends inside its information header is no valid bitmap.
  if (!Fits(dib, kBiSize, 4)) Fail(m.invalid);
  l.headerSize = U32(dib, kBiSize);
  std::uint32_t compression = kBiRgb;
  std::uint32_t clrUsed = 0;
  unsigned planes = 0;
  if (l.headerSize == kCoreHeaderSize) {
    if (!Fits(dib, 0, kCoreHeaderSize)) Fail(m.invalid);
    l.width = U16(dib, kBcWidth);
    l.height = U16(dib, kBcHeight);
    planes = U16(dib, kBcPlanes);
    l.bitCount = U16(dib, kBcBitCount);
    l.entrySize = 3;  // RGBTRIPLE
  } else if (l.headerSize == 40 || l.headerSize == 52 || l.headerSize == 56 || l.headerSize == 64 ||
             l.headerSize == 108 || l.headerSize == 124) {
    if (!Fits(dib, 0, l.headerSize)) Fail(m.invalid);
    l.width = I32(dib, kBiWidth);
    const std::int32_t h = I32(dib, kBiHeight);
    if (h == std::numeric_limits<std::int32_t>::min()) Fail(m.invalid);
    // An icon's rows are bottom-up only, with the AND mask after them: a negative height
    // names no layout an icon can have.
    if (iconImage && h < 0) Fail(m.invalid);
    l.topDown = h < 0;
    l.height = h < 0 ? -std::int64_t{h} : h;
    planes = U16(dib, kBiPlanes);
    l.bitCount = U16(dib, kBiBitCount);
    compression = U32(dib, kBiCompression);
    l.sizeImage = U32(dib, kBiSizeImage);
    clrUsed = U32(dib, kBiClrUsed);
  } else {
    Fail(m.invalid);
  }
  if (planes != 1) Fail(m.invalid);
  switch (l.bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      Fail(m.invalid);
  }
  if (iconImage) l.height /= 2;  // the stated height covers the XOR image and the AND mask
  if (l.width <= 0 || l.height <= 0) Fail(m.invalid);

  std::size_t afterHeader = l.headerSize;
  const bool runLength = compression == kBiRle8 || compression == kBiRle4;
  if ((runLength && iconImage) || compression == kBiJpeg || compression == kBiPng ||
      compression == kBiAlphaBitFields) {
    // The pixels are there but held in a form this program cannot edit. Run-length
    // images are decoded in bitmap files only: icons are not written with them, and an
    // icon's image keeps the refusal it always had.
    Fail(msg::kOutOfResources);
  }
  l.compression = compression;
  if (runLength) {
    // Each run-length form belongs to one depth, and its rows always run bottom-up.
    if (l.bitCount != (compression == kBiRle8 ? 8u : 4u) || l.topDown) Fail(m.invalid);
  } else if (compression == kBiBitFields) {
    if (l.bitCount != 16 && l.bitCount != 32) Fail(m.invalid);
    // With the 40-byte header the three masks follow it; longer headers hold them.
    if (l.headerSize == kInfoHeaderSize) {
      if (!Fits(dib, kBitFieldMasks, 12)) Fail(m.truncated);
      afterHeader += 12;
    }
    std::uint32_t seen = 0;
    for (int i = 0; i < 3; ++i) {
      const std::uint32_t mask = U32(dib, kBitFieldMasks + 4 * i);
      if (mask == 0 || (mask & seen) != 0) Fail(m.invalid);
      if (l.bitCount == 16 && mask > 0xFFFF) Fail(m.invalid);
      seen |= mask;
      l.channels[i] = MakeChannel(mask);
    }
    // An icon's alpha is its own reader's; a bitmap file's comes from its alpha mask.
    if (!iconImage && l.headerSize >= kV3HeaderSize) {
      const std::uint32_t mask = U32(dib, kAlphaMask);
      if (mask != 0) {  // no mask: no alpha
        if ((mask & seen) != 0 || (l.bitCount == 16 && mask > 0xFFFF)) Fail(m.invalid);
        l.alpha = MakeChannel(mask);
      }
    }
  } else if (compression != kBiRgb) {
    Fail(m.invalid);
  } else if (l.bitCount == 16) {
    l.channels = {MakeChannel(0x7C00), MakeChannel(0x03E0), MakeChannel(0x001F)};
  } else if (l.bitCount == 32) {
    l.channels = {MakeChannel(0xFF0000), MakeChannel(0x00FF00), MakeChannel(0x0000FF)};
    // The byte BI_RGB calls reserved is alpha wherever any pixel sets it.
    if (!iconImage) l.alpha = MakeChannel(0xFF000000);
  }

  if (l.width > kMaxDimension || l.height > kMaxDimension || l.width * l.height > kMaxPixels)
    Fail(msg::kOutOfResources);

  l.tableOffset = afterHeader;
  if (l.bitCount <= 8) {
    const std::size_t full = std::size_t{1} << l.bitCount;
    l.tableEntries = (clrUsed == 0 || l.entrySize == 3) ? full : clrUsed;
    if (l.tableEntries > full) Fail(m.invalid);
  } else if (clrUsed <= 256) {
    // Direct-colour bitmaps may carry an optimisation palette; it is skipped.
    l.tableEntries = clrUsed;
  } else {
    Fail(m.invalid);
  }
  if (!Fits(dib, l.tableOffset, std::uint64_t{l.tableEntries} * l.entrySize)) Fail(m.truncated);
  return l;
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

std::vector<TColor> ReadColorTable(Bytes dib, const DibLayout& l) {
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
Picture ReadAlphaPixels(Bytes dib, const DibLayout& l, std::size_t pixels) {
  const int width = static_cast<int>(l.width), height = static_cast<int>(l.height);
  const std::size_t stride = RowStride(l.width, l.bitCount);
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(width) *
                                  static_cast<std::size_t>(height));
  const Channel& a = *l.alpha;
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
      out[x] = alpha << 24 | std::uint32_t{l.channels[0].Scale(px)} << 16 |
               std::uint32_t{l.channels[1].Scale(px)} << 8 | l.channels[2].Scale(px);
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
Picture ReadPixels(Bytes dib, const DibLayout& l, std::size_t pixels) {
  if (l.alpha) return ReadAlphaPixels(dib, l, pixels);
  const int width = static_cast<int>(l.width), height = static_cast<int>(l.height);
  // Every row is written below.
  Picture picture =
      Picture::BitmapToFill(width, height, static_cast<int>(l.bitCount), ReadColorTable(dib, l));
  const std::size_t stride = RowStride(l.width, l.bitCount);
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
          value = RGB(l.channels[0].Scale(px), l.channels[1].Scale(px), l.channels[2].Scale(px));
          break;
        }
        case 24:
          value = RGB(p[3 * x + 2], p[3 * x + 1], p[3 * x]);
          break;
        case 32: {
          const std::uint32_t px = p[4 * x] | (p[4 * x + 1] << 8) | (p[4 * x + 2] << 16) |
                                   (std::uint32_t{p[4 * x + 3]} << 24);
          value = RGB(l.channels[0].Scale(px), l.channels[1].Scale(px), l.channels[2].Scale(px));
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
void WalkRunLength(Bytes stream, const DibLayout& l, Picture* picture) {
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

Picture ReadRunLength(Bytes dib, const DibLayout& l, std::uint64_t pixels) {
  // The stream runs from bfOffBits to the end of the file, or to biSizeImage when that is
  // given and shorter: many writers leave biSizeImage 0, and a stated size past the file's
  // end is no reason to read there. A file that ends where the stream should start has
  // lost all of its rows.
  if (pixels >= dib.size()) Fail(msg::kStreamReadError);
  Bytes stream = dib.subspan(static_cast<std::size_t>(pixels));
  if (l.sizeImage != 0 && l.sizeImage < stream.size()) stream = stream.first(l.sizeImage);
  const std::int64_t pixelCount = l.width * l.height;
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
  const DibLayout l = ReadLayout(dib, false, kBitmapMessages);
  const std::size_t tableEnd = l.tableOffset + l.tableEntries * l.entrySize;
  std::uint64_t pixels = tableEnd;  // a zero bfOffBits means "right after the table"
  if (offBits != 0) {
    if (offBits < kFileHeaderSize + tableEnd) Fail(msg::kBitmapInvalid);
    pixels = offBits - kFileHeaderSize;
  }
  if (l.compression == kBiRle8 || l.compression == kBiRle4) return ReadRunLength(dib, l, pixels);
  const std::uint64_t stride = RowStride(static_cast<std::uint64_t>(l.width), l.bitCount);
  if (!Fits(dib, pixels, stride * static_cast<std::uint64_t>(l.height)))
    Fail(msg::kStreamReadError);
  // A true-colour source is held whole, in 32 bits a pixel, to be resampled; one whose
  // rows are all there is refused here, past the sides that holds, before its pixels are.
  if (l.bitCount >= 16 && (l.width > Picture::kMaxAlphaSide || l.height > Picture::kMaxAlphaSide))
    Fail(msg::kOutOfResources);
  return ReadPixels(dib, l, static_cast<std::size_t>(pixels));
}

namespace {
// Where an icon image's XOR rows start, once everything in front of them and the rows
// themselves are known to be there.
struct IconDibPlan {
  DibLayout layout;
  std::uint64_t pixels = 0;
  std::uint64_t xorSize = 0;
};

IconDibPlan PlanIconDib(Bytes dib) {
  IconDibPlan plan{ReadLayout(dib, true, kIconMessages)};
  const DibLayout& l = plan.layout;
  if (l.headerSize == kCoreHeaderSize) Fail(msg::kIconInvalid);
  plan.pixels = l.tableOffset + l.tableEntries * l.entrySize;
  plan.xorSize = RowStride(static_cast<std::uint64_t>(l.width), l.bitCount) *
                 static_cast<std::uint64_t>(l.height);
  if (!Fits(dib, plan.pixels, plan.xorSize)) Fail(msg::kIconInvalid);
  return plan;
}
}  // namespace

IconDibInfo MeasureIconDib(Bytes dib) {
  const IconDibPlan plan = PlanIconDib(dib);
  const DibLayout& l = plan.layout;
  IconDibInfo info;
  info.width = static_cast<int>(l.width);
  info.height = static_cast<int>(l.height);
  info.bitCount = l.bitCount;
  // The layout has checked that the whole header is there, compression field included.
  info.plainHeader = l.headerSize == kInfoHeaderSize && U32(dib, kBiCompression) == kBiRgb;
  info.fullTable = l.bitCount <= 8 && l.tableEntries == std::size_t{1} << l.bitCount;
  const std::uint64_t maskAt = plan.pixels + plan.xorSize;
  const std::uint64_t rows = static_cast<std::uint64_t>(l.height);
  const std::uint64_t padded = RowStride(static_cast<std::uint64_t>(l.width), 1) * rows;
  const std::uint64_t tight = (static_cast<std::uint64_t>(l.width) + 7) / 8 * rows;
  info.wholeMask = Fits(dib, maskAt, padded);
  info.tightMask = !info.wholeMask && Fits(dib, maskAt, tight);
  info.length = maskAt + (info.wholeMask ? padded : info.tightMask ? tight : 0);
  return info;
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
  const IconDibPlan plan = PlanIconDib(dib);
  const DibLayout& l = plan.layout;
  const std::uint64_t pixels = plan.pixels;
  const std::uint64_t xorSize = plan.xorSize;
  Picture picture = ReadPixels(dib, l, static_cast<std::size_t>(pixels));

  // The AND mask follows the XOR image: 1 bit a pixel, bottom row first, set = transparent.
  const int width = picture.Width(), height = picture.Height();
  andMask.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  std::uint64_t maskStride = RowStride(static_cast<std::uint64_t>(l.width), 1);
  const std::uint64_t maskAt = pixels + xorSize;
  if (!Fits(dib, maskAt, maskStride * static_cast<std::uint64_t>(height)))
    maskStride = (static_cast<std::uint64_t>(l.width) + 7) / 8;  // rows left unpadded
  if (!Fits(dib, maskAt, maskStride * static_cast<std::uint64_t>(height)))
    return picture;  // some writers leave the mask out: every pixel opaque
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* p = dib.data() + maskAt + static_cast<std::size_t>(row) * maskStride;
    std::uint8_t* out = andMask.data() + static_cast<std::size_t>(height - 1 - row) * width;
    // Eight pixels a mask byte at once: reopening an icon costs no more than its BMP.
    int x = 0;
    for (; x + 8 <= width; x += 8) std::copy_n(kSpreadBits[p[x >> 3]].begin(), 8, out + x);
    for (; x < width; ++x) out[x] = (p[x >> 3] >> (7 - (x & 7))) & 1;
  }
  return picture;
}

std::vector<std::uint8_t> EncodeBmp(const Picture& picture) {
  if (!picture.IsBitmap()) throw GlyphError(msg::kNotABitmap);
  const unsigned bitCount =
      picture.HasColorTable() ? static_cast<unsigned>(picture.BitDepth()) : 24;
  const std::size_t width = static_cast<std::size_t>(picture.Width());
  const std::size_t height = static_cast<std::size_t>(picture.Height());
  const std::size_t tableSize = picture.ColorTable().size() * 4;
  const std::size_t stride = static_cast<std::size_t>(RowStride(width, bitCount));
  const std::size_t offBits = kFileHeaderSize + kInfoHeaderSize + tableSize;
  const std::size_t fileSize = offBits + stride * height;

  // Written whole into bytes no zero fill preceded (it would cost more than the writing),
  // padding included, and handed over in one copy.
  ScratchBytes out(fileSize);
  std::uint8_t* f = out.data();
  std::fill_n(f, kFileHeaderSize + kInfoHeaderSize, std::uint8_t{0});
  f[kBfType] = 'B';
  f[kBfType + 1] = 'M';
  PutU32(f + kBfSize, static_cast<std::uint32_t>(fileSize));
  PutU32(f + kBfOffBits, static_cast<std::uint32_t>(offBits));
  std::uint8_t* h = f + kFileHeaderSize;
  PutU32(h + kBiSize, kInfoHeaderSize);
  PutU32(h + kBiWidth, static_cast<std::uint32_t>(width));
  PutU32(h + kBiHeight, static_cast<std::uint32_t>(height));
  PutU16(h + kBiPlanes, 1);
  PutU16(h + kBiBitCount, static_cast<std::uint16_t>(bitCount));
  PutU32(h + kBiCompression, kBiRgb);
  PutU32(h + kBiSizeImage, static_cast<std::uint32_t>(stride * height));
  std::uint8_t* t = h + kInfoHeaderSize;
  for (TColor c : picture.ColorTable()) {  // RGBQUAD: blue, green, red, reserved
    PutRgbQuad(t, c);
    t += 4;
  }
  for (std::size_t row = 0; row < height; ++row) {
    std::uint8_t* p = f + offBits + row * stride;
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
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

}  // namespace gw
