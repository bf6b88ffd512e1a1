/*
 * Splits the command line into paths and options and turns option values into checked edits.
 * ArgumentReader steps through the words; ParseEdit then dispatches to a parser that checks the
 * value's form, and CheckEditFits checks the edit against the real picture once that is known. Bad
 * input is thrown as a UsageError.
 */
#include "options.h"

#include <cstdio>

#include "console_output.h"

namespace gw::cli {

bool ArgumentReader::Next() {
  for (;;) {
    if (++i_ >= argc_) return false;
    word_ = argv_[i_];
    // A lone "-" counts as a path, as does everything after "--".
    isPath_ = optionsEnded_ || word_.size() < 2 || word_[0] != '-';
    if (isPath_) return true;
    if (word_ == "--") {
      optionsEnded_ = true;
      continue;
    }
    name_ = word_;
    value_ = {};
    hasValue_ = false;
    // "--index=5" splits at the first "=" into name "--index" and value "5"; any later "=" stays
    // in the value.
    if (const auto eq = word_.find('='); eq != std::string_view::npos) {
      name_ = word_.substr(0, eq);
      value_ = word_.substr(eq + 1);
      hasValue_ = true;
    }
    return true;
  }
}

std::string_view ArgumentReader::TakeValue() {
  // An attached value wins even when empty, so "--group=" does not swallow the next word.
  if (hasValue_) return value_;
  if (i_ + 1 >= argc_) throw UsageError{std::string(name_) + " needs a value"};
  // Moves past the value, so Next will not return it as a path or option.
  return argv_[++i_];
}

bool ParseInt(std::string_view s, int& out) {
  // Nine digits reach at most 999999999, which fits an int, so the sum below cannot overflow. On
  // failure out is left alone.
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
  // "3,4,5" fails too: the second part is "4,5", and ParseInt refuses the comma.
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
  // Stops at the first bad digit, and the throw below comes before rgb is read. "FF8000" gives
  // 255, 128, 0.
  for (int i = 0; ok && i < 3; ++i) {
    const int hi = HexDigit(value[2 * i]), lo = HexDigit(value[2 * i + 1]);
    ok = hi >= 0 && lo >= 0;
    rgb[i] = hi * 16 + lo;
  }
  if (!ok) throw UsageError{"--color needs a colour RRGGBB, not '" + std::string(value) + "'"};
  e.color = RGB(static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
                static_cast<std::uint8_t>(rgb[2]));
  return e;
}

Edit ParseIndex(std::string_view value) {
  Edit e{EditKind::Index, 0, 0, 0, std::string(value)};
  // 255 is the limit for any table; CheckEditFits later refuses, say, entry 20 of a 16-entry
  // table.
  if (!ParseInt(value, e.x) || e.x > 255)
    throw UsageError{"--index needs a table entry 0 to 255, not '" + std::string(value) + "'"};
  return e;
}

void CheckEditFits(const Edit& e, int tableSize, int width, int height) {
  if (e.kind == EditKind::Index && e.x >= tableSize)
    throw UsageError{"--index " + e.text + " is not an entry of the picture's " +
                     std::to_string(tableSize) + "-entry table"};
  const bool inside = e.x >= 0 && e.y >= 0 && e.x < width && e.y < height;
  if ((e.kind == EditKind::Pick || e.kind == EditKind::Toggle) && !inside)
    throw UsageError{"cell " + e.text + " is outside the " + std::to_string(width) + "x" +
                     std::to_string(height) + " picture"};
}

void ReportIfNothingMarked(const Edit& e, int marked) {
  if (marked != 0) return;
  if (e.kind == EditKind::Color)
    Print(stderr, "%s: colour %s is not in the picture; nothing marked\n", kProgram,
          e.text.c_str());
  else if (e.kind == EditKind::Index)
    Print(stderr, "%s: no pixel uses table entry %s; nothing marked\n", kProgram, e.text.c_str());
}

bool IsEditOption(std::string_view name) {
  return name == "--pick" || name == "--toggle" || name == "--color" || name == "--index";
}

Edit ParseEdit(std::string_view name, std::string_view value) {
  if (name == "--color") return ParseColor(value);
  if (name == "--index") return ParseIndex(value);
  return ParseCell(name == "--pick" ? EditKind::Pick : EditKind::Toggle, name, value);
}

}  // namespace gw::cli
