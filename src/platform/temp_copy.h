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
// The copy is created exclusively, readable by its owner only and never through a link; a
// file already bearing the name is never touched: "<name>.<n>.tmp" is taken instead.
// Raises "Cannot create file %s" when no copy can be made, "Stream write error" when it
// cannot be written in full, and the runtime's I/O error when a read-back fails ("Read
// beyond end of file" when a part lies past its end); the copy is erased on every way out.
TempCopyContents MakeTempCopy(const Picture& picture, const std::string& folder,
                              const std::string& sourceFileName, std::size_t tableBytes,
                              std::size_t pixelBytes);

}  // namespace gw
