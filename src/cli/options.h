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

// Reads a command line one word at a time: paths, the "--" that ends the options, and
// options written "--name value" or "--name=value".
class ArgumentReader {
 public:
  ArgumentReader(int argc, char** argv) : argc_(argc), argv_(argv) {}
  // Moves to the next word; false past the last one.
  bool Next();
  // The word is a path: anything after "--", "-" alone, or a word not starting with '-'.
  bool IsPath() const { return isPath_; }
  std::string_view Word() const { return word_; }
  // An option's name, without any "=value".
  std::string_view Name() const { return name_; }
  bool HasValue() const { return hasValue_; }
  // The option's value: after its '=', or else the next word, which it then uses up.
  std::string_view TakeValue();

 private:
  int argc_;
  char** argv_;
  int i_ = 0;
  bool optionsEnded_ = false, isPath_ = false, hasValue_ = false;
  std::string_view word_, name_, value_;
};

bool ParseInt(std::string_view s, int& out);
// The value of one hexadecimal digit, either case; -1 for any other character.
int HexDigit(char c);
Edit ParseCell(EditKind kind, std::string_view option, std::string_view value);
Edit ParseColor(std::string_view value);
Edit ParseIndex(std::string_view value);

// Refuses, as a usage error, an edit naming an entry that a table of tableSize lacks, or a
// cell outside a width x height picture: checked for every edit before any is made.
void CheckEditFits(const Edit& e, int tableSize, int width, int height);
// Says on stderr that a --color or --index found no pixel, when marked is 0.
void ReportIfNothingMarked(const Edit& e, int marked);

// Whether name is one of the options that edit an image (each takes a value).
bool IsEditOption(std::string_view name);
Edit ParseEdit(std::string_view name, std::string_view value);

}  // namespace gw::cli
