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

// The first image of an icon file and what the directory says of it.
struct FirstImage {
  std::size_t imageCount = 0;
  int width = 0;  // as the directory entry names it
  int height = 0;
  Bytes image;
  IconDibInfo dib;
};

FirstImage ReadFirstImage(Bytes file) {
  if (!Fits(file, 0, kIconDirSize)) Invalid();
  if (U16(file, kIdReserved) != 0 || U16(file, kIdType) != kTypeIcon) Invalid();
  FirstImage first;
  first.imageCount = U16(file, kIdCount);
  const std::size_t directoryEnd = kIconDirSize + first.imageCount * kEntrySize;
  if (first.imageCount == 0 || !Fits(file, 0, directoryEnd)) Invalid();

  const Bytes entry = file.subspan(kIconDirSize, kEntrySize);
  first.width = entry[kBWidth] == 0 ? 256 : entry[kBWidth];
  first.height = entry[kBHeight] == 0 ? 256 : entry[kBHeight];
  const std::uint32_t size = U32(entry, kDwBytesInRes);
  const std::uint32_t offset = U32(entry, kDwImageOffset);
  if (offset < directoryEnd || !Fits(file, offset, size)) Invalid();
  first.image = file.subspan(offset, size);
  // Icons whose images are PNG streams came later than this format reader.
  if (first.image.size() >= sizeof kPngSignature &&
      std::memcmp(first.image.data(), kPngSignature, sizeof kPngSignature) == 0)
    Invalid();
  // The image's size is judged from its header before any pixel is decoded, so an image
  // claiming to be huge costs nothing.
  first.dib = MeasureIconDib(first.image);
  return first;
}

Picture Shown(const FirstImage& first) {
  // Only an image of the size the directory announces is shown.
  if (first.dib.width != first.width || first.dib.height != first.height)
    return Picture::NonBitmap(Picture::Kind::Icon, first.width, first.height);
  std::vector<std::uint8_t> mask;
  const Picture xorImage = DecodeIconDib(first.image, mask);
  std::vector<std::uint32_t> argb = xorImage.RenderArgb();
  for (std::size_t i = 0; i < argb.size(); ++i)
    if (mask[i]) argb[i] = 0;
  return Picture::NonBitmap(Picture::Kind::Icon, first.width, first.height, std::move(argb));
}

bool Editable(const FirstImage& first) {
  const IconDibInfo& d = first.dib;
  if (first.imageCount != 1 || !d.plainHeader || !d.fullTable || !d.wholeMask) return false;
  if (d.width != first.width || d.height != first.height) return false;
  return std::any_of(std::begin(kEditableKinds), std::end(kEditableKinds),
                     [&](const EditableKind& k) {
                       return d.width == k.size && d.height == k.size && d.bitCount == k.bitCount;
                     });
}
}  // namespace

Picture DecodeIco(Bytes file) {
  return Shown(ReadFirstImage(file));
}

LoadedPicture DecodeIcoForEditing(Bytes file) {
  const FirstImage first = ReadFirstImage(file);
  if (!Editable(first)) return {Shown(first), {}};
  LoadedPicture loaded;
  loaded.picture = DecodeIconDib(first.image, loaded.andMask);
  return loaded;
}

}  // namespace gw
