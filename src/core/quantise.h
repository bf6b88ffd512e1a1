#pragma once

#include "core/mask.h"
#include "platform/picture.h"

namespace gw {

// A palette image made from a true-colour one, and its transparency as marks.
struct QuantisedImage {
  Picture picture;  // a palette bitmap of the depth asked for, its table full
  Mask mask;        // marked where the source is transparent
};

// Where alpha stops being transparent: a pixel of alpha below this is transparent in a
// palette image (its mask bit set), one of this or more opaque. Alpha 0 is always
// transparent and 255 always opaque; between them, the half-way point keeps a soft edge's
// outline where the eye puts it, neither grown nor shrunk.
inline constexpr int kOpaqueAlpha = 128;

// Quantises a bitmap to 1, 4 or 8 bits: libimagequant chooses the 2, 16 or 256 colours
// from the opaque pixels alone, each opaque pixel takes the entry nearest its colour (no
// dithering: an icon's few pixels show its noise), and the transparent ones take the entry
// today's black-entry rule gives, pure black, which libimagequant is made to keep in the
// table whenever a pixel is transparent. A source without alpha is opaque throughout.
QuantisedImage Quantise(const Picture& source, int bitDepth);

}  // namespace gw
