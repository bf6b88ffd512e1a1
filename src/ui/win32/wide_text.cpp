#include "ui/win32/wide_text.h"

#include "platform/windows_api.h"

#include <shellapi.h>

namespace gw::win32 {

std::vector<std::string> SplitCommandLine(const wchar_t* commandLine) {
  // An empty line would give the running program's path instead of no arguments.
  if (!commandLine || !*commandLine) return {};
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(commandLine, &count);
  if (!argv) return {};
  std::vector<std::string> arguments = Utf8Arguments(count, argv);
  LocalFree(argv);
  return arguments;
}

}  // namespace gw::win32
