#include "format/metafile_codec.h"

#include <cstdlib>

#include "format/bmp_codec.h"
#include "platform/errors.h"
#include "platform/messages.h"

namespace gw {

namespace {

[[noreturn]] void Invalid() {
  throw GlyphError(msg::kMetafileInvalid);
}

Picture Measured(std::int64_t width, std::int64_t height) {
  // A frame that no screen could show is as unreadable as a broken header. The view draws
  // a metafile at its size, so a 40-byte file must not claim more pixels than a bitmap may
  // hold: that would be gigabytes of blank image.
  if (width <= 0 || height <= 0 || width > bmp::kMaxDimension || height > bmp::kMaxDimension ||
      width * height > bmp::kMaxPixels)
    Invalid();
  return Picture::NonBitmap(Picture::Kind::Metafile, static_cast<int>(width),
                            static_cast<int>(height));
}

}  // namespace

Picture DecodeWmf(Bytes file) {
  using namespace wmf;
  // Only placeable metafiles say how large they are meant to be shown.
  if (!Fits(file, 0, kPlaceableSize + kMetaHeaderSize)) Invalid();
  if (U32(file, 0) != kPlaceableKey) Invalid();
  std::uint16_t sum = 0;
  for (std::size_t at = 0; at < kChecksum; at += 2) sum ^= U16(file, at);
  if (sum != U16(file, kChecksum)) Invalid();
  const int inch = U16(file, kInch);
  if (inch == 0) Invalid();
  // The frame is in logical units, inch of them to the inch; the screen has 96 pixels.
  const std::int64_t w = std::abs(I16(file, kRight) - I16(file, kLeft));
  const std::int64_t h = std::abs(I16(file, kBottom) - I16(file, kTop));
  return Measured(w * 96 / inch, h * 96 / inch);
}

Picture DecodeEmf(Bytes file) {
  using namespace emf;
  if (!Fits(file, 0, kHeaderMinSize)) Invalid();
  if (U32(file, 0) != kEmrHeader || U32(file, kDSignature) != kSignature) Invalid();
  const std::uint32_t headerSize = U32(file, kNSize);
  if (headerSize < kHeaderMinSize || headerSize > file.size()) Invalid();
  const std::uint32_t bytes = U32(file, kNBytes);
  if (bytes < headerSize || bytes > file.size()) Invalid();
  const std::int64_t left = I32(file, kRclBounds), top = I32(file, kRclBounds + 4);
  const std::int64_t right = I32(file, kRclBounds + 8), bottom = I32(file, kRclBounds + 12);
  return Measured(right - left + 1, bottom - top + 1);
}

}  // namespace gw
