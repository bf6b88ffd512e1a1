#include "clean_output.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "console_output.h"
#include "core/icon_check.h"
#include "core/icon_repair.h"
#include "format/ani_file.h"
#include "format/icon_file.h"
#include "options.h"
#include "platform/errors.h"

namespace gw::cli {

void RequireClean(Bytes file, const IconDocument& document, bool keepBroken) {
  // The common conversion, a picture or an edited image, costs no second reading.
  if (EncodedWhole(document)) return;
  const std::vector<BrokenImage> broken = FindBrokenImages(file, document);
  if (broken.empty()) return;
  if (!keepBroken) {
    const BrokenImage& first = broken.front();
    throw GlyphError(FormatMessage(
        FormatMessage(msg::kBrokenImage, first.image.empty() ? "The file" : first.image),
        first.rule));
  }
  for (const BrokenImage& b : broken)
    Print(stderr, "%s: kept broken: %s%s%s\n", kProgram, b.image.c_str(),
          b.image.empty() ? "" : ": ", b.rule.c_str());
}

void RequireCleanAni(Bytes file, bool keepBroken, std::optional<std::size_t> checkedFrame) {
  const AniFile ani = ReadAniFile(file);
  // What RequireClean said of a frame already, in the words CheckAniFile gives it.
  std::set<std::string> said;
  for (std::size_t i = 0; i < ani.frames.size(); ++i) {
    if (checkedFrame && i != *checkedFrame) continue;
    try {
      for (const CheckFinding& f : CheckIconFile(ani.frames[i]).findings)
        said.insert("frame " + std::to_string(i) + ": " +
                    (f.image >= 0 ? "image " + std::to_string(f.image) + ": " : "") + f.text);
    } catch (const std::exception&) {
      // A frame that does not read is CheckAniFile's to word.
    }
  }
  std::vector<std::string> broken;
  for (const CheckFinding& f : CheckAniFile(ani))
    if (f.severity == Severity::Error && !said.contains(f.text)) broken.push_back(f.text);
  if (broken.empty()) return;
  if (!keepBroken)
    throw GlyphError(
        FormatMessage(FormatMessage(msg::kBrokenImage, "The animated cursor"), broken.front()));
  for (const std::string& b : broken) Print(stderr, "%s: kept broken: %s\n", kProgram, b.c_str());
}

void NamingUnreadableImage(const std::string& name, const std::function<void()>& open) {
  try {
    open();
  } catch (const UnreadableImageError& e) {
    // The reader's words, as the window shows them, then the rule.
    throw GlyphError(FormatMessage(
        FormatMessage(msg::kUnreadableImage, name + ": image " + std::to_string(e.Image())),
        std::string(e.what()) + ": " + e.Found()));
  }
}

}  // namespace gw::cli
