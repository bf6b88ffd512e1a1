/*
 * Parses a command line into a list of image requests and writes them as an icon, cursor, .res or
 * .ani file, or reports on existing files. RunSetCommand parses, then decides whether the command
 * belongs here at all; RunInfo checks files, and RunSet either builds the entries itself or hands
 * over to RunContainer. Both writers load images, apply the edits, encode, and replace the target
 * last, so a failure before that step leaves the target as it was.
 */
#include "set_command.h"

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "console_output.h"
#include "container_command.h"
#include "core/icon_check.h"
#include "core/icon_layout.h"
#include "core/icon_set.h"
#include "core/status_texts.h"
#include "options.h"
#include "platform/errors.h"
#include "platform/file_replace.h"
#include "platform/icon_directory.h"
#include "platform/messages.h"
#include "platform/picture_file.h"
#include "platform/record_file.h"

namespace gw::cli {

namespace {

// One image the command asks for, with its own edits. An image number left unset is not the same
// as 0: both load the first image, but a given number makes WholeFileOf encode the file anew.
struct ImageSpec {
  std::string source;
  std::vector<Edit> edits;
  std::optional<std::size_t> image;
  std::optional<std::pair<int, int>> hotspot;
};

struct SetCommand {
  // Starts with one element, the SOURCE, so that options given before any --add have an image to
  // attach to. Its source stays empty until Parse has read the whole line.
  std::vector<ImageSpec> images{1};
  std::string target;
  bool set = false;
  bool setOption = false;  // any option only a set, a cursor or a whole icon has
  bool info = false;
  std::vector<std::string> infoFiles;
  bool helpOrVersion = false;
  ContainerOptions container;
};

// Reads the line in one pass. An image option belongs to the latest --add before it, or to SOURCE
// if there is none: in "a.bmp out.ico --pick 1,1 --add b.bmp --pick 2,2" the first pick goes to
// a.bmp and the second to b.bmp.
SetCommand Parse(int argc, char** argv) {
  SetCommand cmd;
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
    // A switch written with a value, such as "--set=1", is not matched here and goes on to the
    // later tests.
    if ((name == "--help" || name == "--version") && !args.HasValue()) {
      cmd.helpOrVersion = true;
    } else if (name == "--info" && !args.HasValue()) {
      cmd.info = true;
    } else if (name == "--set" && !args.HasValue()) {
      cmd.set = cmd.setOption = true;
    } else if (name == "--add") {
      const std::string_view source = args.TakeValue();
      cmd.setOption = true;
      // The push can move the vector's storage and leave current dangling, so current must not be
      // used after it in this pass. The next pass fetches it again.
      cmd.images.push_back({std::string(source), {}, {}, {}});
    } else if (name == "--image") {
      const std::string_view value = args.TakeValue();
      int n = 0;
      if (!ParseInt(value, n))
        throw UsageError{"--image needs an image number, not '" + std::string(value) + "'"};
      current.image = static_cast<std::size_t>(n);
      cmd.setOption = true;
    } else if (name == "--hotspot") {
      // ParseCell is borrowed for its X,Y syntax; the Toggle kind is dropped, as just the two
      // numbers are kept.
      const Edit e = ParseCell(EditKind::Toggle, name, args.TakeValue());
      current.hotspot = std::pair{e.x, e.y};
      cmd.setOption = true;
    } else if (IsEditOption(name)) {
      // Unlike the options around it, a pixel edit does not set setOption, so an edit alone does
      // not move a command off the one-image path.
      current.edits.push_back(ParseEdit(name, args.TakeValue()));
    } else if (TakeContainerOption(name, args, cmd.container)) {
      cmd.setOption = true;
    } else {
      throw UsageError{"unknown option '" + std::string(args.Word()) + "'"};
    }
  }
  if (cmd.info) {
    if (cmd.infoFiles.empty() && positional.empty()) throw UsageError{"--info needs a FILE"};
    // Paths read before --info go in front, which keeps command-line order: "a.ico --info b.ico"
    // reports on a.ico, then b.ico.
    cmd.infoFiles.insert(cmd.infoFiles.begin(), positional.begin(), positional.end());
    return cmd;
  }
  if (positional.size() < 2 && !cmd.helpOrVersion)
    throw UsageError{"SOURCE and ICON are both needed"};
  if (positional.size() == 2) {
    cmd.images.front().source = positional[0];
    cmd.target = positional[1];
  }
  return cmd;
}

}  // namespace

std::vector<std::uint8_t> ReadSource(const std::string& path) {
  try {
    // Just InOutError is reworded to name the path; other exceptions pass through unchanged.
    return ReadWholeFileBytes(path, ico::kMaxFileSize);
  } catch (const InOutError&) {
    throw GlyphError(FormatMessage(msg::kCannotOpenFile, path));
  }
}

namespace {

bool IsIconFile(const std::string& path) {
  const std::string ext = ExtensionOf(path);
  return ext == "ico" || ext == "cur";
}

// Whether a lone icon source opens whole on this path rather than as a one-image icon.
bool OpensWhole(const SetCommand& cmd) {
  const ImageSpec& only = cmd.images.front();
  // The tests on names and options come first, so the file is read only when they leave the answer
  // open.
  if (cmd.set || cmd.images.size() > 1 || !IsIconFile(only.source)) return false;
  if (cmd.setOption || ExtensionOf(only.source) == "cur" || ExtensionOf(cmd.target) == "cur")
    return true;
  // A file we cannot read is left to the one-image path, which words it as it always has.
  try {
    const std::vector<std::uint8_t> bytes = ReadSource(only.source);
    // Two or more images open whole; a file with a single image stays with the one-image
    // conversion.
    return ReadIconDirectory(bytes).entries.size() > 1;
  } catch (const GlyphError&) {
    return false;
  }
}

// Whether the command needs the set path whatever its source holds.
bool NeedsSetPath(const SetCommand& cmd) {
  return cmd.setOption || cmd.images.size() > 1 || ExtensionOf(cmd.target) == "cur" ||
         IsContainerSource(cmd.images.front().source) || IsContainerTarget(cmd.target);
}

std::string ImageName(const ImageSpec& spec) {
  return spec.source + (spec.image ? " image " + std::to_string(*spec.image) : "");
}

// Loads by extension. An icon gives up one of its images, the first by default; a PNG is kept as
// its own bytes; anything else is decoded and must be a bitmap with a colour table, in a size and
// depth that IsSetKind accepts.
SetEntry LoadEntry(const ImageSpec& spec) {
  const std::string ext = ExtensionOf(spec.source);
  if (spec.image && !IsIconFile(spec.source))
    throw UsageError{"--image applies to an icon or cursor, not '" + spec.source + "'"};
  if (IsIconFile(spec.source)) {
    const std::vector<std::uint8_t> bytes = ReadSource(spec.source);
    return TakeIconImage(bytes, spec.image.value_or(0));
  }
  if (ext == "png") {
    std::vector<std::uint8_t> bytes = ReadSource(spec.source);
    // The header is read before the bytes are moved into the entry, since its size and depth are
    // needed along with them.
    const ImageHeader h = CheckPng(bytes);
    if (PngLength(bytes) == 0)
      throw IconFileError(IconFileError::Kind::Truncated, msg::kStreamReadError);
    return SetEntry::Stored(std::move(bytes), h.width, h.height, h.bitCount, true);
  }
  Picture picture = LoadPictureFromFile(spec.source);
  if (!picture.IsBitmap() || !picture.HasColorTable() ||
      !IsSetKind(picture.Width(), picture.Height(), picture.BitDepth()))
    throw GlyphError(FormatMessage(
        msg::kSetNotAKind,
        KindText(picture.Width(), picture.Height(), static_cast<unsigned>(picture.BitDepth()))));
  return SetEntry::FromPicture(std::move(picture));
}

void ApplyEdits(const ImageSpec& spec, SetEntry& entry) {
  // The hotspot comes before the stored-image test, so it can be set on a PNG entry whose pixels
  // cannot be edited.
  if (spec.hotspot) {
    // Tested before the cast to 16 bits: 70000 would become 4464 there and could pass for a cell
    // inside.
    if (!entry.Inside(spec.hotspot->first, spec.hotspot->second))
      throw UsageError{"--hotspot " + std::to_string(spec.hotspot->first) + "," +
                       std::to_string(spec.hotspot->second) + " is outside the " +
                       std::to_string(entry.width) + "x" + std::to_string(entry.height) + " image"};
    entry.hotspotX = static_cast<std::uint16_t>(spec.hotspot->first);
    entry.hotspotY = static_cast<std::uint16_t>(spec.hotspot->second);
  }
  if (spec.edits.empty()) return;
  if (entry.IsStored()) throw GlyphError(FormatMessage(msg::kSetNotEditable, ImageName(spec)));
  const int tableSize = static_cast<int>(entry.picture.ColorTable().size());
  for (const Edit& e : spec.edits) CheckEditFits(e, tableSize, entry.width, entry.height);
  // Edits run in the order they were given, and a separate loop has already tested them, so a bad
  // last edit is refused before the first one marks a pixel.
  for (const Edit& e : spec.edits) {
    switch (e.kind) {
      case EditKind::Pick:
        entry.MarkMatching(e.x, e.y);
        break;
      case EditKind::Toggle:
        entry.Toggle(e.x, e.y);
        break;
      case EditKind::Color:
        ReportIfNothingMarked(e, entry.MarkColor(e.color));
        break;
      case EditKind::Index:
        ReportIfNothingMarked(e, entry.MarkIndex(e.x));
        break;
    }
  }
}

// Encodes first and warns afterwards: a table without pure black is reported on stderr but does
// not stop the file from being made. Image numbers in the warning count from 0.
std::vector<std::uint8_t> Encode(const std::vector<SetEntry>& entries, bool cursor) {
  std::vector<std::optional<BlackEntry>> blacks;
  std::vector<std::uint8_t> file = EncodeIconSet(entries, cursor, &blacks);
  for (std::size_t i = 0; i < blacks.size(); ++i)
    if (blacks[i] && !blacks[i]->IsPureBlack())
      Print(stderr,
            "%s: image %s: the colour table has no black%s; transparent pixels keep the "
            "entry nearest to black\n",
            kProgram, std::to_string(i).c_str(),
            entries[i].sourceIsIcon ? "" : " and no unused entry");
  return file;
}

// One source as a whole icon or cursor file: a given icon or cursor file opened whole with
// the edits on its editable image (kept as it is when nothing changes it), or a picture as
// a file of one image.
std::vector<std::uint8_t> WholeFileOf(const ImageSpec& spec, const std::vector<std::uint8_t>* given,
                                      bool cursor) {
  std::vector<SetEntry> entries;
  std::size_t edited = 0;
  // A chosen image number counts as an edit here, so the given file is encoded anew even when no
  // pixel or hotspot changes.
  const bool edits = !spec.edits.empty() || spec.hotspot || spec.image;
  if (given) {
    // The bytes are passed on untouched just when the kind matches too; an icon wanted as a cursor
    // has to be encoded again.
    if (!edits && ReadIconDirectory(*given).IsCursor() == cursor) return *given;
    OpenedSet opened = OpenIconSet(*given, spec.image, true);
    // An edited index at or past the end means no image could be opened for editing. That is an
    // error if there are edits to make; otherwise the entries are encoded as they are, and the
    // test before ApplyEdits keeps the index in range.
    if (opened.edited >= opened.entries.size() && (!spec.edits.empty() || spec.hotspot))
      throw GlyphError(msg::kStatusInvalid);
    entries = std::move(opened.entries);
    edited = opened.edited;
  } else {
    entries.push_back(LoadEntry(spec));
  }
  if (edited < entries.size()) ApplyEdits(spec, entries[edited]);
  return Encode(entries, cursor);
}

// A program, .res or .ani SOURCE, or an .ani TARGET.
int RunContainer(const SetCommand& cmd) {
  const ImageSpec& first = cmd.images.front();
  const bool aniTarget = IsAniPath(cmd.target);
  if (IsResPath(cmd.target) && IsIconFile(first.source)) {
    const std::vector<std::uint8_t> bytes = ReadSource(first.source);
    // The file's own kind is passed as the wanted one, so a cursor stays a cursor and an unedited
    // file keeps its bytes.
    const std::vector<std::uint8_t> file =
        WholeFileOf(first, &bytes, ReadIconDirectory(bytes).IsCursor());
    ReplaceFileWith(cmd.target, ResForTarget(file, cmd.container));
    return kExitWritten;
  }
  if (!IsContainerSource(first.source)) {
    // Each SOURCE and each --add is a frame, a cursor of its own.
    std::vector<std::vector<std::uint8_t>> frames;
    for (const ImageSpec& spec : cmd.images) {
      if (IsContainerSource(spec.source))
        throw UsageError{"a frame cannot come from '" + spec.source + "'"};
      // WholeFileOf gets a pointer to these bytes, so they are held here until it returns. A
      // picture passes null instead and is read by LoadEntry.
      const std::vector<std::uint8_t> bytes =
          IsIconFile(spec.source) ? ReadSource(spec.source) : std::vector<std::uint8_t>{};
      frames.push_back(WholeFileOf(spec, IsIconFile(spec.source) ? &bytes : nullptr, true));
    }
    ReplaceFileWith(cmd.target,
                    BuildAniFile(frames, cmd.container.rate.value_or(ani::kDefaultRate)));
    return kExitWritten;
  }
  if (cmd.images.size() > 1 || cmd.set)
    throw UsageError{"--add and --set do not apply to a SOURCE '" + first.source + "'"};
  const ContainerSource source(first.source, cmd.container, ExtensionOf(cmd.target) == "cur");
  const std::string ext = ExtensionOf(cmd.target);
  // A .cur target makes a cursor; an .ani or .res target follows the source; other targets make an
  // icon, even from a cursor source.
  const bool cursor = ext == "cur" || ((aniTarget || ext == "res") && source.IsCursor());
  std::vector<std::uint8_t> file = WholeFileOf(first, &source.Icon(), cursor);
  // From .ani to .ani, the new frame goes back through the source object and its repairs are
  // reported. Other sources become an .ani of one frame.
  if (aniTarget && source.IsAni()) {
    file = source.WithFrame(file);
    ReportRepairs(source.Repairs());
  } else if (aniTarget) {
    file = BuildAniFile(std::span(&file, 1));
  } else if (ext == "res") {
    file = ResForTarget(file, cmd.container);
  }
  ReplaceFileWith(cmd.target, file);
  return kExitWritten;
}

int RunSet(const SetCommand& cmd, bool opensWhole) {
  const std::string& source = cmd.images.front().source;
  // Options that do not fit the source or target are refused before anything is loaded here. For
  // example, --rate is refused when both are .ani.
  if (cmd.container.frame && !IsAniPath(source))
    throw UsageError{"--frame applies to an .ani SOURCE, not '" + source + "'"};
  if (cmd.container.rate && (!IsAniPath(cmd.target) || IsAniPath(source)))
    throw UsageError{"--rate applies to an .ani TARGET written from its frames"};
  if (cmd.container.group && !IsContainerSource(source) && !IsResPath(cmd.target))
    throw UsageError{"--group applies to a program or .res SOURCE or a .res TARGET"};
  // A lone icon or cursor goes into a .res whole, as it came when nothing edits it.
  const bool wholeIntoRes =
      IsResPath(cmd.target) && IsIconFile(source) && cmd.images.size() == 1 && !cmd.set;
  // Containers leave here because LoadEntry, which the code below relies on, loads plain images
  // and has no case for them.
  if (IsContainerSource(source) || IsAniPath(cmd.target) || wholeIntoRes) return RunContainer(cmd);
  std::vector<SetEntry> entries;
  std::vector<const ImageSpec*> specOf;  // the command's image each entry takes its edits from
  if (opensWhole) {
    const ImageSpec& only = cmd.images.front();
    const std::vector<std::uint8_t> bytes = ReadSource(only.source);
    // Most cursors are 1-bit: the converter edits any kind of the set table.
    OpenedSet opened = OpenIconSet(bytes, only.image, true);
    if (opened.edited >= opened.entries.size()) {
      Print(stderr, "%s: %s\n", kProgram, msg::kStatusInvalid);
      return kExitFailed;
    }
    entries = std::move(opened.entries);
    // specOf runs parallel to entries. With three images and the second one editable it becomes
    // null, only, null, so the other two are encoded without edits. The pointers lead into
    // cmd.images, which must not change while they are in use.
    specOf.assign(entries.size(), nullptr);
    specOf[opened.edited] = &only;
  } else {
    for (const ImageSpec& spec : cmd.images) {
      entries.push_back(LoadEntry(spec));
      specOf.push_back(&spec);
    }
  }
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (specOf[i]) ApplyEdits(*specOf[i], entries[i]);

  // A .res target does not say which kind it holds, so the first source's extension decides.
  const bool cursor = ExtensionOf(cmd.target) == "cur" ||
                      (IsResPath(cmd.target) && ExtensionOf(cmd.images.front().source) == "cur");
  std::vector<std::uint8_t> file = Encode(entries, cursor);
  if (IsResPath(cmd.target)) file = ResForTarget(file, cmd.container);
  ReplaceFileWith(cmd.target, file);
  return kExitWritten;
}

// A file that fails is reported on stdout like a finding and the loop goes on to the next. One
// file that is not clean is enough to make the exit code 1.
int RunInfo(const SetCommand& cmd) {
  bool clean = true;
  for (const std::string& path : cmd.infoFiles) {
    const char* name = path.c_str();
    try {
      const std::vector<std::uint8_t> bytes = ReadSource(path);
      // An empty result means the path is no container, and the bytes are then checked as an icon
      // or cursor.
      if (const std::optional<bool> containerClean = DescribeContainer(path, bytes)) {
        clean = clean && *containerClean;
        continue;
      }
      const CheckReport report = CheckIconFile(bytes);
      for (std::size_t i = 0; i < report.images.size(); ++i)
        Print(stdout, "%s: image %s: %s\n", name, std::to_string(i).c_str(),
              DescribeImage(report.images[i]).c_str());
      for (const CheckFinding& f : report.findings) {
        // A negative image number marks a finding about the file as a whole.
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

std::optional<int> RunSetCommand(int argc, char** argv) {
  SetCommand cmd;
  try {
    cmd = Parse(argc, argv);
  } catch (const UsageError&) {
    // A one-image command keeps its own parser's words for its mistakes.
    bool ours = false;
    // Parse threw before cmd was assigned, so the raw words are searched instead. Prefixes also
    // catch the "--add=FILE" form, and the search stops at "--" because what follows it is a path.
    for (int i = 1; i < argc; ++i) {
      const std::string_view a = argv[i];
      if (a == "--") break;
      ours = ours || a == "--info" || a == "--set" || a.starts_with("--add") ||
             a.starts_with("--image") || a.starts_with("--hotspot") || a.starts_with("--group") ||
             a.starts_with("--frame") || a.starts_with("--rate");
    }
    if (ours) throw;
    return std::nullopt;
  }
  if (cmd.helpOrVersion) return std::nullopt;
  // Decided once: for a lone icon source it reads the file's directory.
  const bool opensWhole = !cmd.info && OpensWhole(cmd);
  // Returning nothing here hands the command back to the caller before anything has been written.
  if (!cmd.info && !opensWhole && !NeedsSetPath(cmd)) return std::nullopt;
  try {
    return cmd.info ? RunInfo(cmd) : RunSet(cmd, opensWhole);
  } catch (const UsageError&) {
    throw;
  } catch (const std::exception& e) {
    Print(stderr, "%s: %s\n", kProgram, ErrorBoxText(e).c_str());
    return kExitFailed;
  }
}

}  // namespace gw::cli
