/*
 * Formats printf-style text whole in memory, then sends it out with the line ends and encoding the
 * stream needs. On Windows, Print tries the console's UTF-16 call first and falls back to plain
 * bytes through the C stream. ConsoleOf makes that choice, and IsTerminal shares its answer.
 */
#include "console_output.h"

#include <algorithm>
#include <cstdarg>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "platform/utf16_win32.h"
#include "platform/windows_api.h"
#else
#include <unistd.h>
#endif

namespace gw::cli {
namespace {

std::string Format(const char* format, std::va_list args) {
  std::va_list copy;
  va_copy(copy, args);
  // This pass only measures, and on a copy, since a va_list cannot be walked twice. "abc" measures
  // 3 and takes a buffer of 4, the last for the NUL.
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return {};
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

#ifdef _WIN32
// The console's handle behind stream, or nothing when the stream goes to a file or a pipe.
HANDLE ConsoleOf(std::FILE* stream) {
  const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode))
    return nullptr;
  return handle;
}

bool WriteToConsole(HANDLE console, const std::string& text) {
  const std::optional<std::wstring> wide = ToWide(text);
  if (!wide) return false;
  std::size_t done = 0;
  while (done < wide->size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide->size() - done, 16384));
    if (!WriteConsoleW(console, wide->data() + done, chunk, &written, nullptr) || written == 0)
      return false;
    // Counts what the console took, which may be less than the chunk.
    done += written;
  }
  return true;
}
#endif

}  // namespace

std::string WithSystemLineEnds(std::string_view text) {
#ifdef _WIN32
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "\n" already behind a "\r" is left alone: "a\nb\r\n" becomes "a\r\nb\r\n".
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
#else
  return std::string(text);
#endif
}

void Print(std::FILE* stream, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string text = WithSystemLineEnds(Format(format, args));
  va_end(args);
#ifdef _WIN32
  if (const HANDLE console = ConsoleOf(stream)) {
    // Bytes still in the C stream's buffer must go out first, as the console call bypasses it and
    // would overtake them.
    std::fflush(stream);
    if (WriteToConsole(console, text)) return;
  }
#endif
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
  return ConsoleOf(stream) != nullptr;
#else
  return ::isatty(::fileno(stream)) == 1;
#endif
}

void SetUpStandardStreams() {
#ifdef _WIN32
  // Print makes the line ends itself; the C runtime's text mode would double the CR.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

}  // namespace gw::cli
