#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/icon_document.h"
#include "platform/byte_order.h"

namespace gw {

// Puts right, in the images document keeps as they came, each fault whose right form is
// known exactly from the image itself, as written into an icon (or with cursor, a cursor):
// - a 32-bit image with no AND mask gets one made from its alpha (alpha 0 transparent);
// - AND mask rows not padded to 4 bytes are padded, unless the XOR rows could as well be
//   the unpadded ones (a 1-bit image's rows and mask rows look alike);
// - bytes past the image's own end (a DIB's mask, a PNG's IEND) are dropped;
// - bColorCount, wPlanes and wBitCount that contradict the image take the image's values
//   where the written kind makes them errors: a cursor's bColorCount is no error in a cursor;
// - images that overlap are written apart, each whole (the encoder always does).
// What cannot be put right exactly (a damaged PNG, a missing mask of a palette image, ...) is
// left as it came. Returns one line for each repair, "<image>: <fault>" (ImageName).
std::vector<std::string> RepairKeptImages(IconDocument& document, bool cursor);

// Image i of document as its file counts it: "<source>: image N", N its index in that file.
std::string ImageName(const IconDocument& document, std::size_t i);

// Whether every image of document is encoded here, none kept as it came: such a file is clean
// by construction, so a check of it would find nothing.
bool EncodedWhole(const IconDocument& document);

// The errors the checker finds in file, the icon or cursor file just encoded from document:
// each with the image's name (ImageName; "" for the file as a whole) and the rule. None for a
// clean file. Linear in the file's size.
struct BrokenImage {
  std::string image, rule;
};
std::vector<BrokenImage> FindBrokenImages(Bytes file, const IconDocument& document);

}  // namespace gw
