#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ani_file.h"
#include "core/icon_groups.h"
#include "options.h"

namespace gw::cli {

// The converter's containers of icons: programs (.exe, .dll, .cpl, .ocx, .scr) and resource
// files (.res) as a SOURCE, resource files and animated cursors (.ani) as a TARGET, and an
// animated cursor as a SOURCE whose frame is converted or edited in place. Each works on
// whole icon or cursor files; the conversion itself stays the set command's.

// The options only containers have.
struct ContainerOptions {
  std::optional<std::string> group;   // --group NAME: the group to take or write
  std::optional<std::size_t> frame;   // --frame N: an animated cursor's frame
  std::optional<std::uint32_t> rate;  // --rate N: jiffies a step of a written .ani
  bool Any() const { return group || frame || rate; }
};
// Takes name's value when it is an option of ours; false when it is not.
bool TakeContainerOption(std::string_view name, ArgumentReader& args, ContainerOptions& options);

bool IsProgramPath(const std::string& path);      // .exe .dll .cpl .ocx .scr
bool IsContainerSource(const std::string& path);  // a program, a .res or an .ani
bool IsAniPath(const std::string& path);
bool IsResPath(const std::string& path);
bool IsContainerTarget(const std::string& path);  // a .res or an .ani

// A container source read once, and the whole icon or cursor file it names.
class ContainerSource {
 public:
  // Reads path and takes its group (--group, else the first icon group, or for a cursor
  // wanted the first cursor group, else the first group of the other kind) or its frame
  // (--frame, else 0). Raises GlyphError with the reason when there is none such.
  ContainerSource(const std::string& path, const ContainerOptions& options, bool cursorWanted);
  const std::vector<std::uint8_t>& Icon() const { return icon_; }
  bool IsCursor() const;
  bool IsAni() const { return ani_.has_value(); }
  // The animated cursor again with the frame taken replaced by newFrame: every other
  // chunk and frame byte for byte, with what the file got wrong put right.
  std::vector<std::uint8_t> WithFrame(Bytes newFrame) const;
  const std::vector<std::string>& Repairs() const;

 private:
  std::vector<std::uint8_t> bytes_;
  std::optional<AniFile> ani_;
  std::size_t frame_ = 0;
  std::vector<std::uint8_t> icon_;
};

// What goes into a .res target for a whole icon or cursor file: its resources, the group
// named by --group or 1.
std::vector<std::uint8_t> ResForTarget(Bytes iconFile, const ContainerOptions& options);

// Prints what --info says of a container file and returns whether it passes (Passes);
// nothing when the bytes are no container (an icon or cursor file is the checker's).
std::optional<bool> DescribeContainer(const std::string& path, Bytes bytes, bool strict);

// Prints the checker's report of one icon or cursor file, each line after prefix: its
// images, then its findings, a note marked as one.
void PrintIconReport(const char* prefix, const CheckReport& report);
// Whether a report lets --info exit 0: no error, or with strict no finding at all.
bool Passes(const CheckReport& report, bool strict);

// Says on stderr what writing the file put right.
void ReportRepairs(const std::vector<std::string>& repairs);

}  // namespace gw::cli
