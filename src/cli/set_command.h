#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gw::cli {

// Runs the commands beyond a one-image conversion: icon sets (--add, --set), cursors (a
// TARGET ending in ".cur", --hotspot), icons and cursors converted whole (several images,
// --image) and the checker (--info). Returns nothing when the arguments are a one-image
// conversion, which main's own path runs as it always has (--help and --version too).
// Raises UsageError for a mistake in a command of its own; prints every other failure.
std::optional<int> RunSetCommand(int argc, char** argv);

// A SOURCE's bytes, up to the largest icon file read whole; "Cannot open file" when it
// cannot be read.
std::vector<std::uint8_t> ReadSource(const std::string& path);

}  // namespace gw::cli
