/*
 * Splits names at '/' alone and leaves questions about files and folders to the system.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/paths.h"

namespace gw {

std::string FileNamePart(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  // stat follows links: a link to a file counts, a dangling one does not.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void MakeFolderCurrent(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) return;
  std::error_code ignored;
  // The error_code overload does not throw when the folder cannot be entered.
  std::filesystem::current_path(folder, ignored);
}

}  // namespace gw
