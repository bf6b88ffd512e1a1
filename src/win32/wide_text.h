#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gw::win32 {

// The program keeps its texts and file names in UTF-8; Windows takes and gives UTF-16.
// These convert at every system call.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// The arguments of a command line as Windows splits it (blanks separate, double quotes
// group and are dropped), in UTF-8; the program's name comes first.
std::vector<std::string> SplitCommandLine(const wchar_t* commandLine);

}  // namespace gw::win32
