#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gw {

// Pixels of a true-colour image as the formats that carry alpha hand them over: width *
// height 0xAARRGGBB words, rows top first. Whether the colour is premultiplied by the
// alpha is each format's own: say so where a record holds one.
struct ArgbPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;

  static ArgbPixels Blank(int width, int height) {
    return {width, height,
            std::vector<std::uint32_t>(static_cast<std::size_t>(width) *
                                       static_cast<std::size_t>(height))};
  }
  std::uint32_t& At(int x, int y) {
    return argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)];
  }
  std::uint32_t At(int x, int y) const {
    return argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)];
  }
  bool operator==(const ArgbPixels&) const = default;
};

}  // namespace gw
