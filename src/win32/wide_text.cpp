/*
 * Converts text between UTF-8 and UTF-16, and splits a command line into arguments that pass
 * through the same conversion. Each conversion asks the system twice: first for the length, then
 * to fill a string of exactly that length.
 */
#include "win32/wide_text.h"

#include <windows.h>

#include <shellapi.h>

namespace gw::win32 {

std::wstring Wide(std::string_view utf8) {
  // The system call treats a size of 0 as an error, so empty text returns here.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), length);
  return out;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

std::vector<std::string> SplitCommandLine(const wchar_t* commandLine) {
  std::vector<std::string> out;
  // An empty line would give the running program's path instead of no arguments.
  if (!commandLine || !*commandLine) return out;
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(commandLine, &count);
  if (!argv) return out;
  for (int i = 0; i < count; ++i) out.push_back(Utf8(argv[i]));
  // The array and its strings are one block, so one free suffices, after the last copy.
  LocalFree(argv);
  return out;
}

}  // namespace gw::win32
