#pragma once

#include <string>

#include "platform/byte_order.h"
#include "platform/picture.h"

namespace gw {

// Decodes a file's bytes with the decoder its extension names (lower case, no dot: bmp,
// ico, wmf or emf); any other extension raises "Unknown picture file extension (.%s)".
// An icon is shown as the picture component draws it; the icon core opens icons for editing
// through its own reader.
Picture DecodePicture(const std::string& extension, Bytes data);

// The decoder an extension names, for a caller that must know it before it has the bytes;
// raises "Unknown picture file extension (.%s)" for any other.
using PictureDecoder = Picture (*)(Bytes);
PictureDecoder DecoderFor(const std::string& extension);

}  // namespace gw
