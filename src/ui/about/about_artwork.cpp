#include "ui/about/about_artwork.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
  // A row at a time: the picture is made at every start-up, and a call per pixel cost more
  // than the rest of the About box.
  const auto width = static_cast<std::size_t>(picture.Width());
  for (int y = 0; y < picture.Height(); ++y)
    std::copy_n(argb.data() + static_cast<std::size_t>(y) * width, width,
                reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
  return image;
}

}  // namespace

std::span<const std::uint8_t> ProgramIconFile() {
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
