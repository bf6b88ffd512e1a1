#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/placed_file.h"
#include "platform/scratch_bytes.h"

namespace gw {

// Saves bytes, an image of the icon being saved as the DIB writer wrote it, as a copy in the
// folder of target, the file the save will replace (or, where the user may add no file there,
// in the current directory), and reads them back whole through the descriptor that wrote
// them: what goes into the icon is what the copy held. The copy has no name where the file
// system makes such files, so there is nothing to plant, race or leave behind, even when the
// program is killed. Elsewhere it takes a name no one can guess, created exclusively and never
// through a link, readable by its owner alone, and erased through its folder's handle once read
// (on Windows by the system, when it is closed). No file already there is ever touched. Raises
// "Cannot create file %s", with the name the copy would have in the target's folder
// ("<file-name part of sourceFileName>.tmp"), when no copy can be made; "Stream write error"
// when it cannot be written in full; and the runtime's I/O error when the read-back fails
// ("Read beyond end of file" when the copy is shorter than what was written). The copy goes on
// every way out.
ScratchBytes MakeTempCopy(ScratchBytes bytes, const PlacedFile& target,
                          const std::string& sourceFileName);

}  // namespace gw
