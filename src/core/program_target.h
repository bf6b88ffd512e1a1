#pragma once

#include <string>

#include "platform/placed_file.h"

namespace gw {

namespace msg {
// A save refused because its target is a program; %s: the target as given.
inline constexpr char kNotOverAProgram[] = "An icon is never written over a program (%s)";
}  // namespace msg

// Whether a save's target is named as a program is: .exe, .dll, .cpl, .ocx, .scr or .sys,
// in any case.
bool IsProgramName(const std::string& path);

// Refuses a save over a program: one named as a program is, or an existing file whose bytes
// begin as one does ("MZ"), whatever its name. A program written over with an icon would be
// lost, and one patched would lose its signature and checksum. Raises GlyphError with the
// reason; called before anything is opened for writing. A target that cannot be read is
// left to the save's own rules.
void RefuseProgramTarget(const PlacedFile& target);

}  // namespace gw
