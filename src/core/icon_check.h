#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/ani_file.h"
#include "format/png_check.h"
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

// A finding: a rule an icon breaks. An error is one a reader we test with trips on (it fails
// or shows other pixels); a note is off the format, but no tested reader minds. image is the
// index it concerns, or -1 for the file as a whole.
struct CheckFinding {
  int image = -1;
  std::string text;
  Severity severity = Severity::Error;
};

struct CheckReport {
  std::vector<CheckedImage> images;
  std::vector<CheckFinding> findings;
  // No finding at all, notes included.
  bool Clean() const { return findings.empty(); }
  bool HasErrors() const {
    for (const CheckFinding& f : findings)
      if (f.severity == Severity::Error) return true;
    return false;
  }
};

// Checks a whole icon or cursor file against the rules readers rely on: a 40-byte header,
// a full colour table, rows and mask rows padded to four bytes, bColorCount, wPlanes and
// wBitCount as the image has them, dwBytesInRes the image's own length, PNG images whole
// (CheckPngData), no compressed DIB, entries inside the file and apart, no two of one size
// and depth. Notes: a cursor's bColorCount, a PNG of another colour type than RGBA, twins
// and bReserved, which no tested reader minds.
// Two images of one size with a wBitCount of 0 or a wrong one: an error inGroup (the file
// put together from a program's or a .res's group, whose entries are all Windows reads),
// else a note; a wrong bColorCount is likewise a note in a file whose wBitCount is right.
// A directory that cannot be read raises its IconFileError.
CheckReport CheckIconFile(Bytes file, bool inGroup = false);

// Everything a careful reader would say of an animated cursor, beyond what ReadAniFile
// refuses: the repairs, a header whose flags, sizes or depth disagree with the frames, frames
// of other sizes or kinds than the first, and each frame's own findings as an icon.
std::vector<CheckFinding> CheckAniFile(const AniFile& file);

// "32x32, 4 bits, 16 colours, DIB, 744 bytes[, hotspot X,Y]"
std::string DescribeImage(const CheckedImage& image);

}  // namespace gw
