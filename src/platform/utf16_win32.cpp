/*
 * Converts text between UTF-8 and UTF-16 in two passes: the first call measures the result, the
 * second fills a string of that size. Lengths are passed explicitly, so no terminating null is
 * counted or stored.
 */
#include "platform/utf16_win32.h"

#include <climits>
#include <utility>

#include "platform/errors.h"
#include "platform/windows_api.h"

namespace gw {

std::optional<std::wstring> ToWide(std::string_view utf8) {
  // The system call fails on a length of zero, which would make empty text look invalid.
  if (utf8.empty()) return std::wstring();
  if (utf8.size() > INT_MAX) return std::nullopt;
  const int length = static_cast<int>(utf8.size());
  const int wideLength =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  // MB_ERR_INVALID_CHARS makes malformed input fail here instead of being replaced; the two bytes
  // of "é" measure as 1.
  if (wideLength <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(),
                        wideLength);
  return wide;
}

std::wstring WidePath(std::string_view utf8) {
  std::optional<std::wstring> wide = ToWide(utf8);
  if (!wide) throw InOutError(io::kInvalidFilename);
  return *std::move(wide);
}

std::string Utf8FromWide(std::wstring_view wide) {
  // Text too long for an int length yields an empty string, just as empty text does.
  if (wide.empty() || wide.size() > INT_MAX) return {};
  const int length = static_cast<int>(wide.size());
  const int utf8Length =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (utf8Length <= 0) return {};
  std::string utf8(static_cast<std::size_t>(utf8Length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), utf8Length, nullptr, nullptr);
  return utf8;
}

std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(Utf8FromWide(argv[i]));
  return args;
}

}  // namespace gw
