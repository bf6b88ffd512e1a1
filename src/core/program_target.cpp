/*
 * Stops a save aimed at a program, judged by its extension first and otherwise by the first two
 * bytes of the existing file.
 */
#include "core/program_target.h"

#include <array>
#include <cstdint>

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/record_file.h"

namespace gw {

namespace {
// IMAGE_DOS_HEADER.e_magic (2 bytes): every program Windows runs begins so.
constexpr std::array<std::uint8_t, 2> kDosMagic = {'M', 'Z'};
}  // namespace

bool IsProgramName(const std::string& path) {
  // These comparisons are exact, so ignoring case relies on ExtensionOf giving lower case without
  // the dot.
  const std::string ext = ExtensionOf(path);
  return ext == "exe" || ext == "dll" || ext == "cpl" || ext == "ocx" || ext == "scr" ||
         ext == "sys";
}

void RefuseProgramTarget(const PlacedFile& target) {
  bool program = IsProgramName(target.path);
  // The size test keeps the two-byte read within the file: one of 0 or 1 bytes is never opened.
  if (!program && target.exists && target.info.kind == FileInfo::Kind::Regular &&
      target.info.size >= kDosMagic.size()) {
    std::array<std::uint8_t, kDosMagic.size()> first{};
    try {
      RecordFile file = OpenPlacedForReading(target, 1);
      file.Read(first);
      program = first == kDosMagic;
    } catch (const InOutError&) {
      // Unreadable: the replace step's own checks decide.
    }
  }
  if (program) throw GlyphError(FormatMessage(msg::kNotOverAProgram, target.path));
}

}  // namespace gw
