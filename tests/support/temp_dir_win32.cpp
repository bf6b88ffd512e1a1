#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/utf16_win32.h"
#include "platform/windows_api.h"
#include "support/temp_dir.h"

namespace gw::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // Names go through UTF-16 both ways: a narrow std::filesystem name on Windows is in the
  // ANSI code page, not the UTF-8 the program works in.
  const fs::path base = fs::temp_directory_path();
  for (unsigned n = ::GetTickCount() ^ (::GetCurrentProcessId() << 16);; ++n) {
    const fs::path candidate = base / (L"glyphwright-test-" + std::to_wstring(n));
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = Utf8FromWide(candidate.native());
      break;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot make a folder");
  }
  previousCwd_ = Utf8FromWide(fs::current_path().native());
  fs::current_path(WidePath(path_));
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::current_path(WidePath(previousCwd_), ec);
  // Tests may leave read-only files behind, which Windows refuses to delete.
  const fs::path root = WidePath(path_);
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const DWORD attributes = ::GetFileAttributesW(it->path().c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      ::SetFileAttributesW(it->path().c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  fs::remove_all(root, ec);
}

std::string TempDir::Listing() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(WidePath(path_)))
    names.push_back(Utf8FromWide(e.path().filename().native()));
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

}  // namespace gw::test
