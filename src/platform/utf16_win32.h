#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

// The program keeps every text, file names included, in UTF-8; Windows takes and gives
// them in UTF-16. These convert at the edge, at every system call.

// Nothing when utf8 is not valid UTF-8.
std::optional<std::wstring> ToWide(std::string_view utf8);
// A name that is not valid UTF-8 cannot name a file: raises "Invalid filename".
std::wstring WidePath(std::string_view utf8);
// Text from the system; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);
// The arguments of wmain, in UTF-8.
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv);

}  // namespace gw
