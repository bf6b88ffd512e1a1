#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "container_command.h"
#include "options.h"

namespace gw::cli {

// One source of the icon to write and what the command line does to it.
struct ImageSpec {
  std::string source;
  std::vector<Edit> edits;
  std::optional<std::size_t> image;
  std::optional<std::pair<int, int>> hotspot;
};

// Every form of the command line: a conversion (one source or several, icon or cursor, or
// the frames of an animated cursor; from a picture, an icon file or a container of icons),
// the checker, --help and --version.
struct Command {
  std::vector<ImageSpec> images{1};
  std::string target;
  bool set = false;
  bool info = false;
  bool strict = false;  // --info counts notes as failures too
  bool json = false;    // --info writes one JSON document
  // --keep-broken: a kept image with an error no repair can put right is written as it came,
  // and said, rather than refused.
  bool keepBroken = false;
  std::vector<std::string> infoFiles;
  bool help = false, version = false;
  // --group, --frame and --rate: programs, resource files and animated cursors.
  ContainerOptions container;
  // --out DIR: each of sources converted with the same edits into DIR, as <its name>.ico,
  // or .cur with --cursor.
  std::string outDir;
  std::vector<std::string> sources;
  bool cursor = false;
};

// The one parser; raises UsageError for a mistake.
Command ParseCommand(int argc, char** argv);

// The one runner of a conversion or a check: returns the exit status, having printed every
// failure but a UsageError, which it raises.
int RunCommand(const Command& cmd);

}  // namespace gw::cli
