#pragma once

#include <QImage>
#include <cstdint>
#include <span>

namespace gw::qt {

// The program's icon file as the build made it with glyphwright-convert: one 32 x 32,
// 16-colour image with its transparency mask.
std::span<const std::uint8_t> ProgramIconFile();
// That icon drawn through its mask: transparent cells have alpha 0.
QImage ProgramIconImage();

// The About box's 250 x 180, 16-colour picture.
std::span<const std::uint8_t> AboutPictureFile();
QImage AboutPicture();

}  // namespace gw::qt
