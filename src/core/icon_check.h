#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_order.h"

namespace gw {

// What one image of an icon or cursor file holds, as far as its header tells.
struct CheckedImage {
  int width = 0;  // of the picture, from its own header (the directory's when unreadable)
  int height = 0;
  unsigned bitCount = 0;
  unsigned colors = 0;  // colour-table entries; 0 for direct colour and PNG
  bool isPng = false;
  bool readable = false;    // its header could be read at all
  std::uint32_t bytes = 0;  // dwBytesInRes
  bool cursor = false;
  std::uint16_t hotspotX = 0, hotspotY = 0;
};

// A finding: the rule an icon breaks that some known reader trips on. image is the index
// it concerns, or -1 for the file as a whole.
struct CheckFinding {
  int image = -1;
  std::string text;
};

struct CheckReport {
  std::vector<CheckedImage> images;
  std::vector<CheckFinding> findings;
  bool Clean() const { return findings.empty(); }
};

// Checks a whole icon or cursor file against the rules readers rely on: a 40-byte header,
// a full colour table, rows and mask rows padded to four bytes, bColorCount, wPlanes and
// wBitCount as the image has them, dwBytesInRes the image's own length, PNG images 32-bit
// RGBA, no compressed DIB, entries inside the file and apart, no two of one size and depth.
// A directory that cannot be read raises its IconFileError.
CheckReport CheckIconFile(Bytes file);

// "32x32, 4 bits, 16 colours, DIB, 744 bytes[, hotspot X,Y]"
std::string DescribeImage(const CheckedImage& image);

}  // namespace gw
