#pragma once

#include "platform/picture.h"

namespace gw {

// How a picture is resampled to another size.
enum class ResampleFilter {
  // stb_image_resize's own choice: Mitchell-Netravali when a side shrinks, Catmull-Rom when
  // it grows. What photographs and artwork want.
  Default,
  // Each pixel takes the colour and alpha of the source pixel under its centre: pixel art
  // keeps its hard edges and its own colours.
  Nearest,
};

// A bitmap resampled to width x height (each at most Picture::kMaxAlphaSide) as an alpha
// bitmap; a bitmap without alpha is opaque. Filtering weighs each pixel's colour by its
// alpha (premultiplied), so that the colour of transparent pixels never bleeds into their
// neighbours: a soft edge keeps its colour, with no dark or tinted fringe. Values are
// filtered as they are stored, not converted to linear light. The same size gives the
// pixels unchanged.
Picture Resample(const Picture& source, int width, int height, ResampleFilter filter);

}  // namespace gw
