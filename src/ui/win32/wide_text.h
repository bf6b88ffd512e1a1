#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/utf16_win32.h"

namespace gw::win32 {

// The program keeps its texts and file names in UTF-8; Windows takes and gives UTF-16.
// Every text the window passes is valid UTF-8 (its own, or one the system gave), so a
// conversion that fails can only be empty.
inline std::wstring Wide(std::string_view utf8) {
  return ToWide(utf8).value_or(std::wstring());
}
inline std::string Utf8(std::wstring_view wide) {
  return Utf8FromWide(wide);
}

// The arguments of a command line as Windows splits it (blanks separate, double quotes
// group and are dropped), in UTF-8; the program's name comes first.
std::vector<std::string> SplitCommandLine(const wchar_t* commandLine);

}  // namespace gw::win32
