#include "command.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "clean_output.h"
#include "console_output.h"
#include "core/icon_check.h"
#include "core/icon_core.h"
#include "core/icon_view.h"
#include "core/program_target.h"
#include "format/ani_file.h"
#include "format/icon_file.h"
#include "info_folder.h"
#include "info_report.h"
#include "platform/errors.h"
#include "platform/file_batch.h"
#include "platform/file_replace.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/placed_file.h"

namespace gw::cli {

namespace {

// The rule a source opens by: an icon or cursor converts whole, and edits or --image name
// the image that takes them; a picture must be of a kind the target can hold.
// kind is the source's, targetExt the extension of the command's target.
IconCore::OpenRule RuleFor(const Command& cmd, const ImageSpec& spec, SourceKind kind,
                           const std::string& targetExt) {
  const bool icon = IsIconFile(kind) || IsContainer(kind);
  if (spec.image && !icon)
    throw UsageError{"--image applies to an icon or cursor, not '" + spec.source + "'"};
  IconCore::OpenRule rule;
  rule.anySetKind = icon || cmd.set || cmd.images.size() > 1 || targetExt == "cur" ||
                    targetExt == "res" || targetExt == "ani";
  rule.image = spec.image;
  // A picture is always the image edited; a PNG only when edits ask, and then refuses.
  rule.editing =
      (!icon && kind != SourceKind::Png) || !spec.edits.empty() || spec.image.has_value();
  rule.kind = kind;
  return rule;
}

// An icon or cursor refused for the edits asked of it: the reason, as the converter words it.
// Whether the source was opened, or, for a picture of no kind the rule accepts, rejected.
bool Opened(const IconCore::OpenResult& result, const std::string& source) {
  using Outcome = IconCore::OpenResult::Outcome;
  if (result.outcome == Outcome::NoImageToEdit)
    throw GlyphError(FormatMessage(gw::msg::kSetNoImageToEdit, source));
  if (result.outcome == Outcome::NotEditable)
    throw GlyphError(FormatMessage(
        FormatMessage(gw::msg::kSetNotEditable, std::to_string(result.image)), result.why));
  return result.outcome != Outcome::Rejected;
}

// Runs open on source, naming the image of an icon or cursor that cannot be read at all.
// Any other source's failure keeps its words: its bytes read as no icon.
void Opening(const std::string& source, const std::function<void()>& open) {
  NamingUnreadableImage(source, open);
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
  const DocumentImage& m = core.Document().Images().at(image);
  const auto [x, y] = *spec.hotspot;
  if (x >= m.width || y >= m.height)
    throw UsageError{"--hotspot " + std::to_string(x) + "," + std::to_string(y) +
                     " is outside the " + std::to_string(m.width) + "x" + std::to_string(m.height) +
                     " image"};
  core.SetHotspot(image, x, y);
}

// Opens spec's source, with its edits and hotspot, as the document of core; false, with the
// status said, when the picture is rejected.
bool OpenSpec(IconCore& core, const Command& cmd, const ImageSpec& spec, SourceKind kind) {
  bool opened = false;
  Opening(spec.source, [&] {
    opened = Opened(core.OpenSource(spec.source, RuleFor(cmd, spec, kind, ExtensionOf(cmd.target))),
                    spec.source);
  });
  if (!opened) {
    Print(stderr, "%s: %s\n", kProgram, core.StatusText().c_str());
    return false;
  }
  ApplyEdits(core, spec);
  ApplyHotspot(core, spec, core.EditedImage().value_or(0));
  for (const std::string& notice : core.Document().Notices())
    Print(stderr, "%s: %s\n", kProgram, notice.c_str());
  return true;
}

// A save whose file is whole in place, but a step after the rename failed: it stands, and
// exits 0, but the user learns that it may not survive a power cut.
void WarnIfLate(const std::string& target, const std::string& late) {
  if (late.empty()) return;
  Print(stderr, "%s: warning: %s is in place, but a step after it failed: %s\n", kProgram,
        target.c_str(), late.c_str());
}

// kind is the first source's, ext the target's extension.
void CheckContainerOptions(const Command& cmd, SourceKind kind, const std::string& ext) {
  const std::string& source = cmd.images.front().source;
  const bool fromAni = kind == SourceKind::AnimatedCursor;
  if (cmd.container.group && fromAni)
    throw UsageError{"--group applies to a program or a .res, not '" + source + "'"};
  if (cmd.container.frame && !fromAni)
    throw UsageError{"--frame applies to an .ani SOURCE, not '" + source + "'"};
  if (cmd.container.rate && (ext != "ani" || fromAni))
    throw UsageError{"--rate applies to an .ani TARGET written from its frames"};
  if (cmd.container.group && !IsContainer(kind) && ext != "res")
    throw UsageError{"--group applies to a program or .res SOURCE or a .res TARGET"};
  if (cmd.container.language && ((!IsContainer(kind) || fromAni) && ext != "res"))
    throw UsageError{"--language applies to a program or .res SOURCE or a .res TARGET"};
  if (IsContainer(kind) && (cmd.images.size() > 1 || cmd.set))
    throw UsageError{"--add and --set do not apply to a SOURCE '" + source + "'"};
}

// An animated cursor written from its frames: the SOURCE and each --add, each a cursor of
// its own with its edits and hotspot.
int RunAniFrames(const Command& cmd) {
  std::vector<std::vector<std::uint8_t>> frames;
  for (const ImageSpec& spec : cmd.images) {
    const SourceKind kind = SourceKindOf(spec.source);
    if (IsContainer(kind)) throw UsageError{"a frame cannot come from '" + spec.source + "'"};
    NullView view;
    IconCore core(view, IconCore::Use::Converter);
    core.StartEditing();
    Command one = cmd;
    one.images = {spec};
    if (!OpenSpec(core, one, spec, kind)) return kExitFailed;
    ReportRepairs(core.RepairKeptImages(true));
    frames.push_back(EncodeIconDocument(core.Document(), true));
    RequireClean(frames.back(), core.Document(), cmd.keepBroken);
  }
  const PlacedFile target = PlaceFile(cmd.target, true);
  RefuseProgramTarget(target);
  const std::vector<std::uint8_t> file =
      BuildAniFile(frames, cmd.container.rate.value_or(ani::kDefaultRate));
  RequireCleanAni(file, cmd.keepBroken);
  WarnIfLate(cmd.target, ReplaceFileWith(target, file));
  return kExitWritten;
}

// A group taken out with --keep-broken whose images the reader cannot take in (a PNG or a
// DIB over 256 pixels a side, a header no reader knows): the icon or cursor file exactly as
// it was compiled in, each error said. Nothing when the group reads, so that what does is
// put right as ever; false when it does.
bool WroteAsCompiled(const Command& cmd, const ContainerSource& container, FileBatch* batch) {
  const ImageSpec& first = cmd.images.front();
  const std::string ext = ExtensionOf(cmd.target);
  if (!cmd.keepBroken || container.IsAni() || !first.edits.empty() || first.image ||
      first.hotspot || cmd.images.size() > 1)
    return false;
  // The kind it was compiled as: an icon group becomes no cursor file, nor a cursor an icon.
  if (!(ext == "res" || (ext == "cur") == container.IsCursor())) return false;
  const std::vector<std::uint8_t>& icon = container.Icon();
  if (ReadIconDocument(icon).Problems().empty()) return false;
  for (const CheckFinding& f : CheckIconFile(icon).findings) {
    if (f.severity != Severity::Error) continue;
    const std::string image = f.image >= 0 ? ": image " + std::to_string(f.image) : "";
    Print(stderr, "%s: kept broken: %s%s: %s\n", kProgram, first.source.c_str(), image.c_str(),
          f.text.c_str());
  }
  const std::vector<std::uint8_t> bytes = ext == "res" ? ResForTarget(icon, cmd.container) : icon;
  if (batch)
    batch->Add(cmd.target, bytes);
  else
    ReplaceFileWith(cmd.target, bytes);
  return true;
}

// given: the program the batch read once, its group taken, for a source that is one.
int RunConversion(const Command& cmd, FileBatch* batch = nullptr,
                  const ContainerSource* given = nullptr) {
  const ImageSpec& first = cmd.images.front();
  // Each path's kind decided once, here.
  const SourceKind kind = SourceKindOf(first.source);
  const std::string ext = ExtensionOf(cmd.target);
  CheckContainerOptions(cmd, kind, ext);
  if (ext == "ani" && !IsContainer(kind)) return RunAniFrames(cmd);
  NullView view;
  IconCore core(view, IconCore::Use::Converter);
  core.StartEditing();
  // A batch's sources are read through the folders it holds.
  HeldFolders* const folders = batch ? &batch->Folders() : nullptr;
  bool opened = false;
  // A program, a .res or an .ani stands for the one icon or cursor file it holds.
  std::optional<ContainerSource> read;
  const ContainerSource* container = given;
  if (IsContainer(kind)) {
    if (!container)
      container = &read.emplace(first.source, kind, cmd.container.group, cmd.container.frame,
                                ext == "cur", cmd.container.language, folders);
    if (WroteAsCompiled(cmd, *container, batch)) return kExitWritten;
    IconCore::OpenRule rule = RuleFor(cmd, first, kind, ext);
    rule.kind = container->Kind();
    NamingUnreadableImage(first.source, [&] {
      opened = Opened(core.OpenIconFile(first.source, container->Icon(), rule), first.source);
    });
  } else {
    IconCore::OpenRule rule = RuleFor(cmd, first, kind, ext);
    rule.folders = folders;
    Opening(first.source,
            [&] { opened = Opened(core.OpenSource(first.source, rule), first.source); });
  }
  if (!opened) {
    Print(stderr, "%s: %s\n", kProgram, core.StatusText().c_str());
    return kExitFailed;
  }
  ApplyEdits(core, first);
  ApplyHotspot(core, first, core.EditedImage().value_or(0));
  for (std::size_t i = 1; i < cmd.images.size(); ++i) {
    const ImageSpec& spec = cmd.images[i];
    std::size_t image = 0;
    const IconCore::OpenRule rule = RuleFor(cmd, spec, SourceKindOf(spec.source), ext);
    Opening(spec.source, [&] { image = core.AddSource(spec.source, rule); });
    ApplyEdits(core, spec);
    ApplyHotspot(core, spec, image);
  }
  for (const std::string& notice : core.Document().Notices())
    Print(stderr, "%s: %s\n", kProgram, notice.c_str());

  // The name decides, except that a resource file or an animated cursor holds what came:
  // an .ani frame keeps its own kind, so an untouched frame stays byte for byte.
  const bool containerTarget = ext == "res" || ext == "ani";
  const bool fromAni = container && container->IsAni();
  const bool cursor = ext == "cur" || (containerTarget && core.Document().IsCursor());
  ReportRepairs(core.RepairKeptImages(cursor));
  IconCore::EncodedSave save = core.EncodeSave(cmd.target, cursor, batch);
  // The finished icon or cursor file is checked before any container frames it, and a whole
  // animated cursor once more.
  RequireClean(save.file, core.Document(), cmd.keepBroken);
  if (ext == "ani" && fromAni) {
    save.file = container->WithFrame(save.file);
    RequireCleanAni(save.file, cmd.keepBroken, cmd.container.frame.value_or(0));
  } else if (ext == "ani") {
    save.file = BuildAniFile(std::span(&save.file, 1));
    RequireCleanAni(save.file, cmd.keepBroken);
  } else if (ext == "res") {
    save.file = ResForTarget(save.file, cmd.container);
  }
  core.PutSave(std::move(save), batch);
  WarnIfLate(cmd.target, core.LastSaveLateFailure());
  if (ext == "ani" && fromAni) ReportRepairs(container->Repairs());

  const IconDocument& document = core.Document();
  const EncodeReport& report = core.LastSaveReport();
  const bool one = document.Images().size() == 1;
  for (std::size_t i = 0; i < report.blacks.size(); ++i) {
    const std::optional<BlackEntry>& black = report.blacks[i];
    if (!black || black->IsPureBlack()) continue;
    const bool fromIcon = document.Images()[i].CameFromFile();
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
  if (document.IsCursor() && !cursor)
    Print(stderr, "%s: %s is written as an icon; the cursor's hotspots are dropped\n", kProgram,
          cmd.target.c_str());
  return kExitWritten;
}

// The name a source's icon has in the batch's folder: its own, less its extension.
std::string BatchTarget(const Command& cmd, const std::string& source) {
  std::string name = FileNamePart(source);
  const std::string ext = ExtensionOf(source);
  if (!ext.empty()) name.resize(name.size() - ext.size() - 1);
  return PathInFolder(cmd.outDir, name + (cmd.cursor ? ".cur" : ".ico"));
}

// The name a program's group has in the batch's folder: the program's, less its
// extension, then the group's number or name, and its language where the program holds the
// group in more than one; .ico or .cur as the group is. A character a file name cannot
// hold on either system is written '_'.
std::string GroupTarget(const Command& cmd, const std::string& source,
                        const std::vector<ContainerSource::Group>& groups, std::size_t index) {
  const ContainerSource::Group& g = groups[index];
  std::string name = FileNamePart(source);
  const std::string ext = ExtensionOf(source);
  if (!ext.empty()) name.resize(name.size() - ext.size() - 1);
  std::string group = g.name.Utf8();
  for (char& c : group)
    if (static_cast<unsigned char>(c) < 0x20 ||
        std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
      c = '_';
  name += "-" + group;
  const bool languages = std::any_of(groups.begin(), groups.end(), [&](const auto& other) {
    return other.cursor == g.cursor && other.name == g.name && other.language != g.language;
  });
  if (languages) {
    static constexpr char kHex[] = "0123456789abcdef";
    name += "-";
    for (int shift = 12; shift >= 0; shift -= 4) name.push_back(kHex[(g.language >> shift) & 0xF]);
  }
  return PathInFolder(cmd.outDir, name + (g.cursor ? ".cur" : ".ico"));
}

// Every source in one process, its icon made durable with the others' (FileBatch). A
// source that fails is named with its reason, and the rest go on.
int RunBatch(const Command& cmd) {
  const bool terminal = IsTerminal(stderr);
  const std::size_t total = cmd.sources.size();
  // The progress line, written over in place: one line however many files. Blanks wipe
  // what a longer line before it left.
  std::size_t shown = 0;
  auto progress = [&](const std::string& text) {
    if (!terminal) return;
    Print(stderr, "\r%s%s", text.c_str(),
          std::string(shown > text.size() ? shown - text.size() : 0, ' ').c_str());
    if (text.empty()) Print(stderr, "\r");
    shown = text.size();
  };
  std::vector<const std::string*> taken;  // by the batch's index
  std::size_t failed = 0;
  auto report = [&](const std::string& source, const std::exception& e) {
    progress("");
    Print(stderr, "%s: %s: %s.\n", kProgram, source.c_str(), MessageWithRule(e).c_str());
    ++failed;
  };
  FileBatch batch([&](std::size_t index, const GlyphError& e) { report(*taken[index], e); },
                  FileBatch::kRound,
                  [&](std::size_t index, const std::string& late) {
                    progress("");
                    WarnIfLate(BatchTarget(cmd, *taken[index]), late);
                  });
  // One command for every file, its source and target set in turn: a copy of the batch's
  // own would copy every source's name for each file.
  Command one = cmd;
  one.sources.clear();
  one.outDir.clear();
  std::size_t written = 0;
  for (std::size_t i = 0; i < total; ++i) {
    const std::string& source = cmd.sources[i];
    // Appended a piece at a time: GCC 12 warns falsely of overlapping copies in one chain.
    std::string line = std::to_string(i + 1);
    line.insert(0, 1, '[');
    line.append("/").append(std::to_string(total)).append("] ").append(source);
    progress(line);
    one.images.front().source = source;
    const auto convert = [&](const std::string& target, const ContainerSource* program) {
      one.target = target;
      try {
        if (RunConversion(one, &batch, program) == kExitWritten) {
          taken.push_back(&source);
          ++written;
        } else {
          ++failed;
        }
      } catch (const UsageError&) {
        throw;
      } catch (const std::exception& e) {
        report(source, e);
      }
    };
    // A program or a .res gives every group, each its own file, unless --group names one.
    if (!IsContainerSource(source) || IsAniPath(source) || cmd.container.group) {
      convert(BatchTarget(cmd, source), nullptr);
      continue;
    }
    std::optional<ContainerSource> program;
    try {
      program.emplace(source, SourceKindOf(source), std::nullopt, std::nullopt, false,
                      cmd.container.language, &batch.Folders());
    } catch (const std::exception& e) {
      report(source, e);
      continue;
    }
    const std::vector<ContainerSource::Group> groups = program->Groups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
      try {
        program->TakeGroup(g);
      } catch (const std::exception& e) {
        report(source, e);
        continue;
      }
      convert(GroupTarget(cmd, source, groups, g), &*program);
    }
  }
  const std::string late = batch.Finish();
  if (!late.empty()) {
    progress("");
    Print(stderr, "%s: warning: the icons in %s are in place, but a step after it failed: %s\n",
          kProgram, cmd.outDir.c_str(), late.c_str());
  }
  progress("");
  // As strings: the Windows C runtime's printf knows no %zu.
  if (terminal)
    Print(stderr, "%s: %s of %s written\n", kProgram, std::to_string(written).c_str(),
          std::to_string(written + failed).c_str());
  return failed == 0 ? kExitWritten : kExitFailed;
}

int RunInfo(const Command& cmd) {
  bool clean = true, folders = false;
  std::size_t checked = 0, passed = 0;
  std::vector<InspectedFile> files;
  const auto inspect = [&](const std::string& path) {
    InspectedFile info = InspectFile(path);
    const bool passes = info.Passes(cmd.strict);
    clean = clean && passes;
    ++checked;
    passed += passes ? 1 : 0;
    // The text goes out a file at a time, as each is read; the document once, whole.
    if (cmd.json)
      files.push_back(std::move(info));
    else
      PrintInspectedFile(info);
  };
  for (const std::string& path : cmd.infoFiles) {
    if (!IsInfoFolder(path)) {
      inspect(path);
      continue;
    }
    folders = true;
    for (const std::string& file : InfoFilesUnder(path)) inspect(file);
  }
  if (cmd.json) Print(stdout, "%s", InfoJson(files, cmd.strict).c_str());
  // As strings: the Windows C runtime's printf knows no %zu.
  if (folders && IsTerminal(stderr))
    Print(stderr, "%s: %s of %s %s\n", kProgram, std::to_string(passed).c_str(),
          std::to_string(checked).c_str(), checked == 1 ? "file passes" : "files pass");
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
      } else if (cmd.images.size() == 1) {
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
    } else if (name == "--strict" && !args.HasValue()) {
      cmd.strict = true;
    } else if (name == "--json" && !args.HasValue()) {
      cmd.json = true;
    } else if (name == "--keep-broken" && !args.HasValue()) {
      cmd.keepBroken = true;
    } else if (name == "--set" && !args.HasValue()) {
      cmd.set = true;
    } else if (name == "--out") {
      cmd.outDir = std::string(args.TakeValue());
      if (cmd.outDir.empty()) throw UsageError{"--out needs a folder"};
    } else if (name == "--cursor" && !args.HasValue()) {
      cmd.cursor = true;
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
    } else if (TakeContainerOption(name, args, cmd.container)) {
    } else {
      throw UsageError{"unknown option '" + std::string(args.Word()) + "'"};
    }
  }
  if (cmd.help || cmd.version) return cmd;
  if (cmd.strict && !cmd.info) throw UsageError{"--strict goes with --info"};
  if (cmd.json && !cmd.info) throw UsageError{"--json goes with --info"};
  if (cmd.keepBroken && cmd.info) throw UsageError{"--keep-broken goes with a conversion"};
  if (cmd.info) {
    if (cmd.infoFiles.empty() && positional.empty()) throw UsageError{"--info needs a FILE"};
    cmd.infoFiles.insert(cmd.infoFiles.begin(), positional.begin(), positional.end());
    return cmd;
  }
  if (!cmd.outDir.empty()) {
    if (cmd.images.size() > 1 || cmd.set || cmd.images.front().image || cmd.images.front().hotspot)
      throw UsageError{
          "--out converts each SOURCE on its own: no --add, --set, --image or --hotspot"};
    if (positional.empty()) throw UsageError{"--out needs a SOURCE"};
    cmd.sources = std::move(positional);
    return cmd;
  }
  if (cmd.cursor) throw UsageError{"--cursor goes with --out; name the target .cur"};
  if (positional.size() > 2) throw UsageError{"unexpected argument '" + positional[2] + "'"};
  if (positional.size() < 2) throw UsageError{"SOURCE and ICON are both needed"};
  cmd.images.front().source = positional[0];
  cmd.target = positional[1];
  return cmd;
}

int RunCommand(const Command& cmd) {
  try {
    if (cmd.info) return RunInfo(cmd);
    return cmd.outDir.empty() ? RunConversion(cmd) : RunBatch(cmd);
  } catch (const UsageError&) {
    throw;
  } catch (const std::exception& e) {
    // The window's words, and the rule the file breaks.
    Print(stderr, "%s: %s.\n", kProgram, MessageWithRule(e).c_str());
    return kExitFailed;
  }
}

}  // namespace gw::cli
