// glyphwright-convert: the icon core without a window, for batch use and scripted checks.
// It loads a picture exactly as the window's "Open BMP" does, applies the edits in the
// order given, and saves the icon exactly as "Save ICO" does.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console_output.h"
#include "core/icon_core.h"
#include "core/icon_view.h"
#include "glyphwright_version.h"
#include "options.h"
#include "platform/errors.h"
#include "platform/picture_file.h"
#include "set_command.h"

#ifdef _WIN32
#include "platform/utf16_win32.h"
#endif

namespace {

using gw::cli::kExitFailed;
using gw::cli::kExitUsage;
using gw::cli::kExitWritten;
using gw::cli::kProgram;

constexpr char kUsage[] =
    "usage: glyphwright-convert SOURCE ICON [--pick X,Y] [--toggle X,Y] [--color RRGGBB] ...\n"
    "\n"
    "Converts a 32x32 16-colour or 48x48 256-colour BMP, or an icon of either kind, into\n"
    "a one-image icon that keeps the picture's own colour table and pixels, with a\n"
    "transparency mask built from the edits, applied in the order given (on an icon they\n"
    "start from its own mask):\n"
    "  --pick X,Y       make every cell of the colour of cell (X, Y) transparent,\n"
    "                   as a colour pick in the window does (nothing if it is transparent)\n"
    "  --toggle X,Y     flip cell (X, Y) between opaque and transparent\n"
    "  --color RRGGBB   make every cell of exactly this colour (hexadecimal) transparent\n"
    "  --index N        make every cell that uses colour-table entry N transparent\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "\n"
    "       glyphwright-convert SOURCE TARGET [EDITS] [--add SOURCE [EDITS]]... [--set]\n"
    "Writes an icon set, or a cursor when TARGET ends in .cur:\n"
    "  --add SOURCE     start another image of the same file; the edits after it apply to it\n"
    "  --set            write a set even of one image\n"
    "  --image N        after an icon or cursor SOURCE: take its image N, counting from 0\n"
    "  --hotspot X,Y    after a SOURCE: its cursor hotspot (default the cursor's own, or 0,0)\n"
    "A SOURCE of a set is a palette BMP of 16, 24, 32, 48, 64, 128 or 256 pixels square at 1, 4\n"
    "or 8 bits, a PNG of up to 256x256 (kept byte for byte) or one image of an icon or cursor.\n"
    "An icon or cursor of several images converts whole: its first 32x32 16-colour or 48x48\n"
    "256-colour image, else its first of a kind above (or image N), takes the edits and\n"
    "every other image is kept as it is.\n"
    "\n"
    "       glyphwright-convert PROGRAM TARGET [--group NAME] [EDITS]\n"
    "Takes an icon or cursor group out of a program (.exe, .dll, .cpl, .ocx, .scr) or a .res\n"
    "exactly as it was compiled in, with the edits applied as for an icon SOURCE:\n"
    "  --group NAME     the group's number or name (default the first icon group)\n"
    "A TARGET ending in .res is written as a resource file of the icon or cursor, its group\n"
    "numbered 1 or named by --group, as windres writes one, to link into a program.\n"
    "\n"
    "       glyphwright-convert SOURCE TARGET.ani [EDITS] [--add SOURCE [EDITS]]... [--rate N]\n"
    "       glyphwright-convert IN.ani OUT [--frame N] [EDITS]\n"
    "Writes an animated cursor of one frame a SOURCE (a BMP, an icon or a cursor; --hotspot\n"
    "after it sets its hotspot), or takes frame N of one; an .ani OUT keeps every other\n"
    "frame and chunk:\n"
    "  --rate N         jiffies of 1/60 s a step (default 10)\n"
    "  --frame N        the frame to take or edit, counting from 0\n"
    "\n"
    "       glyphwright-convert --info FILE...\n"
    "Describes every image of icon and cursor files, every group of programs and .res\n"
    "files and every frame of animated cursors, and each rule a known reader trips on;\n"
    "exit status 0 when every file is clean, 1 when one breaks a rule.\n"
    "\n"
    "Cells count from (0, 0) at the top left.\n"
    "Exit status: 0 icon written, 1 picture rejected or an error, 2 usage error.\n";

using gw::cli::Edit;
using gw::cli::EditKind;
using gw::cli::UsageError;

struct Command {
  std::vector<std::string> paths;
  std::vector<Edit> edits;
  bool help = false, version = false;
};

Command ParseArguments(int argc, char** argv) {
  Command cmd;
  gw::cli::ArgumentReader args(argc, argv);
  while (args.Next()) {
    const std::string_view name = args.Name();
    if (args.IsPath()) {
      cmd.paths.emplace_back(args.Word());
    } else if (name == "--help" && !args.HasValue()) {
      cmd.help = true;
    } else if (name == "--version" && !args.HasValue()) {
      cmd.version = true;
    } else if (gw::cli::IsEditOption(name)) {
      cmd.edits.push_back(gw::cli::ParseEdit(name, args.TakeValue()));
    } else {
      throw UsageError{"unknown option '" + std::string(args.Word()) + "'"};
    }
  }
  if (cmd.help || cmd.version) return cmd;
  if (cmd.paths.size() < 2) throw UsageError{"SOURCE and ICON are both needed"};
  if (cmd.paths.size() > 2) throw UsageError{"unexpected argument '" + cmd.paths[2] + "'"};
  return cmd;
}

int Usage(const std::string& reason) {
  // Two lines, not the whole usage: in a small console the error would scroll away.
  gw::cli::Print(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram,
                 reason.c_str(), kProgram);
  return kExitUsage;
}

int Run(const Command& cmd) {
  gw::NullView view;
  gw::IconCore core(view);
  core.StartEditing();
  core.DoLoadBMP(cmd.paths[0]);
  if (!core.PictureValid()) {
    gw::cli::Print(stderr, "%s: %s\n", kProgram, core.StatusText().c_str());
    return kExitFailed;
  }
  const int tableSize = static_cast<int>(core.Source().ColorTable().size());
  try {
    for (const Edit& e : cmd.edits)
      gw::cli::CheckEditFits(e, tableSize, core.Source().Width(), core.Source().Height());
  } catch (const UsageError& e) {
    return Usage(e.reason);
  }
  for (const Edit& e : cmd.edits) {
    switch (e.kind) {
      case EditKind::Pick:
        if (!core.Mask().IsMarked(e.x, e.y)) core.MarkMatchingCells(e.x, e.y);
        break;
      case EditKind::Toggle:
        core.ToggleCell(e.x, e.y);
        break;
      case EditKind::Color:
        gw::cli::ReportIfNothingMarked(e, core.MarkCellsOfColor(e.color));
        break;
      case EditKind::Index:
        gw::cli::ReportIfNothingMarked(e, core.MarkCellsOfEntry(e.x));
        break;
    }
  }
  core.DoSaveIcon(cmd.paths[1]);
  if (const auto& black = core.LastSaveBlackEntry(); black && !black->IsPureBlack())
    gw::cli::Print(stderr,
                   core.SourceIsIcon()
                       ? "%s: the icon's colour table has no black; transparent pixels keep the "
                         "entry nearest to black\n"
                       : "%s: the colour table has no black and no unused entry; transparent "
                         "pixels keep the entry nearest to black\n",
                   kProgram);
  return kExitWritten;
}

int Main(int argc, char** argv) {
  try {
    if (const std::optional<int> status = gw::cli::RunSetCommand(argc, argv)) return *status;
  } catch (const UsageError& e) {
    return Usage(e.reason);
  }
  Command cmd;
  try {
    cmd = ParseArguments(argc, argv);
  } catch (const UsageError& e) {
    return Usage(e.reason);
  }
  if (cmd.help) {
    gw::cli::Print(stdout, "%s", kUsage);
    return kExitWritten;
  }
  if (cmd.version) {
    gw::cli::Print(stdout, "%s\n", gw::version::kProductVersion);
    return kExitWritten;
  }
  try {
    return Run(cmd);
  } catch (const std::exception& e) {
    gw::cli::Print(stderr, "%s: %s\n", kProgram, gw::ErrorBoxText(e).c_str());
    return kExitFailed;
  }
}

}  // namespace

#ifdef _WIN32
// Windows hands over the command line in UTF-16, so that any file name arrives whole; the
// program works in UTF-8 throughout.
int wmain(int argc, wchar_t** argv) {
  gw::cli::SetUpStandardStreams();
  std::vector<std::string> args = gw::Utf8Arguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  return Main(argc, pointers.data());
}
#else
int main(int argc, char** argv) {
  return Main(argc, argv);
}
#endif
