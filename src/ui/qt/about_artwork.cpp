/*
 * Decodes the icon and picture bytes built into the program into QImages, anew on each call since
 * nothing is cached here.
 */
#include "ui/qt/about_artwork.h"

#include <cstddef>
#include <cstdint>

#include "core/icon_document.h"
#include "format/bmp_codec.h"
#include "format/icon_codec.h"
#include "ui/qt/qt_picture.h"

namespace gw::qt::art {
// Generated at build time from the text maps in artwork/.
extern const std::uint8_t kProgramIconIco[];
// The array has no bound in its declaration, so sizeof cannot give its length here.
extern const std::size_t kProgramIconIcoSize;
extern const std::uint8_t kAboutPictureBmp[];
extern const std::size_t kAboutPictureBmpSize;
}  // namespace gw::qt::art

namespace gw::qt {

// The span owns nothing and views static storage, so it stays valid until the program ends.
std::span<const std::uint8_t> ProgramIconFile() {
  return {art::kProgramIconIco, art::kProgramIconIcoSize};
}

QImage ProgramIconImage() {
  return ToQImage(DecodeIco(ProgramIconFile()));
}

std::vector<QImage> ProgramIconImages() {
  IconDocument set = ReadIconDocument(ProgramIconFile());
  std::vector<QImage> images;
  for (std::size_t i = 0; i < set.images.size(); ++i) {
    set.OpenForEditing(i);
    const DocumentImage& image = set.images[i];
    // Marked pixels become transparent below, which needs an alpha channel; in an indexed format
    // setPixel would take the value as a palette index.
    QImage drawn = ToQImage(image.picture).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x)
        if (image.marks.IsMarked(x, y)) drawn.setPixel(x, y, qRgba(0, 0, 0, 0));
    images.push_back(std::move(drawn));
  }
  return images;
}

std::span<const std::uint8_t> AboutPictureFile() {
  return {art::kAboutPictureBmp, art::kAboutPictureBmpSize};
}

QImage AboutPicture() {
  return ToQImage(DecodeBmp(AboutPictureFile()));
}

}  // namespace gw::qt
