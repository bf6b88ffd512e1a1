#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/icon_check.h"
#include "format/ani_file.h"

namespace gw::cli {

// One icon or cursor group of a program or a resource file, as --info finds it.
struct InfoGroup {
  std::string name;  // its number or name, as text --info and --group write it: "7", "\"CDROM\""
  std::string nameItself;  // its number, or its name as UTF-8: 7, CDROM
  bool cursor = false;
  std::uint16_t language = 0;
  std::size_t imageCount = 0;
  // Why its icon cannot be put together; the checker's report of the icon when it can.
  std::vector<std::string> problems;
  std::optional<CheckReport> report;
};

// What --info finds in one file, the one model its text and its JSON are written from.
struct InspectedFile {
  enum class Kind { Unreadable, Icon, Resources, Ani };
  std::string path;
  Kind kind = Kind::Unreadable;
  // Unreadable: the reader's message and the rule it names ("" when the message says all).
  std::string error, errorRule;
  // Icon: the checker's report; cursor for a cursor file.
  CheckReport icon;
  bool cursor = false;
  // Resources: its groups, in the order of the file.
  std::vector<InfoGroup> groups;
  // Ani: the header, whether "rate" and "seq " are there, each frame's images (empty for a
  // frame that cannot be read: CheckAniFile words its fault) and the findings.
  AniHeader header;
  std::size_t frameCount = 0;
  bool rates = false, sequence = false;
  std::vector<std::vector<CheckedImage>> frames;
  std::vector<CheckFinding> findings;

  // Whether the file lets --info exit 0: readable with no error, or with strict no finding.
  bool Passes(bool strict) const;
};

// Reads and checks the file at path; a file that cannot be read is Unreadable, never thrown.
InspectedFile InspectFile(const std::string& path);

// The lines --info prints for people on stdout, each after the file's name.
void PrintInspectedFile(const InspectedFile& info);

// --info --json: one document of every file's result, for build scripts.
std::string InfoJson(const std::vector<InspectedFile>& files, bool strict);

}  // namespace gw::cli
