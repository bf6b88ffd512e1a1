#pragma once

#include <string>
#include <string_view>

#include "platform/tcolor.h"

namespace gw::cli {

inline constexpr char kProgram[] = "glyphwright-convert";
inline constexpr int kExitWritten = 0, kExitFailed = 1, kExitUsage = 2;

enum class EditKind { Pick, Toggle, Color, Index };
struct Edit {
  EditKind kind;
  int x = 0, y = 0;  // a cell; for Index, x is the table entry
  TColor color = 0;
  std::string text;  // as given, for messages
};

// A mistake in the command line: main prints the reason and the usage, and exits 2.
struct UsageError {
  std::string reason;
};

bool ParseInt(std::string_view s, int& out);
Edit ParseCell(EditKind kind, std::string_view option, std::string_view value);
Edit ParseColor(std::string_view value);
Edit ParseIndex(std::string_view value);

// Whether name is one of the options that edit an image (each takes a value).
bool IsEditOption(std::string_view name);
Edit ParseEdit(std::string_view name, std::string_view value);

}  // namespace gw::cli
