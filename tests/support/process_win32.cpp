#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/utf16_win32.h"
#include "platform/windows_api.h"
#include "support/process.h"

namespace gw::test {
namespace {

// One argument as the C runtime's parser reads it back: quoted when it has blanks or
// quotes, a quote escaped with a backslash, and backslashes doubled only before a quote.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE && h != nullptr) ::CloseHandle(h);
  }
};

// A capture file the child inherits as one of its streams.
HANDLE Inheritable(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args) {
  // The streams go through files rather than pipes, so a chatty child can never block.
  // They live in the system's temporary folder, not the current one, which tests inspect.
  static int serial = 0;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  const std::wstring tag =
      std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++serial);
  const std::filesystem::path outName = base / (L"gw-out-" + tag),
                              errName = base / (L"gw-err-" + tag);

  ProcessResult result;
  bool started = false;
  {
    Handle in{Inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING)};
    Handle out{Inheritable(outName, GENERIC_WRITE, CREATE_ALWAYS)};
    Handle err{Inheritable(errName, GENERIC_WRITE, CREATE_ALWAYS)};
    if (in.h == INVALID_HANDLE_VALUE || out.h == INVALID_HANDLE_VALUE ||
        err.h == INVALID_HANDLE_VALUE)
      throw std::runtime_error("cannot make capture files");

    const std::wstring path = WidePath(program);
    std::wstring commandLine = Quoted(path);
    for (const std::string& a : args) commandLine += L" " + Quoted(WidePath(a));

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.h;
    startup.hStdOutput = out.h;
    startup.hStdError = err.h;
    PROCESS_INFORMATION child{};
    started = ::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               nullptr, &startup, &child) != 0;
    if (started) {
      ::CloseHandle(child.hThread);
      ::WaitForSingleObject(child.hProcess, INFINITE);
      DWORD code = 0;
      if (::GetExitCodeProcess(child.hProcess, &code)) result.status = static_cast<int>(code);
      ::CloseHandle(child.hProcess);
    }
  }
  result.out = Slurp(outName);
  result.err = Slurp(errName);
  std::error_code ignored;
  std::filesystem::remove(outName, ignored);
  std::filesystem::remove(errName, ignored);
  if (!started) throw std::runtime_error("cannot start " + program);
  return result;
}

}  // namespace gw::test
