#pragma once

#include <cstdint>
#include <vector>

namespace gw::test {

// A one-image icon with an uncompressed image of the given size and depth (1, 4 or 8
// bits), pixel (0, 0) transparent and every other pixel opaque.
std::vector<std::uint8_t> BuildIco(int width, int height, int bitCount);
// A placeable Windows metafile whose frame is (left, top)-(right, bottom) at inch units.
std::vector<std::uint8_t> BuildPlaceableWmf(int left, int top, int right, int bottom, int inch);
// An enhanced metafile whose bounds are (left, top)-(right, bottom), inclusive.
std::vector<std::uint8_t> BuildEmf(int left, int top, int right, int bottom);

}  // namespace gw::test
