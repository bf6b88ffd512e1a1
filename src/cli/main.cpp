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

#include "command.h"
#include "console_output.h"
#include "core/icon_core.h"
#include "core/icon_view.h"
#include "glyphwright_version.h"
#include "options.h"
#include "platform/errors.h"
#include "platform/paths.h"

#ifdef _WIN32
#include "platform/utf16_win32.h"
#endif

namespace {

using gw::cli::kExitFailed;
using gw::cli::kExitUsage;
using gw::cli::kExitWritten;
using gw::cli::kProgram;

// The text --help prints. It is a plain literal, so the defaults, limits and exit statuses named
// in it do not follow the code: a change to one of them, or a new option, has to be entered here
// by hand. Its examples can be checked by arithmetic: language 0x0407 is 4 * 256 + 7 = 1031, and
// the default rate of 10 jiffies at 1/60 s makes a step of a sixth of a second.
constexpr char kUsage[] =
    "usage: glyphwright-convert SOURCE ICON [--pick X,Y] [--toggle X,Y] [--color RRGGBB] ...\n"
    "\n"
    "Converts a 32x32 16-colour or 48x48 256-colour BMP into a one-image icon that keeps\n"
    "the picture's own colour table and pixels, with a transparency mask built from the\n"
    "edits, applied in the order given; an icon or cursor converts whole, and the edits\n"
    "start from its image's own mask:\n"
    "  --pick X,Y       make every cell of the colour of cell (X, Y) transparent,\n"
    "                   as a colour pick in the window does (nothing if it is transparent)\n"
    "  --toggle X,Y     flip cell (X, Y) between opaque and transparent\n"
    "  --color RRGGBB   make every cell of exactly this colour (hexadecimal) transparent\n"
    "  --index N        make every cell that uses colour-table entry N transparent\n"
    "  --help           show this text\n"
    "  --version        show the version and the licence\n"
    "\n"
    "       glyphwright-convert SOURCE TARGET [EDITS] [--add SOURCE [EDITS]]... [--set]\n"
    "Writes an icon set, or a cursor when TARGET ends in .cur:\n"
    "  --add SOURCE     start another image of the same file; the edits after it apply to it\n"
    "  --set            write a set even of one image\n"
    "  --image N        after an icon or cursor SOURCE: take its image N, counting from 0\n"
    "  --hotspot X,Y    after a SOURCE: its cursor hotspot (default the cursor's own, or 0,0)\n"
    "A SOURCE of a set is a palette BMP of 16, 20, 24, 32, 40, 48, 64, 96, 128 or 256 pixels\n"
    "square at 1, 4 or 8 bits, a PNG of up to 256x256 (kept byte for byte) or an icon or\n"
    "cursor. An icon or cursor always converts whole: its first 32x32 16-colour or 48x48\n"
    "256-colour image, else its first of a kind above (or image N), takes the edits, and\n"
    "every other image, and that one too when no edit changes it, is kept byte for byte.\n"
    "A cursor written to a name not ending in .cur becomes an icon without its hotspots.\n"
    "What --info would call an error in a kept image is put right where its right form is\n"
    "known (a 32-bit image's AND mask from its alpha, a directory field, unpadded mask\n"
    "rows, bytes past its end), and said; any other refuses the write, unless:\n"
    "  --keep-broken    write such an image as it came, saying so\n"
    "\n"
    "       glyphwright-convert PROGRAM TARGET [--group NAME] [--language ID] [EDITS]\n"
    "Takes an icon or cursor group out of a program (.exe, .dll, .cpl, .ocx, .scr) or a .res\n"
    "exactly as it was compiled in, with the edits applied as for an icon SOURCE:\n"
    "  --group NAME     the group's number or name, as itself or as --info prints it\n"
    "                   (default the first icon group)\n"
    "  --language ID    only groups of this language, 0x0407 or 1031 (for a .res TARGET,\n"
    "                   the language written; default 0x0409)\n"
    "A TARGET ending in .res is written as a resource file of the icon or cursor, its group\n"
    "numbered 1 or named by --group, as windres writes one, to link into a program; a named\n"
    "group's images are numbered from its name, so two such files link into one program.\n"
    "\n"
    "       glyphwright-convert SOURCE TARGET.ani [EDITS] [--add SOURCE [EDITS]]... [--rate N]\n"
    "       glyphwright-convert IN.ani OUT [--frame N] [EDITS]\n"
    "Writes an animated cursor of one frame a SOURCE (a BMP, an icon or a cursor; --hotspot\n"
    "after it sets its hotspot), or takes frame N of one; an .ani OUT keeps every other\n"
    "frame and chunk:\n"
    "  --rate N         jiffies of 1/60 s a step (default 10)\n"
    "  --frame N        the frame to take or edit, counting from 0\n"
    "\n"
    "       glyphwright-convert --out DIR [--cursor] [EDITS] SOURCE...\n"
    "Converts every SOURCE with the same edits into DIR/<its name>.ico (.cur with\n"
    "--cursor), in one process; a source that fails is named with its reason, the rest go on.\n"
    "A program or .res gives every group, into DIR/<its name>-<group>.ico or .cur.\n"
    "\n"
    "       glyphwright-convert --info [--strict] [--json] FILE|FOLDER...\n"
    "Describes every image of icon and cursor files, every group of programs and .res\n"
    "files and every frame of animated cursors (each such file of a FOLDER and its folders,\n"
    "in name order), and each rule they break: \"error:\" when a tested reader trips on it,\n"
    "else \"note:\"; a file that cannot be read is named with the rule it breaks. Exit status\n"
    "0 when no file has an error, 1 when one has (with --strict, a note too):\n"
    "  --json           write it all as one JSON document on standard output, for scripts\n"
    "\n"
    "Cells count from (0, 0) at the top left.\n"
    "Exit status: 0 icon written, 1 picture rejected or an error, 2 usage error.\n";

// Prints the reason on stderr, which keeps standard output free for results such as the --json
// document, and hands back the usage status so that Main can return it directly.
int Usage(const std::string& reason) {
  // Two lines, not the whole usage: in a small console the error would scroll away.
  gw::cli::Print(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram,
                 reason.c_str(), kProgram);
  return kExitUsage;
}

// Shared by both entry points below. It expects argv in UTF-8 and returns the process's exit
// status.
int Main(int argc, char** argv) {
  // The try spans running as well as parsing, because some usage errors show only once a picture
  // is loaded: whether a cell or table entry exists depends on its size and table, which
  // CheckEditFits is given.
  try {
    const gw::cli::Command cmd = gw::cli::ParseCommand(argc, argv);
    // Help is looked at before version, so a command that sets both prints the help alone. Either
    // one returns before RunCommand, and no file is converted.
    if (cmd.help) {
      // The text goes in as an argument, not as the format, so a percent sign added to it later
      // would print as itself.
      gw::cli::Print(stdout, "%s", kUsage);
      return kExitWritten;
    }
    if (cmd.version) {
      // Each line shorter than a console of 80 columns, so that none wraps.
      gw::cli::Print(stdout,
                     "%s\nLicence: %s (%s)\nThere is no warranty, as far as the law allows.\n",
                     gw::version::kProductVersion, gw::version::kLicense, gw::version::kLicenseUrl);
      // Printing the version counts as success, with the same status as a written icon.
      return kExitWritten;
    }
    return gw::cli::RunCommand(cmd);
  } catch (const gw::cli::UsageError& e) {
    // Only the reason is shown; the exception's text already names the option or cell at fault, as
    // in "--rate needs a value".
    return Usage(e.reason);
  }
}

}  // namespace

#ifdef _WIN32
// Windows hands over the command line in UTF-16, so that any file name arrives whole; the
// program works in UTF-8 throughout.
int wmain(int argc, wchar_t** argv) {
  // Comes before the arguments are converted or parsed, so that everything printed later, a usage
  // error included, finds the streams set up.
  gw::cli::SetUpStandardStreams();
  // These strings own the bytes that Main's argv points to, so they must stay alive and unchanged
  // until Main returns.
  std::vector<std::string> args = gw::Utf8Arguments(argc, argv);
  std::vector<char*> pointers;
  // Pointers are taken only now that args is complete. Were they taken while it was still growing,
  // a reallocation would move the strings and leave them dangling, short strings above all, whose
  // characters often lie inside the object itself. The loop variable is a reference for the same
  // reason: a copy would be gone after each round.
  for (std::string& a : args) pointers.push_back(a.data());
  // Keeps the convention of a C argv, where argv[argc] is null. This entry is not counted in argc.
  pointers.push_back(nullptr);
  return Main(argc, pointers.data());
}
#else
int main(int argc, char** argv) {
  // The arguments go through as the system gives them, with no conversion on this side.
  return Main(argc, argv);
}
#endif
