// Placing a Windows path: the system follows the links of the folder's path, and a link at
// the last name is followed to the file it ends at.
#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/placed_file.h"
#include "platform/utf16_win32.h"
#include "platform/windows_api.h"

namespace gw {

namespace {

[[noreturn]] void RaiseLastError(bool creating) {
  throw InOutError::FromSystem(LastSystemError(), creating);
}

// The absolute form of a name. Wine's ReplaceFileW puts the old file aside in the folder
// that the name itself spells out, and a bare name spells none.
std::string FullPath(const std::string& path) {
  const std::wstring wide = WidePath(path);
  const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return Utf8FromWide(full);
}

// Opens the folder of full and looks at the name in it.
void PlaceIn(PlacedFile& placed, const std::string& full, bool creating) {
  // Held without delete sharing until the end, so the folder cannot be renamed or removed
  // while the save works in it.
  placed.folder = RecordFile(Files().Open(kCurrentFolder, FolderPart(full), OpenFor::Folder));
  if (!placed.folder.IsOpen()) {
    // A folder that is missing makes the path a bad one, as when the file itself is opened.
    if (LastSystemError() == ERROR_FILE_NOT_FOUND) ::SetLastError(ERROR_PATH_NOT_FOUND);
    RaiseLastError(creating);
  }
  // A path that ends in a separator names the folder itself.
  std::string name = FileNamePart(full);
  placed.name = name.empty() ? std::string(1, '.') : std::move(name);
  placed.exists = Files().InspectName(placed.folder.Handle(), placed.name, &placed.info);
  if (!placed.exists && LastSystemError() != syserr::kNotFound) RaiseLastError(creating);
}

}  // namespace

PlacedFile PlaceFile(const std::string& path, bool creating) {
  // As CreateFileW takes an empty name.
  if (path.empty()) throw InOutError::FromSystem(ERROR_PATH_NOT_FOUND, creating);
  PlacedFile placed;
  placed.path = path;
  const std::string full = FullPath(path);
  // A device's name ("NUL", "COM1") is no file in any folder.
  if (full.starts_with("\\\\.\\")) throw InOutError(io::kFileAccessDenied);
  PlaceIn(placed, full, creating);
  if (!placed.exists || placed.info.kind != FileInfo::Kind::Link) return placed;
  // The file a link ends at, as the system finds it.
  const RecordFile linked(Files().Open(placed.folder.Handle(), placed.name, OpenFor::Reading));
  std::string final;
  if (!linked.IsOpen() || !Files().PathOf(linked.Handle(), &final)) RaiseLastError(creating);
  PlaceIn(placed, final, creating);
  return placed;
}

}  // namespace gw
