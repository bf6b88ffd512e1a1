#include "clean_output.h"

#include <cstdio>
#include <string>
#include <vector>

#include "console_output.h"
#include "core/icon_check.h"
#include "core/icon_repair.h"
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

void NamingUnreadableImage(const std::string& name,
                           const std::function<std::vector<std::uint8_t>()>& bytes,
                           const std::function<void()>& open) {
  try {
    open();
  } catch (const IconFileError& e) {
    std::string named;
    try {
      const std::vector<std::uint8_t> file = bytes();
      const IconDocument document = ReadIconDocument(file);
      if (!document.problems.empty()) {
        const std::size_t image = document.problems.front().image;
        std::string rule = e.Rule().empty() ? std::string(e.what()) : e.Rule();
        for (const CheckFinding& f : CheckIconFile(file).findings)
          if (f.severity == Severity::Error && f.image == static_cast<int>(image)) {
            rule = f.text;
            break;
          }
        named = FormatMessage(
            FormatMessage(msg::kUnreadableImage, name + ": image " + std::to_string(image)), rule);
      }
    } catch (const std::exception&) {
      // A file that does not read as far as its images: the reader's own words stand.
    }
    if (named.empty()) throw;
    throw GlyphError(named);
  }
}

}  // namespace gw::cli
