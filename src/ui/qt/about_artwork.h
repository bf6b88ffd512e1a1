#pragma once

#include <QImage>
#include <cstdint>
#include <span>
#include <vector>

namespace gw::qt {

// The program's icon file as the build made it with glyphwright-convert: a set of 16-colour
// images with their transparency masks, 32 x 32 first, then 16, 20, 24, 40, 48, 64 and 256.
std::span<const std::uint8_t> ProgramIconFile();
// Its first image, 32 x 32, drawn through its mask: transparent cells have alpha 0.
QImage ProgramIconImage();
// Every image of the set in file order, each drawn through its mask.
std::vector<QImage> ProgramIconImages();

// The About box's 250 x 180, 16-colour picture.
std::span<const std::uint8_t> AboutPictureFile();
QImage AboutPicture();

}  // namespace gw::qt
