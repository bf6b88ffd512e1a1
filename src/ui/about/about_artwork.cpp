/*
 * Turns picture files compiled into the program into QImages: the bytes are decoded to a Picture,
 * rendered as ARGB and copied pixel by pixel. Nothing is cached, so each request for an image
 * decodes again.
 */
#include "ui/about/about_artwork.h"

#include <cstddef>
#include <vector>

#include "platform/bmp_codec.h"
#include "platform/icon_codec.h"

namespace gw::ui::art {
// Generated at build time from the text maps in artwork/.
extern const std::uint8_t kProgramIconIco[];
extern const std::size_t kProgramIconIcoSize;
extern const std::uint8_t kAboutPictureBmp[];
extern const std::size_t kAboutPictureBmpSize;
}  // namespace gw::ui::art

namespace gw::ui {

namespace {

QImage ToImage(const Picture& picture) {
  const std::vector<std::uint32_t> argb = picture.RenderArgb();
  QImage image(picture.Width(), picture.Height(), QImage::Format_ARGB32);
  // argb holds the rows one after another: at width 32, pixel (5, 2) is element 69.
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x)
      image.setPixel(x, y, argb[static_cast<std::size_t>(y) * picture.Width() + x]);
  return image;
}

}  // namespace

std::span<const std::uint8_t> ProgramIconFile() {
  // A view of static data: it owns nothing and stays valid throughout the run.
  return {art::kProgramIconIco, art::kProgramIconIcoSize};
}

QImage ProgramIconImage() {
  return ToImage(DecodeIco(ProgramIconFile()));
}

std::span<const std::uint8_t> AboutPictureFile() {
  return {art::kAboutPictureBmp, art::kAboutPictureBmpSize};
}

QImage AboutPicture() {
  return ToImage(DecodeBmp(AboutPictureFile()));
}

}  // namespace gw::ui
