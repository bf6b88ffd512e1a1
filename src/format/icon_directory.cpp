/*
 * Reads an icon or cursor file from the outside in: the directory, then the bytes one entry names,
 * then that image's own header, which may be a DIB's or a PNG's. Lengths are checked before the
 * bytes behind them are read. A rule the file breaks leaves through Fail as an IconFileError with
 * its kind and rule, while PngLength answers 0 instead. No state is kept between calls; the CRC
 * table is a constant.
 */
#include "format/icon_directory.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "format/bmp_codec.h"
#include "platform/messages.h"

namespace gw {

namespace {

using Kind = IconFileError::Kind;

std::string N(std::uint64_t v) {
  return std::to_string(v);
}

// The kind alone picks the message. Unsupported leaves the switch for the throw below it, so every
// path throws, as noreturn demands.
[[noreturn]] void Fail(Kind kind, std::string rule) {
  switch (kind) {
    case Kind::Truncated:
      throw IconFileError(kind, msg::kStreamReadError, std::move(rule));
    case Kind::Invalid:
      throw IconFileError(kind, msg::kIconInvalid, std::move(rule));
    case Kind::Unsupported:
      break;
  }
  throw IconFileError(kind, msg::kIconUnsupported, std::move(rule));
}

// PNG stores its numbers high byte first, so 00 00 01 00 reads as 256. The caller has to make sure
// that four bytes stand at this offset.
constexpr std::uint32_t BigU32(Bytes d, std::size_t at) {
  return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) |
         (std::uint32_t{d[at + 2]} << 8) | std::uint32_t{d[at + 3]};
}

// One entry for each byte value, worked out at compile time by eight steps of the bit-reversed
// CRC-32 polynomial, so that Crc32 takes a whole byte in one lookup.
constexpr auto kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

// Starts from all ones and inverts the result, as PNG's CRC asks; both steps are needed to match
// stored values.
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

// The default stands for greyscale and palette, one sample a pixel. An unknown colour type would
// land there too, so ValidPngDepth has to come first.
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

// Why the DIB decoder refused a DIB whose 40 bytes of header are there, in the fields'
// own names: the decoder says only that it is not valid.
std::string DibRule(Bytes image) {
  const std::uint32_t size = U32(image, bmp::kBiSize);
  const std::int32_t width = I32(image, bmp::kBiWidth), doubled = I32(image, bmp::kBiHeight);
  const unsigned planes = U16(image, bmp::kBiPlanes), bits = U16(image, bmp::kBiBitCount);
  const std::uint32_t compression = U32(image, bmp::kBiCompression);
  if (size != 40 && size != 52 && size != 56 && size != 64 && size != 108 && size != 124)
    return "header of " + N(size) + " bytes, which no reader takes";
  if (!Fits(image, 0, size)) return "image ends inside its " + N(size) + "-byte header";
  if (width <= 0 || doubled <= 0 ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
    return "header not valid (" + std::to_string(width) + " x " + std::to_string(doubled) + " at " +
           N(bits) + " bits)";
  if (planes != 1) return "biPlanes " + N(planes) + ", not 1";
  if (compression != bmp::kBiRgb) return "compressed DIB (biCompression " + N(compression) + ")";
  const std::uint32_t used = U32(image, bmp::kBiClrUsed);
  // Four bytes a palette entry, 0 used colours meaning all the depth allows; 64 bits keep a huge
  // biClrUsed from wrapping. A 32x32 icon at 4 bits has biHeight 64: 16 * 4 = 64 bytes of table
  // and 16 * 32 = 512 of rows, so 616 with a 40-byte header.
  const std::uint64_t table = bits <= 8 ? (used == 0 ? std::uint64_t{1} << bits : used) * 4 : 0;
  const std::uint64_t rows = bmp::RowStride(static_cast<std::uint64_t>(width), bits) *
                             static_cast<std::uint64_t>(doubled / 2);
  // Reached by elimination: the header passed each test above, so missing data is the reason left.
  return "image of " + N(image.size()) + " bytes ends inside its colour table or XOR rows (" +
         N(size + table + rows) + " bytes)";
}

}  // namespace

std::string MessageWithRule(const std::exception& e) {
  const auto* file = dynamic_cast<const IconFileError*>(&e);
  if (!file || file->Rule().empty()) return e.what();
  return std::string(e.what()) + ": " + file->Rule();
}

IconDirectory ReadIconDirectory(Bytes file) {
  using namespace ico;
  if (!Fits(file, 0, kIconDirSize))
    Fail(Kind::Truncated, "the file of " + N(file.size()) + " bytes ends inside the 6-byte header");
  const std::uint16_t type = U16(file, kIdType);
  if (U16(file, kIdReserved) != 0)
    Fail(Kind::Invalid, "idReserved " + N(U16(file, kIdReserved)) + ", not 0");
  if (type != kTypeIcon && type != kTypeCursor)
    Fail(Kind::Invalid, "idType " + N(type) + ", neither 1 (icon) nor 2 (cursor)");
  const std::size_t count = U16(file, kIdCount);
  if (count == 0) Fail(Kind::Invalid, "idCount 0: no images");
  // The 16-bit field can hold up to 65535, so this is a limit of the reader, not a contradiction
  // in the file.
  if (count > kMaxEntries)
    Fail(Kind::Unsupported, "idCount " + N(count) + ", more than " + N(kMaxEntries) + " images");
  // The directory must be there before a single entry is taken.
  if (!Fits(file, kIconDirSize, count * kEntrySize))
    Fail(Kind::Truncated, "idCount " + N(count) + " needs a directory of " +
                              N(kIconDirSize + count * kEntrySize) + " bytes, the file has " +
                              N(file.size()));
  IconDirectory directory;
  directory.type = type;
  directory.entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Bytes e = file.subspan(kIconDirSize + i * kEntrySize, kEntrySize);
    IconEntry entry;
    entry.width = e[kBWidth] == 0 ? kMaxSide : e[kBWidth];
    entry.height = e[kBHeight] == 0 ? kMaxSide : e[kBHeight];
    entry.colorCount = e[kBColorCount];
    entry.reserved = e[kBReserved];
    entry.planes = U16(e, kWPlanes);
    entry.bitCount = U16(e, kWBitCount);
    entry.bytesInRes = U32(e, kDwBytesInRes);
    entry.imageOffset = U32(e, kDwImageOffset);
    directory.entries.push_back(entry);
  }
  return directory;
}

Bytes ImageBytes(Bytes file, const IconDirectory& directory, std::size_t index) {
  const IconEntry& e = directory.entries.at(index);
  // With two entries the directory ends at 6 + 2 * 16 = 38, the lowest offset an image may have.
  const std::uint64_t directoryEnd = ico::kIconDirSize + directory.entries.size() * ico::kEntrySize;
  const std::string image = "image " + N(index);
  if (e.bytesInRes == 0) Fail(Kind::Invalid, image + ": dwBytesInRes is 0");
  if (e.imageOffset < directoryEnd)
    Fail(Kind::Invalid, image + " starts inside the directory (offset " + N(e.imageOffset) +
                            ", the directory ends at " + N(directoryEnd) + ")");
  if (!Fits(file, e.imageOffset, e.bytesInRes))
    Fail(Kind::Truncated, image + " leaves the file (offset " + N(e.imageOffset) + ", " +
                              N(e.bytesInRes) + " bytes, file " + N(file.size()) + ")");
  return file.subspan(e.imageOffset, e.bytesInRes);
}

bool IsPng(Bytes image) {
  return image.size() >= png::kSignatureSize &&
         std::memcmp(image.data(), png::kSignature, png::kSignatureSize) == 0;
}

ImageHeader CheckPng(Bytes image) {
  using namespace png;
  if (!IsPng(image)) Fail(Kind::Invalid, "no PNG signature");
  const std::size_t ihdrAt = kSignatureSize;
  // That makes 33 bytes in all: the signature, then the length at 8, type at 12, data at 16 and
  // CRC at 29.
  if (!Fits(image, ihdrAt, kChunkOverhead + kIhdrLength))
    Fail(Kind::Truncated, "the PNG ends inside its IHDR");
  if (BigU32(image, ihdrAt) != kIhdrLength ||
      std::memcmp(image.data() + ihdrAt + 4, "IHDR", 4) != 0)
    Fail(Kind::Invalid, "the PNG's first chunk is not a 13-byte IHDR");
  const Bytes typeAndData = image.subspan(ihdrAt + 4, 4 + kIhdrLength);
  // Compared before any field is used, so a damaged IHDR is reported as damaged and not by what
  // its bytes happen to say.
  if (Crc32(typeAndData) != BigU32(image, ihdrAt + 8 + kIhdrLength))
    Fail(Kind::Invalid, "IHDR's CRC does not match its data");
  const Bytes d = image.subspan(ihdrAt + 8, kIhdrLength);
  const std::uint32_t width = BigU32(d, kWidth), height = BigU32(d, kHeight);
  const std::uint8_t depth = d[kBitDepth], colorType = d[kColorType];
  if (width == 0 || height == 0) Fail(Kind::Invalid, "IHDR gives a width or height of 0");
  if (!ValidPngDepth(colorType, depth))
    Fail(Kind::Invalid,
         "IHDR's bit depth " + N(depth) + " is none that colour type " + N(colorType) + " has");
  if (d[kCompression] != 0 || d[kFilter] != 0 || d[kInterlace] > 1)
    Fail(Kind::Invalid, "IHDR names an unknown compression, filter or interlace method");
  // Such a PNG may be valid in itself, hence Unsupported. The unsigned comparison comes before the
  // casts to int below, so a width of 0x80000000 is refused and never turns negative.
  if (width > static_cast<std::uint32_t>(ico::kMaxSide) ||
      height > static_cast<std::uint32_t>(ico::kMaxSide))
    Fail(Kind::Unsupported, "the PNG is " + N(width) + "x" + N(height) + ", over " +
                                N(ico::kMaxSide) + " pixels a side");
  ImageHeader h;
  h.isPng = true;
  h.width = static_cast<int>(width);
  h.height = static_cast<int>(height);
  h.bitCount = depth * PngChannels(colorType);
  h.pngColorType = colorType;
  return h;
}

// The signature is skipped, not tested, and no CRC is checked. Each chunk moves on by at least 12
// bytes, so the walk ends. Signature 8, IHDR 25, an IDAT with 100 bytes of data 112 and IEND 12
// give 157; bytes after IEND are not counted.
std::size_t PngLength(Bytes image) {
  std::size_t at = png::kSignatureSize;
  while (Fits(image, at, png::kChunkOverhead)) {
    // Held in 64 bits so that adding the overhead to a length near 4 GiB cannot wrap.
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
    // IconFileError is itself a GlyphError, so without this handler the next one would replace its
    // kind and rule.
    throw;
  } catch (const GlyphError&) {
    // The DIB decoder words every fault alike; ours keeps an image that ends early apart.
    if (!Fits(image, 0, bmp::kInfoHeaderSize))
      Fail(Kind::Truncated, "image ends inside its header");
    Fail(Kind::Invalid, DibRule(image));
  }
  h.width = h.dib.width;
  h.height = h.dib.height;
  h.bitCount = h.dib.bitCount;
  return h;
}

}  // namespace gw
