#include "command.h"

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "console_output.h"
#include "core/icon_check.h"
#include "core/icon_core.h"
#include "core/icon_view.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/picture_file.h"

namespace gw::cli {

namespace {

// The rule a source opens by: an icon or cursor converts whole, and edits or --image name
// the image that takes them; a picture must be of a kind the target can hold.
IconCore::OpenRule RuleFor(const Command& cmd, const ImageSpec& spec) {
  const std::string ext = ExtensionOf(spec.source);
  const bool icon = ext == "ico" || ext == "cur";
  if (spec.image && !icon)
    throw UsageError{"--image applies to an icon or cursor, not '" + spec.source + "'"};
  IconCore::OpenRule rule;
  rule.anySetKind = icon || cmd.set || cmd.images.size() > 1 || ExtensionOf(cmd.target) == "cur";
  rule.image = spec.image;
  // A picture is always the image edited; a PNG only when edits ask, and then refuses.
  rule.editing = (!icon && ext != "png") || !spec.edits.empty() || spec.image.has_value();
  rule.explain = true;
  return rule;
}

void ApplyEdits(IconCore& core, const ImageSpec& spec) {
  if (spec.edits.empty()) return;
  const Picture& source = core.Source();
  const int tableSize = static_cast<int>(source.ColorTable().size());
  for (const Edit& e : spec.edits) CheckEditFits(e, tableSize, source.Width(), source.Height());
  for (const Edit& e : spec.edits) {
    switch (e.kind) {
      case EditKind::Pick:
        if (!core.Mask().IsMarked(e.x, e.y)) core.MarkMatchingCells(e.x, e.y);
        break;
      case EditKind::Toggle:
        core.ToggleCell(e.x, e.y);
        break;
      case EditKind::Color:
        ReportIfNothingMarked(e, core.MarkCellsOfColor(e.color));
        break;
      case EditKind::Index:
        ReportIfNothingMarked(e, core.MarkCellsOfEntry(e.x));
        break;
    }
  }
}

void ApplyHotspot(IconCore& core, const ImageSpec& spec, std::size_t image) {
  if (!spec.hotspot) return;
  const DocumentImage& m = core.Document().images.at(image);
  const auto [x, y] = *spec.hotspot;
  if (x >= m.width || y >= m.height)
    throw UsageError{"--hotspot " + std::to_string(x) + "," + std::to_string(y) +
                     " is outside the " + std::to_string(m.width) + "x" + std::to_string(m.height) +
                     " image"};
  core.SetHotspot(image, x, y);
}

int RunConversion(const Command& cmd) {
  NullView view;
  IconCore core(view);
  core.StartEditing();
  const ImageSpec& first = cmd.images.front();
  core.OpenSource(first.source, RuleFor(cmd, first));
  if (core.Document().images.empty()) {
    Print(stderr, "%s: %s\n", kProgram, core.StatusText().c_str());
    return kExitFailed;
  }
  ApplyEdits(core, first);
  ApplyHotspot(core, first, core.EditedImage().value_or(0));
  for (std::size_t i = 1; i < cmd.images.size(); ++i) {
    const ImageSpec& spec = cmd.images[i];
    const std::size_t image = core.AddSource(spec.source, RuleFor(cmd, spec));
    ApplyEdits(core, spec);
    ApplyHotspot(core, spec, image);
  }
  for (const std::string& notice : core.Document().notices)
    Print(stderr, "%s: %s\n", kProgram, notice.c_str());

  // The temporary copy goes beside the icon, as the window's save dialog puts it, so the
  // working directory of a batch run need not be writable. Where the user may not add files
  // beside the icon (an icon of theirs that is then written in place), it goes into the
  // working directory instead.
  const std::string iconFolder = FolderPart(cmd.target);
  core.DoSaveIcon(cmd.target, MayCreateIn(iconFolder) ? iconFolder : std::string(), true);

  const IconDocument& document = core.Document();
  const EncodeReport& report = core.LastSaveReport();
  const bool one = document.images.size() == 1;
  for (std::size_t i = 0; i < report.blacks.size(); ++i) {
    const std::optional<BlackEntry>& black = report.blacks[i];
    if (!black || black->IsPureBlack()) continue;
    const bool fromIcon = document.images[i].CameFromFile();
    if (one)
      Print(stderr,
            fromIcon ? "%s: the icon's colour table has no black; transparent pixels keep the "
                       "entry nearest to black\n"
                     : "%s: the colour table has no black and no unused entry; transparent "
                       "pixels keep the entry nearest to black\n",
            kProgram);
    else
      Print(stderr,
            "%s: image %s: the colour table has no black%s; transparent pixels keep the "
            "entry nearest to black\n",
            kProgram, std::to_string(i).c_str(), fromIcon ? "" : " and no unused entry");
  }
  for (std::size_t i : report.relaidOut)
    Print(stderr,
          "%s: image %s: its AND mask rows were not padded to 4 bytes; written in the standard "
          "layout\n",
          kProgram, std::to_string(i).c_str());
  if (document.cursor && ExtensionOf(cmd.target) != "cur")
    Print(stderr, "%s: %s is written as an icon; the cursor's hotspots are dropped\n", kProgram,
          cmd.target.c_str());
  return kExitWritten;
}

int RunInfo(const Command& cmd) {
  bool clean = true;
  for (const std::string& path : cmd.infoFiles) {
    const char* name = path.c_str();
    try {
      const std::vector<std::uint8_t> bytes = ReadSourceFile(path);
      const CheckReport report = CheckIconFile(bytes);
      for (std::size_t i = 0; i < report.images.size(); ++i)
        Print(stdout, "%s: image %s: %s\n", name, std::to_string(i).c_str(),
              DescribeImage(report.images[i]).c_str());
      for (const CheckFinding& f : report.findings) {
        if (f.image >= 0)
          Print(stdout, "%s: image %d: %s\n", name, f.image, f.text.c_str());
        else
          Print(stdout, "%s: %s\n", name, f.text.c_str());
      }
      clean = clean && report.Clean();
    } catch (const std::exception& e) {
      Print(stdout, "%s: %s\n", name, ErrorBoxText(e).c_str());
      clean = false;
    }
  }
  return clean ? kExitWritten : kExitFailed;
}

}  // namespace

Command ParseCommand(int argc, char** argv) {
  Command cmd;
  std::vector<std::string> positional;
  ArgumentReader args(argc, argv);
  while (args.Next()) {
    const std::string_view name = args.Name();
    if (args.IsPath()) {
      if (cmd.info) {
        cmd.infoFiles.emplace_back(args.Word());
      } else if (cmd.images.size() == 1 && positional.size() < 2) {
        positional.emplace_back(args.Word());
      } else {
        throw UsageError{"unexpected argument '" + std::string(args.Word()) + "'"};
      }
      continue;
    }
    ImageSpec& current = cmd.images.back();
    if (name == "--help" && !args.HasValue()) {
      cmd.help = true;
    } else if (name == "--version" && !args.HasValue()) {
      cmd.version = true;
    } else if (name == "--info" && !args.HasValue()) {
      cmd.info = true;
    } else if (name == "--set" && !args.HasValue()) {
      cmd.set = true;
    } else if (name == "--add") {
      const std::string_view source = args.TakeValue();
      cmd.images.push_back({std::string(source), {}, {}, {}});
    } else if (name == "--image") {
      const std::string_view value = args.TakeValue();
      int n = 0;
      if (!ParseInt(value, n))
        throw UsageError{"--image needs an image number, not '" + std::string(value) + "'"};
      current.image = static_cast<std::size_t>(n);
    } else if (name == "--hotspot") {
      const Edit e = ParseCell(EditKind::Toggle, name, args.TakeValue());
      current.hotspot = std::pair{e.x, e.y};
    } else if (IsEditOption(name)) {
      current.edits.push_back(ParseEdit(name, args.TakeValue()));
    } else {
      throw UsageError{"unknown option '" + std::string(args.Word()) + "'"};
    }
  }
  if (cmd.help || cmd.version) return cmd;
  if (cmd.info) {
    if (cmd.infoFiles.empty() && positional.empty()) throw UsageError{"--info needs a FILE"};
    cmd.infoFiles.insert(cmd.infoFiles.begin(), positional.begin(), positional.end());
    return cmd;
  }
  if (positional.size() < 2) throw UsageError{"SOURCE and ICON are both needed"};
  cmd.images.front().source = positional[0];
  cmd.target = positional[1];
  return cmd;
}

int RunCommand(const Command& cmd) {
  try {
    return cmd.info ? RunInfo(cmd) : RunConversion(cmd);
  } catch (const UsageError&) {
    throw;
  } catch (const std::exception& e) {
    Print(stderr, "%s: %s\n", kProgram, ErrorBoxText(e).c_str());
    return kExitFailed;
  }
}

}  // namespace gw::cli
