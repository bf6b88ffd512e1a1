#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "support/bmp_builder.h"

namespace gw::test {

// A one-image icon with an uncompressed image of the given size and depth (1, 4 or 8
// bits), pixel (0, 0) transparent and every other pixel opaque.
std::vector<std::uint8_t> BuildIco(int width, int height, int bitCount);
// A one-image icon of spec's picture (its header, size, depth, table and pixels; rows
// bottom-up, no gap), laid out as other tools write it rather than as we do: the entry's
// wPlanes 1 and wBitCount filled in, biSizeImage the XOR image only, 2835 pixels a metre.
// The AND bit of (x, y) is set where masked(x, y) is true.
std::vector<std::uint8_t> BuildIcoFrom(const BmpSpec& spec,
                                       const std::function<bool(int x, int y)>& masked);
// The same icon listed twice in its directory, both entries naming the one image.
std::vector<std::uint8_t> ListedTwice(const std::vector<std::uint8_t>& oneImageIco);
// A placeable Windows metafile whose frame is (left, top)-(right, bottom) at inch units.
std::vector<std::uint8_t> BuildPlaceableWmf(int left, int top, int right, int bottom, int inch);
// An enhanced metafile whose bounds are (left, top)-(right, bottom), inclusive.
std::vector<std::uint8_t> BuildEmf(int left, int top, int right, int bottom);

}  // namespace gw::test
