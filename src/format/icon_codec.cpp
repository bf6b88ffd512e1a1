#include "format/icon_codec.h"

#include <algorithm>
#include <cstring>

#include "format/bmp_codec.h"
#include "format/icon_file.h"
#include "format/png_check.h"
#include "platform/errors.h"
#include "platform/messages.h"

namespace gw {

using namespace ico;

namespace {
[[noreturn]] void Invalid() {
  throw GlyphError(msg::kIconInvalid);
}

// The first image of an icon file and what the directory says of it.
struct FirstImage {
  std::size_t imageCount = 0;
  int width = 0;  // as the directory entry names it
  int height = 0;
  Bytes image;
  DibGeometry dib;
};

FirstImage ReadFirstImage(Bytes file) {
  // The one directory reader; the picture component words every fault of an icon alike.
  IconDirectory directory;
  FirstImage first;
  try {
    directory = ReadIconDirectory(file);
    if (directory.IsCursor()) Invalid();
    first.image = ImageBytes(file, directory, 0);
  } catch (const IconFileError&) {
    Invalid();
  }
  first.imageCount = directory.entries.size();
  first.width = directory.entries[0].width;
  first.height = directory.entries[0].height;
  // Icons whose images are PNG streams came later than this format reader.
  if (IsPng(first.image)) Invalid();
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

}  // namespace

Picture DecodeIco(Bytes file) {
  return Shown(ReadFirstImage(file));
}

}  // namespace gw
