#pragma once

#include <cstdint>

namespace gw {

// What the pointer does on the enlarged view. The codes never leave the process;
// Painting is 40 because it is the held-press form of PaintReady.
enum class EditMode : std::uint8_t {
  NoPicture = 1,        // start-up: a release only rebuilds the view
  PictureLoaded = 2,    // a picture was accepted, no masking method chosen
  SelectingColour = 3,  // a release marks every cell of the colour under it
  PaintReady = 4,       // a press toggles the cell under it and starts painting
  Painting = 40,        // a press is held: moving onto another cell toggles it
  IconSaved = 5,        // an icon was just saved: a release only rebuilds the view
};

}  // namespace gw
