#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture.h"

namespace gw {

// What a save reads back out of the picture's temporary BMP copy.
struct TempCopyContents {
  std::vector<std::uint8_t> table;   // tableBytes from byte 54 of the copy
  std::vector<std::uint8_t> pixels;  // pixelBytes from where the copy's own header puts its rows
};

// Saves picture as "<file-name part of sourceFileName>.tmp" in folder ("" is the current
// directory), reads both parts back through the descriptor that wrote it, then erases it.
TempCopyContents MakeTempCopy(const Picture& picture, const std::string& folder,
                              const std::string& sourceFileName, std::size_t tableBytes,
                              std::size_t pixelBytes);

}  // namespace gw
