#include "info_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/icon_container.h"
#include "platform/paths.h"

namespace gw::cli {

namespace {

// Paths are UTF-8 throughout the program; a filesystem path is made of them as such, never
// through the system's code page.
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string s = path.generic_u8string();
  return std::string(s.begin(), s.end());
}

bool IsCheckedKind(const std::string& path) {
  const std::string ext = ExtensionOf(path);
  return ext == "ico" || ext == "cur" || IsContainerSource(path);
}

}  // namespace

bool IsInfoFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(PathOf(path), error);
}

std::vector<std::string> InfoFilesUnder(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  std::filesystem::recursive_directory_iterator it(PathOf(folder),
                                                   std::filesystem::directory_options::none, error);
  std::string last = folder;
  for (const std::filesystem::recursive_directory_iterator end; !error && it != end;
       it.increment(error)) {
    last = Utf8Of(it->path());
    std::error_code kind;
    if (it->is_regular_file(kind) && IsCheckedKind(last)) files.push_back(last);
  }
  // A folder that cannot be read is listed itself, for --info to say it cannot open it.
  if (error) files.push_back(last);
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace gw::cli
