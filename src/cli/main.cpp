// glyphwright-convert: the icon core without a window, for batch use and scripted checks.
// It loads a picture exactly as the window's "Open BMP" does, applies the edits in the
// order given, and saves the icon exactly as "Save ICO" does.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "console_output.h"
#include "core/icon_core.h"
#include "core/icon_view.h"
#include "glyphwright_version.h"
#include "platform/errors.h"
#include "platform/picture_file.h"

#ifdef _WIN32
#include "platform/utf16_win32.h"
#endif

namespace {

constexpr char kProgram[] = "glyphwright-convert";
constexpr int kExitWritten = 0, kExitFailed = 1, kExitUsage = 2;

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
    "  --help           show this text\n"
    "  --version        show the version\n"
    "Cells count from (0, 0) at the top left.\n"
    "Exit status: 0 icon written, 1 picture rejected or an error, 2 usage error.\n";

enum class EditKind { Pick, Toggle, Color };
struct Edit {
  EditKind kind;
  int x = 0, y = 0;
  gw::TColor color = 0;
  std::string text;  // as given, for messages
};

struct UsageError {
  std::string reason;
};

bool ParseInt(std::string_view s, int& out) {
  if (s.empty() || s.size() > 9) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

Edit ParseCell(EditKind kind, std::string_view option, std::string_view value) {
  const auto comma = value.find(',');
  Edit e{kind, 0, 0, 0, std::string(value)};
  if (comma == std::string_view::npos || !ParseInt(value.substr(0, comma), e.x) ||
      !ParseInt(value.substr(comma + 1), e.y))
    throw UsageError{std::string(option) + " needs a cell X,Y, not '" + std::string(value) + "'"};
  return e;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Edit ParseColor(std::string_view value) {
  Edit e{EditKind::Color, 0, 0, 0, std::string(value)};
  int rgb[3];
  bool ok = value.size() == 6;
  for (int i = 0; ok && i < 3; ++i) {
    const int hi = HexDigit(value[2 * i]), lo = HexDigit(value[2 * i + 1]);
    ok = hi >= 0 && lo >= 0;
    rgb[i] = hi * 16 + lo;
  }
  if (!ok) throw UsageError{"--color needs a colour RRGGBB, not '" + std::string(value) + "'"};
  e.color = gw::RGB(static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
                    static_cast<std::uint8_t>(rgb[2]));
  return e;
}

struct Command {
  std::vector<std::string> paths;
  std::vector<Edit> edits;
  bool help = false, version = false;
};

Command ParseArguments(int argc, char** argv) {
  Command cmd;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      cmd.paths.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string_view name = arg, value;
    bool hasValue = false;
    if (const auto eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    if (name == "--help" && !hasValue) {
      cmd.help = true;
    } else if (name == "--version" && !hasValue) {
      cmd.version = true;
    } else if (name == "--pick" || name == "--toggle" || name == "--color") {
      if (!hasValue) {
        if (i + 1 >= argc) throw UsageError{std::string(name) + " needs a value"};
        value = argv[++i];
      }
      if (name == "--color")
        cmd.edits.push_back(ParseColor(value));
      else
        cmd.edits.push_back(
            ParseCell(name == "--pick" ? EditKind::Pick : EditKind::Toggle, name, value));
    } else {
      throw UsageError{"unknown option '" + std::string(arg) + "'"};
    }
  }
  if (cmd.help || cmd.version) return cmd;
  if (cmd.paths.size() < 2) throw UsageError{"SOURCE and ICON are both needed"};
  if (cmd.paths.size() > 2) throw UsageError{"unexpected argument '" + cmd.paths[2] + "'"};
  return cmd;
}

int Usage(const std::string& reason) {
  gw::cli::Print(stderr, "%s: %s\n%s", kProgram, reason.c_str(), kUsage);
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
  for (const Edit& e : cmd.edits) {
    if (e.kind != EditKind::Color && !core.IsEditableCell(e.x, e.y))
      return Usage("cell " + e.text + " is outside the " + std::to_string(core.Source().Width()) +
                   "x" + std::to_string(core.Source().Height()) + " picture");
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
        if (core.MarkCellsOfColor(e.color) == 0)
          gw::cli::Print(stderr, "%s: colour %s is not in the picture; nothing marked\n", kProgram,
                         e.text.c_str());
        break;
    }
  }
  // The temporary copy goes beside the icon, as the window's save dialog puts it, so the
  // working directory of a batch run need not be writable. Where the user may not add files
  // beside the icon (an icon of theirs that is then written in place), it goes into the
  // working directory instead.
  const std::string iconFolder = gw::FolderPart(cmd.paths[1]);
  core.DoSaveIcon(cmd.paths[1], gw::MayCreateIn(iconFolder) ? iconFolder : std::string());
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
