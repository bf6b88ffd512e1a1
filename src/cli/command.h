#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "options.h"

namespace gw::cli {

// One source of the icon to write and what the command line does to it.
struct ImageSpec {
  std::string source;
  std::vector<Edit> edits;
  std::optional<std::size_t> image;
  std::optional<std::pair<int, int>> hotspot;
};

// Every form of the command line: a conversion (one source or several, icon or cursor),
// the checker, --help and --version.
struct Command {
  std::vector<ImageSpec> images{1};
  std::string target;
  bool set = false;
  bool info = false;
  std::vector<std::string> infoFiles;
  bool help = false, version = false;
};

// The one parser; raises UsageError for a mistake.
Command ParseCommand(int argc, char** argv);

// The one runner of a conversion or a check: returns the exit status, having printed every
// failure but a UsageError, which it raises.
int RunCommand(const Command& cmd);

}  // namespace gw::cli
