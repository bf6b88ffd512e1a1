#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace gw::cli {

// The converter's text, kept in UTF-8 with "\n" line ends, as this system's own tools
// write it. On Windows a line ends in CRLF, and a console is written in UTF-16 through the
// console's own call, so that every character shows whatever the console's code page;
// redirected output stays UTF-8. Elsewhere the bytes go out as they are.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void Print(std::FILE* stream, const char* format, ...);

// text with this system's line ends.
std::string WithSystemLineEnds(std::string_view text);

// Whether stream goes to a terminal (a console on Windows).
bool IsTerminal(std::FILE* stream);

// Sets the standard streams up for Print; call once at the start of main.
void SetUpStandardStreams();

}  // namespace gw::cli
