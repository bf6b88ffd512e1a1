#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/icon_core.h"
#include "support/bmp_builder.h"

namespace gw::test {

// An icon of ours: spec's picture loaded and saved by the core with the cells where
// marked(x, y) is true marked. Works in the current directory and leaves nothing there.
std::vector<std::uint8_t> SavedIcon(const BmpSpec& spec,
                                    const std::function<bool(int x, int y)>& marked);

// The marks a predicate names, as the core's grid holds them, for a size x size picture.
Mask MarksOf(int size, const std::function<bool(int x, int y)>& marked);

}  // namespace gw::test
