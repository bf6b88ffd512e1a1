#pragma once

#include <string>
#include <vector>

#include "support/process.h"

// The converter under test as a whole process, and the programs of this system the tests read
// its files back with.
namespace gw::test {

inline const std::string kConvert = GLYPHWRIGHT_CONVERT;
// Debian's Pillow lives with the system Python, whatever python3 comes first on PATH.
inline constexpr char kPython[] = "/usr/bin/python3";

inline ProcessResult Convert(const std::vector<std::string>& args) {
  return RunProcess(kConvert, args);
}

// Whether program can be run by its name.
inline bool Installed(const std::string& program) {
  return RunProcess("/bin/sh", {"-c", "command -v " + program}).status == 0;
}

}  // namespace gw::test
