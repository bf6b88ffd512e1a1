/*
 * Judges PNG bytes at two strengths without giving out pixels: a quick look at the signature and
 * IHDR that throws at the first broken rule, and a full pass that lists faults and goes on where
 * it can. Both read through ChunkWalker, which checks no range in its accessors, so Fits,
 * HeaderThere or Whole has to be asked first. The full pass gathers the IDAT data while it walks
 * the chunks, then judges IHDR's fields, and inflates the rows only if those fields held and no
 * chunk was cut off.
 */
#include "format/png_check.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "platform/messages.h"

namespace gw {

namespace {

using namespace png;

// How far past what IHDR needs an inflate goes on, to tell a longer stream from one that
// ends right: enough for any real encoder's slack, bounded for a stream made to expand.
constexpr std::size_t kExtraLooked = std::size_t{1} << 16;
// Deflate's best ratio is a little over 1032 to 1; rounded up.
constexpr std::uint64_t kMostExpansion = 1040;

// Adam7's passes: where each starts in the 8 x 8 block and how far it steps.
struct Pass {
  unsigned x0, y0, dx, dy;
};
constexpr std::array<Pass, 7> kAdam7 = {{{0, 0, 8, 8},
                                         {4, 0, 8, 8},
                                         {0, 4, 4, 8},
                                         {2, 0, 4, 4},
                                         {0, 2, 2, 4},
                                         {1, 0, 2, 2},
                                         {0, 1, 1, 2}}};

bool IsLetter(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool AllowedDepth(std::uint8_t colorType, std::uint8_t depth) {
  switch (colorType) {
    case kColorTypeGrey:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kColorTypePalette:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kColorTypeRgb:
    case kColorTypeGreyAlpha:
    case kColorTypeRgba:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

// The fallback of 1 stands for greyscale and palette; callers pass AllowedDepth first, which
// refuses colour types that do not exist.
unsigned Channels(std::uint8_t colorType) {
  return colorType == kColorTypeRgb         ? 3
         : colorType == kColorTypeGreyAlpha ? 2
         : colorType == kColorTypeRgba      ? 4
                                            : 1;
}

const char* ColorTypeName(std::uint8_t colorType) {
  switch (colorType) {
    case 0:
      return "greyscale";
    case 2:
      return "RGB";
    case kColorTypePalette:
      return "palette";
    case 4:
      return "greyscale with alpha";
    default:
      return "unknown";
  }
}

// The rows of one pass (the whole image when it is not interlaced): each a filter byte and
// rowBytes of pixels.
struct PassRows {
  std::uint64_t rows = 0, rowBytes = 0;
};

std::vector<PassRows> RowsOf(std::uint32_t width, std::uint32_t height, unsigned bitsPerPixel,
                             bool interlaced) {
  std::vector<PassRows> passes;
  // Pixels are packed across a row and the row is padded to a whole byte: 10 pixels of 1 bit take
  // (10 + 7) / 8 = 2 bytes. The 64-bit parameters keep the product from overflowing.
  auto add = [&](std::uint64_t w, std::uint64_t h) {
    // An empty pass has no rows, not even a filter byte.
    if (w > 0 && h > 0) passes.push_back({h, (w * bitsPerPixel + 7) / 8});
  };
  if (!interlaced) {
    add(width, height);
  } else {
    // Counts the columns and rows a pass touches, rounded up: at width 5 the second pass (x0 4, dx
    // 8) has (5 - 4 + 7) / 8 = 1 column, at width 4 none. Comparing with x0 and y0 first keeps the
    // unsigned subtraction from wrapping.
    for (const Pass& p : kAdam7)
      add(width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0,
          height > p.y0 ? (height - p.y0 + p.dy - 1) / p.dy : 0);
  }
  return passes;
}

// Holds one zlib stream over several Into calls, so that a second call goes on where the first
// stopped. It is not copyable because two copies would both end the same zlib state.
class Inflater {
 public:
  Inflater() {
    if (inflateInit(&z_) != Z_OK) throw std::bad_alloc();
  }
  ~Inflater() { inflateEnd(&z_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Inflates into out until it is full, the stream ends or the input runs out. Returns
  // zlib's last status.
  int Into(std::span<std::uint8_t> out, std::size_t* produced) {
    // inflate may return Z_OK before the output is full, so it is called until the room is gone or
    // the status changes; input that runs out shows as Z_BUF_ERROR.
    z_.next_out = out.data();
    z_.avail_out = static_cast<uInt>(out.size());
    int status = Z_OK;
    while (z_.avail_out > 0 && status == Z_OK) status = inflate(&z_, Z_NO_FLUSH);
    *produced = out.size() - z_.avail_out;
    return status;
  }
  // Only the pointer is kept: the vector must stay alive and unchanged until the last Into.
  void Feed(const std::vector<std::uint8_t>& in) {
    z_.next_in = const_cast<Bytef*>(in.data());  // zlib's API is not const; it only reads
    z_.avail_in = static_cast<uInt>(in.size());
  }

 private:
  z_stream z_{};
};

class Findings {
 public:
  void Error(std::string rule) { faults.push_back({Severity::Error, std::move(rule)}); }
  void Note(std::string rule) { faults.push_back({Severity::Note, std::move(rule)}); }
  std::vector<ImageFault> faults;
};

// Needs the chunk's type field to be inside the image. Bytes that are no letters become '?', which
// keeps messages readable and is also the mark CheckPngData looks for.
std::string ChunkName(Bytes image, std::size_t at) {
  std::string name(reinterpret_cast<const char*>(image.data() + at + 4), 4);
  for (char& c : name)
    if (!IsLetter(static_cast<std::uint8_t>(c))) c = '?';
  return name;
}

// The pixel data's checks, once the chunks have given it whole.
void CheckPixelData(const std::vector<std::uint8_t>& idat, std::uint32_t width,
                    std::uint32_t height, unsigned bitsPerPixel, bool interlaced, Findings& f) {
  const std::vector<PassRows> passes = RowsOf(width, height, bitsPerPixel, interlaced);
  // Each row counts its filter byte: 256 x 256 RGBA needs 256 * (1 + 1024) = 262400 bytes. Divided
  // by 1040 that is 252, so with fewer than 252 bytes of IDAT data nothing is allocated.
  std::uint64_t needed = 0;
  for (const PassRows& p : passes) needed += p.rows * (1 + p.rowBytes);
  // Deflate expands at most about 1032 to 1: rows the data could never give are not
  // allocated to find that out.
  if (needed / kMostExpansion > idat.size()) {
    f.Error("its IDAT data is far too short for the " + std::to_string(needed) +
            " bytes of rows IHDR needs");
    return;
  }
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(needed));
  Inflater inflater;
  inflater.Feed(idat);
  std::size_t produced = 0;
  int status = inflater.Into(rows, &produced);
  std::size_t extra = 0;
  // Z_OK with a full buffer does not say whether the stream is over, as its end mark and checksum
  // may still be unread. The second call reads them, or brings out surplus bytes.
  if (status == Z_OK && produced == rows.size()) {
    // Full: the stream should end right here.
    std::vector<std::uint8_t> scratch(kExtraLooked);
    status = inflater.Into(scratch, &extra);
  }
  // A wrong checksum at the stream's end also arrives here, as Z_DATA_ERROR, even when all the
  // rows came out.
  if (status == Z_DATA_ERROR || status == Z_NEED_DICT || status == Z_STREAM_ERROR) {
    f.Error("its IDAT data is not a sound zlib stream");
    return;
  }
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  if (status != Z_STREAM_END && extra == 0) {
    // The input ran out first (Z_BUF_ERROR), or the buffer filled and nothing followed.
    if (produced < rows.size()) {
      f.Error("its zlib stream is cut short: " + std::to_string(produced) + " of " +
              std::to_string(rows.size()) + " bytes of rows inflate");
      return;
    }
    // No return here: every row was inflated, so the filter types can still be judged.
    f.Error("its zlib stream does not end after the rows");
  } else if (produced < rows.size()) {
    f.Error("its pixel data holds " + std::to_string(produced) + " bytes, where IHDR needs " +
            std::to_string(rows.size()));
    // The rest of rows is still the zeros it was allocated with, so the filter loop must not run
    // over it.
    return;
  } else if (extra > 0) {
    f.Note("its pixel data holds more bytes than IHDR needs");
  }
  // rowAt steps from one filter byte to the next. row counts on through the passes, so for an
  // interlaced image it is the row's place in the stream, not its height in the picture.
  std::size_t rowAt = 0, row = 0;
  for (const PassRows& p : passes)
    for (std::uint64_t y = 0; y < p.rows; ++y, ++row) {
      const std::uint8_t filter = rows[rowAt];
      if (filter > kLastFilterType) {
        f.Error("row " + std::to_string(row) + " has filter type " + std::to_string(filter));
        return;
      }
      rowAt += static_cast<std::size_t>(1 + p.rowBytes);
    }
}

}  // namespace

std::vector<ImageFault> CheckPngData(Bytes image) {
  return CheckPngData(image, static_cast<std::uint32_t>(ico::kMaxSide));
}

std::vector<ImageFault> CheckPngData(Bytes image, std::uint32_t maxSide) {
  Findings f;
  ChunkWalker chunk(image);
  // Fits comes first because Length and Is read without a check. Without a proper IHDR there are
  // no fields to judge the rest by, so this one fault ends the check.
  if (!Fits(image, chunk.At(), kChunkOverhead + kIhdrLength) || chunk.Length() != kIhdrLength ||
      !chunk.Is("IHDR")) {
    f.Error("its first chunk is not a 13-byte IHDR");
    return f.faults;
  }
  const Bytes ihdr = chunk.Data();
  const std::uint32_t width = BigU32(ihdr, kWidth), height = BigU32(ihdr, kHeight);
  const std::uint8_t depth = ihdr[kBitDepth], colorType = ihdr[kColorType];
  // Turns false only for faults that leave the rows without a usable size or layout. Faults added
  // through f.Error directly, such as a depth of 16, leave it true, and the pixel data is still
  // inflated.
  bool headerSound = true;
  auto headerError = [&](std::string rule) {
    f.Error(std::move(rule));
    headerSound = false;
  };

  std::vector<std::uint8_t> idat;
  bool sawIdat = false, idatEnded = false, sawPalette = false, sawEnd = false, cut = false;
  // The walk starts at IHDR again, so its CRC is checked like the others. Next runs before sawEnd
  // is tested, which leaves At just past IEND once that chunk is found.
  for (; !sawEnd; chunk.Next()) {
    if (!chunk.HeaderThere()) {
      f.Error("it ends before its IEND chunk");
      // cut stays false: the chunks before this point were whole, so the IDAT data they gave is
      // still checked.
      break;
    }
    const std::string name = ChunkName(image, chunk.At());
    if (!chunk.Whole()) {
      f.Error("chunk " + name + " runs past the end of the image");
      // The length of this chunk cannot be followed, so the walk has no next place to go.
      cut = true;
      break;
    }
    // A wrong CRC does not stop the walk, and the chunk's data is used all the same, so that later
    // faults are listed too.
    if (!chunk.CrcMatches()) f.Error("the CRC of chunk " + name + " does not match its bytes");
    // Tested before the names, so that the letter-case test on name[0] further down only meets
    // letters.
    if (name.find('?') != std::string::npos) {
      f.Error("a chunk's type is not four letters");
    } else if (name == "IHDR") {
      if (chunk.At() != kSignatureSize) f.Error("it has a second IHDR chunk");
    } else if (name == "PLTE") {
      sawPalette = true;
    } else if (name == "IDAT") {
      // idatEnded is set by the first other chunk after an IDAT, so IDAT, tEXt, IDAT is reported
      // at the second IDAT.
      if (idatEnded) f.Error("its IDAT chunks are not one after another");
      sawIdat = true;
      const Bytes data = chunk.Data();
      idat.insert(idat.end(), data.begin(), data.end());
    } else if (name == "IEND") {
      sawEnd = true;
    } else if (!(name[0] & 0x20)) {
      // An upper-case first letter: a reader must understand the chunk to show the image.
      f.Error("it has chunk " + name + ", which readers must know and do not");
    }
    if (sawIdat && name != "IDAT") idatEnded = true;
  }
  const std::size_t at = chunk.At();
  // Only a note, since the image itself is complete; after a walk that broke off, what remains
  // says nothing about IEND.
  if (sawEnd && at < image.size()) f.Note("bytes follow its IEND chunk");

  if (width == 0 || height == 0)
    headerError("IHDR gives it a width or height of 0");
  else if (width > maxSide || height > maxSide)
    // Which also bounds what its rows can take: half a megabyte at 256, 8 MiB at 1024.
    headerError("IHDR makes it " + std::to_string(width) + " x " + std::to_string(height) +
                ", more than the " + std::to_string(maxSide) + " x " + std::to_string(maxSide) +
                " an icon's image can be");
  if (!AllowedDepth(colorType, depth))
    headerError("IHDR's bit depth " + std::to_string(depth) + " and colour type " +
                std::to_string(colorType) + " do not go together");
  if (ihdr[kCompression] != 0 || ihdr[kFilter] != 0 || ihdr[kInterlace] > kInterlaceAdam7)
    headerError("IHDR names a compression, filter or interlace method that does not exist");
  // These tests name the colour type and depth as a valid pair, so they are left out when IHDR's
  // fields are already refused.
  if (headerSound) {
    if (depth != 8)
      f.Error("its bit depth is " + std::to_string(depth) + ", where Windows reads only 8");
    if (ihdr[kInterlace] == kInterlaceAdam7)
      f.Error("it is interlaced, which Windows does not read");
    if (colorType != kColorTypeRgba)
      f.Note(std::string("its colour type is ") + ColorTypeName(colorType) + ", not RGBA");
    if (colorType == kColorTypePalette && !sawPalette)
      f.Error("it has a palette but no PLTE chunk");
  }
  // A chunk cut off says all there is to say of the data it held.
  if (cut) return f.faults;
  if (!sawIdat) {
    f.Error("it has no IDAT chunk");
  } else if (headerSound) {
    CheckPixelData(idat, width, height, depth * Channels(colorType),
                   ihdr[kInterlace] == kInterlaceAdam7, f);
  }
  return f.faults;
}

bool IsPng(Bytes image) {
  return image.size() >= kSignatureSize &&
         std::memcmp(image.data(), kSignature, kSignatureSize) == 0;
}

// The order matters for the kind of error: a malformed header is Invalid, and only a well-formed
// one that is too large is Unsupported. Interlacing and 16-bit depths pass here, though
// CheckPngData counts them as errors.
PngHeader CheckPng(Bytes image) {
  using Kind = IconFileError::Kind;
  if (!IsPng(image)) IconFileError::Raise(Kind::Invalid, "no PNG signature");
  const ChunkWalker ihdr(image);
  if (!Fits(image, ihdr.At(), kChunkOverhead + kIhdrLength))
    IconFileError::Raise(Kind::Truncated, "the PNG ends inside its IHDR");
  if (ihdr.Length() != kIhdrLength || !ihdr.Is("IHDR"))
    IconFileError::Raise(Kind::Invalid, "the PNG's first chunk is not a 13-byte IHDR");
  // The length is known to be 13 by now, so the stored CRC lies within the range Fits has checked.
  if (!ihdr.CrcMatches()) IconFileError::Raise(Kind::Invalid, "IHDR's CRC does not match its data");
  const Bytes d = ihdr.Data();
  const std::uint32_t width = BigU32(d, kWidth), height = BigU32(d, kHeight);
  const std::uint8_t depth = d[kBitDepth], colorType = d[kColorType];
  if (width == 0 || height == 0)
    IconFileError::Raise(Kind::Invalid, "IHDR gives a width or height of 0");
  if (!AllowedDepth(colorType, depth))
    IconFileError::Raise(Kind::Invalid, "IHDR's bit depth " + N(depth) +
                                            " is none that colour type " + N(colorType) + " has");
  if (d[kCompression] != 0 || d[kFilter] != 0 || d[kInterlace] > kInterlaceAdam7)
    IconFileError::Raise(Kind::Invalid,
                         "IHDR names an unknown compression, filter or interlace method");
  if (width > static_cast<std::uint32_t>(ico::kMaxSide) ||
      height > static_cast<std::uint32_t>(ico::kMaxSide))
    IconFileError::Raise(Kind::Unsupported, "the PNG is " + N(width) + "x" + N(height) + ", over " +
                                                N(ico::kMaxSide) + " pixels a side");
  PngHeader h;
  h.width = static_cast<int>(width);
  h.height = static_cast<int>(height);
  // 8-bit RGBA gives 8 * 4 = 32, 16-bit RGB 16 * 3 = 48, a 4-bit palette image 4.
  h.bitCount = depth * Channels(colorType);
  h.colorType = colorType;
  return h;
}

// The CRC covers the type and the data but not the length, and is stored big-endian right after
// the data. The chunk must be Whole, or both reads leave the image.
bool ChunkWalker::CrcMatches() const {
  const Bytes typeAndData = TypeAndData();
  const uLong crc = crc32(0L, typeAndData.data(), static_cast<uInt>(typeAndData.size()));
  return crc == BigU32(image_, at_ + 8 + Length());
}

std::optional<PngSize> PngIhdrSize(Bytes image) {
  const ChunkWalker ihdr(image);
  if (!Fits(image, ihdr.At() + 8, kIhdrLength) || !ihdr.Is("IHDR")) return std::nullopt;
  // Takes 13 bytes outright rather than through Data, which would go by the length field that this
  // function leaves unjudged.
  const Bytes d = image.subspan(ihdr.At() + 8, kIhdrLength);
  return PngSize{BigU32(d, kWidth), BigU32(d, kHeight)};
}

// CRCs are not looked at. The result counts from the start of image: an empty IEND chunk at offset
// 100 gives 100 + 12 = 112. Bytes after it do not matter, so a PNG inside a larger block can be
// measured.
std::size_t PngLength(Bytes image) {
  for (ChunkWalker chunk(image); chunk.HeaderThere(); chunk.Next()) {
    if (!chunk.Whole()) return 0;
    if (chunk.Is("IEND")) return chunk.At() + kChunkOverhead + chunk.Length();
  }
  return 0;
}

bool HasError(const std::vector<ImageFault>& faults) {
  return std::any_of(faults.begin(), faults.end(),
                     [](const ImageFault& f) { return f.severity == Severity::Error; });
}

// Notes are passed over, and the side limit is the icon one, since the overload without maxSide is
// used.
void RequireSoundPng(Bytes image) {
  for (const ImageFault& f : CheckPngData(image))
    if (f.severity == Severity::Error)
      throw IconFileError(IconFileError::Kind::Invalid, msg::kIconInvalid, f.rule);
}

}  // namespace gw
