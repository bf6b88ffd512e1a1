#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/placed_file.h"

namespace gw {

// What a save reads back out of the picture's temporary BMP copy.
struct TempCopyContents {
  std::vector<std::uint8_t> table;   // tableBytes from byte 54 of the copy
  std::vector<std::uint8_t> pixels;  // pixelBytes from where the copy's own header puts its rows
};

// Saves bmpFile, a whole BMP of the picture being saved (its table right behind the 14-byte
// file header and the 40-byte info header), as a copy in the folder of target, the file the save
// will replace (or, where the user may add no file there, in the current directory), and reads both
// parts back through the descriptor that wrote it. The copy has no name where the file system makes
// such files, so there is nothing to plant, race or leave behind, even when the program is killed.
// Elsewhere it takes a name no one can guess, created exclusively and never through a link,
// readable by its owner alone, and erased through its folder's handle once read (on Windows by the
// system, when it is closed). No file already there is ever touched. Raises "Cannot create file
// %s", with the name the copy would have in the target's folder
// ("<file-name part of sourceFileName>.tmp"), when no copy can be made; "Stream write error"
// when it cannot be written in full; and the runtime's I/O error when a read-back fails
// ("Read beyond end of file" when a part lies past its end). The copy goes on every way out.
TempCopyContents MakeTempCopy(std::vector<std::uint8_t> bmpFile, const PlacedFile& target,
                              const std::string& sourceFileName, std::size_t tableBytes,
                              std::size_t pixelBytes);

}  // namespace gw
