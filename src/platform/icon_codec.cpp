#include "platform/icon_codec.h"

#include <algorithm>
#include <cstring>

#include "platform/bmp_codec.h"
#include "platform/errors.h"
#include "platform/messages.h"

namespace gw {

using namespace ico;

namespace {
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
[[noreturn]] void Invalid() {
  throw GlyphError(msg::kIconInvalid);
}
}  // namespace

Picture DecodeIco(Bytes file) {
  if (!Fits(file, 0, kIconDirSize)) Invalid();
  if (U16(file, kIdReserved) != 0 || U16(file, kIdType) != kTypeIcon) Invalid();
  const std::size_t count = U16(file, kIdCount);
  const std::size_t directoryEnd = kIconDirSize + count * kEntrySize;
  if (count == 0 || !Fits(file, 0, directoryEnd)) Invalid();

  const Bytes entry = file.subspan(kIconDirSize, kEntrySize);
  const int width = entry[kBWidth] == 0 ? 256 : entry[kBWidth];
  const int height = entry[kBHeight] == 0 ? 256 : entry[kBHeight];
  const std::uint32_t size = U32(entry, kDwBytesInRes);
  const std::uint32_t offset = U32(entry, kDwImageOffset);
  if (offset < directoryEnd || !Fits(file, offset, size)) Invalid();
  const Bytes image = file.subspan(offset, size);
  // Icons whose images are PNG streams came later than this format reader.
  if (image.size() >= sizeof kPngSignature &&
      std::memcmp(image.data(), kPngSignature, sizeof kPngSignature) == 0)
    Invalid();

  // Only an image of the size the directory announces is shown. Its size is judged from
  // the header before any pixel is decoded, so an image claiming to be huge costs nothing.
  const DibSize stated = MeasureIconDib(image);
  if (stated.width != width || stated.height != height)
    return Picture::NonBitmap(Picture::Kind::Icon, width, height);
  std::vector<std::uint8_t> mask;
  const Picture xorImage = DecodeIconDib(image, mask);
  std::vector<std::uint32_t> argb = xorImage.RenderArgb();
  for (std::size_t i = 0; i < argb.size(); ++i)
    if (mask[i]) argb[i] = 0;
  return Picture::NonBitmap(Picture::Kind::Icon, width, height, std::move(argb));
}

}  // namespace gw
