#pragma once

#include <cstdint>
#include <vector>

#include "core/icon_document.h"

namespace gw::test {

// A PNG image kept byte for byte, as --add brings one in.
DocumentImage KeptPng(std::vector<std::uint8_t> png);

// The icon (or cursor) file of images, encoded in memory.
std::vector<std::uint8_t> EncodeImages(std::vector<DocumentImage> images, bool cursor = false);

}  // namespace gw::test
