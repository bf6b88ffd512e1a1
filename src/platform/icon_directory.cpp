/*
 * Turns the raw bytes of an icon or cursor file into a list of entries, cuts out one entry's image
 * and reads that image's own header. ReadIconDirectory goes first, because ImageBytes needs its
 * result to know where the directory ends; the view ImageBytes returns is what ReadImageHeader
 * takes, branching on the PNG signature. Entry values are passed on as the file gives them, not
 * compared with the image headers. Nothing is kept between calls, and format faults detected here
 * leave through Fail, which pairs each kind with its message.
 */
#include "platform/icon_directory.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/bmp_codec.h"
#include "platform/messages.h"

namespace gw {

namespace {

using Kind = IconFileError::Kind;

[[noreturn]] void Fail(Kind kind) {
  switch (kind) {
    case Kind::Truncated:
      throw IconFileError(kind, msg::kStreamReadError);
    case Kind::Invalid:
      throw IconFileError(kind, msg::kIconInvalid);
    case Kind::Unsupported:
      break;
  }
  // Unsupported breaks out to this throw, so no path returns, as [[noreturn]] promises.
  throw IconFileError(kind, msg::kIconUnsupported);
}

// PNG stores numbers high byte first: 00 00 01 00 is 256. There is no bounds check, so callers
// must have made sure of all four bytes.
constexpr std::uint32_t BigU32(Bytes d, std::size_t at) {
  return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) |
         (std::uint32_t{d[at + 2]} << 8) | std::uint32_t{d[at + 3]};
}

// Entry n is what eight low-bit-first shifts leave of byte n: 128 reaches 1 after seven shifts,
// and the eighth gives 0xEDB88320.
constexpr auto kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

// PNG's CRC starts from all ones and is inverted at the end; without both steps no stored CRC
// would match.
std::uint32_t Crc32(Bytes data) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t b : data) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

bool ValidPngDepth(std::uint8_t colorType, std::uint8_t depth) {
  switch (colorType) {
    case 0:  // greyscale
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:  // palette
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:  // RGB
    case 4:  // grey and alpha
    case 6:  // RGBA
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

// Unknown types also give 1, so ValidPngDepth has to refuse them first, as it does in CheckPng.
unsigned PngChannels(std::uint8_t colorType) {
  switch (colorType) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

}  // namespace

IconDirectory ReadIconDirectory(Bytes file) {
  using namespace ico;
  if (!Fits(file, 0, kIconDirSize)) Fail(Kind::Truncated);
  const std::uint16_t type = U16(file, kIdType);
  if (U16(file, kIdReserved) != 0 || (type != kTypeIcon && type != kTypeCursor))
    Fail(Kind::Invalid);
  const std::size_t count = U16(file, kIdCount);
  if (count == 0) Fail(Kind::Invalid);
  if (count > kMaxEntries) Fail(Kind::Unsupported);
  // The directory must be there before a single entry is taken.
  if (!Fits(file, kIconDirSize, count * kEntrySize)) Fail(Kind::Truncated);
  IconDirectory directory;
  directory.type = type;
  directory.entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Bytes e = file.subspan(kIconDirSize + i * kEntrySize, kEntrySize);
    IconEntry entry;
    // One byte reaches only 255, so 0 stands for kMaxSide; 48 stays 48.
    entry.width = e[kBWidth] == 0 ? kMaxSide : e[kBWidth];
    entry.height = e[kBHeight] == 0 ? kMaxSide : e[kBHeight];
    entry.colorCount = e[kBColorCount];
    entry.reserved = e[kBReserved];
    // In a cursor file the format puts the hotspot's x and y in these two words: look at
    // directory.type before using them as planes and depth.
    entry.planes = U16(e, kWPlanes);
    entry.bitCount = U16(e, kWBitCount);
    entry.bytesInRes = U32(e, kDwBytesInRes);
    entry.imageOffset = U32(e, kDwImageOffset);
    directory.entries.push_back(entry);
  }
  return directory;
}

// The result is a view into file, whose buffer must outlive it. A bad index raises
// std::out_of_range from at(), not IconFileError.
Bytes ImageBytes(Bytes file, const IconDirectory& directory, std::size_t index) {
  const IconEntry& e = directory.entries.at(index);
  // Image data may not overlap the directory: with two entries it ends at 6 + 2 * 16 = 38, so
  // offset 37 is refused and 38 accepted.
  const std::uint64_t directoryEnd = ico::kIconDirSize + directory.entries.size() * ico::kEntrySize;
  if (e.imageOffset < directoryEnd || e.bytesInRes == 0) Fail(Kind::Invalid);
  if (!Fits(file, e.imageOffset, e.bytesInRes)) Fail(Kind::Truncated);
  return file.subspan(e.imageOffset, e.bytesInRes);
}

bool IsPng(Bytes image) {
  return image.size() >= png::kSignatureSize &&
         std::memcmp(image.data(), png::kSignature, png::kSignatureSize) == 0;
}

ImageHeader CheckPng(Bytes image) {
  using namespace png;
  if (!IsPng(image)) Fail(Kind::Invalid);
  const std::size_t ihdrAt = kSignatureSize;
  if (!Fits(image, ihdrAt, kChunkOverhead + kIhdrLength)) Fail(Kind::Truncated);
  if (BigU32(image, ihdrAt) != kIhdrLength ||
      std::memcmp(image.data() + ihdrAt + 4, "IHDR", 4) != 0)
    Fail(Kind::Invalid);
  // The CRC covers type and data but not the length field, so the span skips 4 bytes and takes 4 +
  // 13 = 17.
  const Bytes typeAndData = image.subspan(ihdrAt + 4, 4 + kIhdrLength);
  if (Crc32(typeAndData) != BigU32(image, ihdrAt + 8 + kIhdrLength)) Fail(Kind::Invalid);
  const Bytes d = image.subspan(ihdrAt + 8, kIhdrLength);
  const std::uint32_t width = BigU32(d, kWidth), height = BigU32(d, kHeight);
  const std::uint8_t depth = d[kBitDepth], colorType = d[kColorType];
  if (width == 0 || height == 0 || !ValidPngDepth(colorType, depth) || d[kCompression] != 0 ||
      d[kFilter] != 0 || d[kInterlace] > 1)
    Fail(Kind::Invalid);
  // Compared while still unsigned: a width of 2^31 or more would not fit the int it is cast to
  // below.
  if (width > static_cast<std::uint32_t>(ico::kMaxSide) ||
      height > static_cast<std::uint32_t>(ico::kMaxSide))
    Fail(Kind::Unsupported);
  ImageHeader h;
  h.isPng = true;
  h.width = static_cast<int>(width);
  h.height = static_cast<int>(height);
  h.bitCount = depth * PngChannels(colorType);
  h.pngColorType = colorType;
  return h;
}

// Returns the offset just past IEND, leaving out trailing bytes, or 0 if the chunks end before a
// whole IEND. The signature and CRCs are not checked here.
std::size_t PngLength(Bytes image) {
  std::size_t at = png::kSignatureSize;
  while (Fits(image, at, png::kChunkOverhead)) {
    // 64 bits wide, so that a length near 2^32 plus the overhead does not wrap round to a small
    // number that fits.
    const std::uint64_t length = BigU32(image, at);
    if (!Fits(image, at, png::kChunkOverhead + length)) return 0;
    const bool end = std::memcmp(image.data() + at + 4, "IEND", 4) == 0;
    at += png::kChunkOverhead + static_cast<std::size_t>(length);
    if (end) return at;
  }
  return 0;
}

ImageHeader ReadImageHeader(Bytes image) {
  if (IsPng(image)) return CheckPng(image);
  ImageHeader h;
  try {
    h.dib = MeasureIconDib(image);
  } catch (const IconFileError&) {
    // This error already carries its kind, so it passes on unchanged.
    throw;
  } catch (const GlyphError&) {
    // The DIB decoder words every fault alike; ours keeps an image that ends early apart.
    if (!Fits(image, 0, bmp::kInfoHeaderSize)) Fail(Kind::Truncated);
    Fail(Kind::Invalid);
  }
  h.width = h.dib.width;
  h.height = h.dib.height;
  h.bitCount = h.dib.bitCount;
  return h;
}

}  // namespace gw
