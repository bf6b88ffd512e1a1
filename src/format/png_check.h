#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "format/fault.h"
#include "format/format_constants.h"
#include "format/format_error.h"
#include "platform/byte_order.h"

namespace gw {

// The one walk of a PNG's chunks, from the one after the signature: each chunk's length,
// type, data and CRC where it stands. What the chunks say is the caller's to judge.
class ChunkWalker {
 public:
  explicit ChunkWalker(Bytes image) : image_(image) {}
  std::size_t At() const { return at_; }
  // Whether the next chunk's length, type and CRC fields are there.
  bool HeaderThere() const { return Fits(image_, at_, png::kChunkOverhead); }
  std::uint32_t Length() const { return BigU32(image_, at_); }
  // Whether the whole chunk is there, data and CRC.
  bool Whole() const {
    return Length() <= png::kMaxChunkLength && Fits(image_, at_, png::kChunkOverhead + Length());
  }
  bool Is(const char (&type)[5]) const {
    return std::memcmp(image_.data() + at_ + 4, type, 4) == 0;
  }
  Bytes TypeAndData() const { return image_.subspan(at_ + 4, 4 + Length()); }
  Bytes Data() const { return image_.subspan(at_ + 8, Length()); }
  // The stored CRC against zlib's of the type and data.
  bool CrcMatches() const;
  void Next() { at_ += png::kChunkOverhead + Length(); }

 private:
  Bytes image_;
  std::size_t at_ = png::kSignatureSize;
};

// Whether the bytes start with the PNG signature.
bool IsPng(Bytes image);

// What a PNG's IHDR says of it.
struct PngHeader {
  int width = 0, height = 0;
  unsigned bitCount = 0;  // bits per pixel: depth times channels
  std::uint8_t colorType = 0;
};
// A PNG's signature and its IHDR (length, CRC, fields), up to ico::kMaxSide a side; raises
// IconFileError with the rule when they do not hold.
PngHeader CheckPng(Bytes image);

// The size IHDR gives, unjudged, when the first chunk is named IHDR and its 13 bytes of data
// are there (its length and CRC aside): what a reader that shows the image takes it for.
struct PngSize {
  std::uint32_t width = 0, height = 0;
};
std::optional<PngSize> PngIhdrSize(Bytes image);

// The length of a PNG from its signature to the end of its IEND chunk, walking the chunks'
// lengths; 0 when the chunks leave the bytes before an IEND.
std::size_t PngLength(Bytes image);

// Reads a PNG image through to its last pixel row without decoding a pixel: every chunk's
// length and CRC, IHDR first and IEND last, the IDAT data inflated whole, the inflated size
// against what IHDR needs (each interlace pass's rows included) and each row's filter type.
// An image wider or taller than an icon's 256 pixels is an error and is not inflated.
// Also says what Windows' own reader does not take: a bit depth other than 8 and
// interlacing are errors; a colour type other than RGBA is a note. image starts with the
// PNG signature (IsPng). The faults come in the order of the bytes.
std::vector<ImageFault> CheckPngData(Bytes image);
// The same for a format whose images may be larger: up to maxSide on either side.
std::vector<ImageFault> CheckPngData(Bytes image, std::uint32_t maxSide);

// Whether any fault is an error.
bool HasError(const std::vector<ImageFault>& faults);

// Raises IconFileError (Invalid, "Icon image is not valid") with the rule of the first error
// CheckPngData finds, so that a damaged PNG is never taken in.
void RequireSoundPng(Bytes image);

}  // namespace gw
