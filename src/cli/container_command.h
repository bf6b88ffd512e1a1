#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/icon_container.h"
#include "options.h"

namespace gw::cli {

// What the converter adds to the containers of icons (core/icon_container.h): programs
// (.exe, .dll, .cpl, .ocx, .scr) and resource files (.res) as a SOURCE, resource files and
// animated cursors (.ani) as a TARGET, and an animated cursor as a SOURCE whose frame is
// converted or edited in place. Each works on whole icon or cursor files; the conversion
// itself stays the set command's.

// The options only containers have.
struct ContainerOptions {
  std::optional<std::string> group;   // --group NAME: the group to take or write
  std::optional<std::size_t> frame;   // --frame N: an animated cursor's frame
  std::optional<std::uint32_t> rate;  // --rate N: jiffies a step of a written .ani
  // --language ID: the language of the group to take, or of a written .res
  std::optional<std::uint16_t> language;
  bool Any() const { return group || frame || rate || language; }
};
// Takes name's value when it is an option of ours; false when it is not.
bool TakeContainerOption(std::string_view name, ArgumentReader& args, ContainerOptions& options);

// What goes into a .res target for a whole icon or cursor file: its resources, the group
// named by --group or 1, in the language --language gives or the default one.
std::vector<std::uint8_t> ResForTarget(Bytes iconFile, const ContainerOptions& options);

// Says on stderr what writing the file put right.
void ReportRepairs(const std::vector<std::string>& repairs);

}  // namespace gw::cli
