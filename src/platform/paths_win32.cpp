#include <filesystem>
#include <system_error>

#include "platform/file_api.h"
#include "platform/paths.h"
#include "platform/utf16_win32.h"
#include "platform/windows_api.h"

namespace gw {

std::string FileNamePart(const std::string& path) {
  // A drive ("C:flower.bmp") ends at its colon, and Windows takes either slash.
  const auto end = path.find_last_of("\\/:");
  return end == std::string::npos ? path : path.substr(end + 1);
}

bool FileExists(const std::string& path) {
  // A name that is not UTF-8 names no file.
  FileInfo info;
  return !path.empty() && Files().InspectName(kCurrentFolder, path, &info) &&
         info.kind != FileInfo::Kind::Folder;
}

void MakeFolderCurrent(const std::string& path) {
  const std::optional<std::wstring> wide = ToWide(path);
  if (!wide) return;
  const std::filesystem::path folder = std::filesystem::path(*wide).parent_path();
  if (folder.empty()) return;
  std::error_code ignored;
  std::filesystem::current_path(folder, ignored);
}

}  // namespace gw
