#include "ui/qt/about_artwork.h"

#include <cstddef>
#include <cstdint>

#include "format/bmp_codec.h"
#include "format/icon_codec.h"
#include "ui/qt/qt_picture.h"

namespace gw::qt::art {
// Generated at build time from the text maps in artwork/.
extern const std::uint8_t kProgramIconIco[];
extern const std::size_t kProgramIconIcoSize;
extern const std::uint8_t kAboutPictureBmp[];
extern const std::size_t kAboutPictureBmpSize;
}  // namespace gw::qt::art

namespace gw::qt {

std::span<const std::uint8_t> ProgramIconFile() {
  return {art::kProgramIconIco, art::kProgramIconIcoSize};
}

QImage ProgramIconImage() {
  return ToQImage(DecodeIco(ProgramIconFile()));
}

std::span<const std::uint8_t> AboutPictureFile() {
  return {art::kAboutPictureBmp, art::kAboutPictureBmpSize};
}

QImage AboutPicture() {
  return ToQImage(DecodeBmp(AboutPictureFile()));
}

}  // namespace gw::qt
