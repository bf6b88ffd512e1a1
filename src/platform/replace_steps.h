#pragma once

// The parts of the replace step that are the same on every system; each system's
// file_replace_*.cpp puts them together around its own calls.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/file_api.h"
#include "platform/record_file.h"

namespace gw {

// Writes bytes over the old ones in the file itself, so that its other names, owner,
// rights and everything else about it stay. The growth goes first, so a disk with no room
// for it stops the write before an old byte is touched; a failure after that puts the old
// bytes back from memory before it is reported, so the file is the old one or the new one.
// Only a crash in the middle can leave it mixed.
void WriteInPlace(RecordFile& file, std::span<const std::uint8_t> bytes, std::uint64_t oldSize);

// Finds a name beside name that no one can guess and that nothing bears yet:
// "<name><suffix><8 hex digits>", or "glyphwright<suffix>..." when that is longer than the
// folder takes. make(candidate) makes something under the candidate, exclusively, and
// returns false with the system's reason on failure; a taken name makes the search try
// another. Returns the name made; empty when the folder lets the user add nothing and
// mayRefuse is set. Other failures raise.
std::string MakeBeside(const std::string& name, const char* suffix, bool mayRefuse,
                       const std::function<bool(const std::string& candidate)>& make);

// MakeBeside with a file created exclusively in folder, for reading and writing: how is
// CreatingNew or CreatingTemporary.
std::string CreateBeside(FileHandle folder, const std::string& name, const char* suffix,
                         bool mayRefuse, RecordFile& out, OpenFor how = OpenFor::CreatingNew);

// Whether a failed call's code means the user may not do it here.
bool IsRefusal(int systemError);

}  // namespace gw
