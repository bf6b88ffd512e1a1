#pragma once

#include <istream>
#include <stdexcept>
#include <string>

#include "platform/picture.h"

namespace gw {

// A text pixel map: the form in which the program's artwork is kept, edited and reviewed.
// It reads:
//
//   # comments and blank lines are ignored outside the pixel rows
//   size WIDTH HEIGHT
//   colors
//   C RRGGBB          one line per colour-table entry, in table order; C is one character
//   pixels
//   CCCC...           HEIGHT rows of WIDTH characters, top row first
//
// Up to 16 colours make a 4-bit bitmap, up to 256 an 8-bit one; the table is padded with
// black to the full size of the depth.

struct PixelMapError : std::runtime_error {
  PixelMapError(int line, const std::string& what);
  int Line;  // where the map went wrong, from 1
};

// Reads a whole map; raises PixelMapError naming the line of the first fault.
Picture ReadPixelMap(std::istream& in);

}  // namespace gw
