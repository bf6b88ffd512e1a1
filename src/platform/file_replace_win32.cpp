#include "platform/errors.h"
#include "platform/file_api_win32.h"
#include "platform/file_replace.h"
#include "platform/record_file.h"
#include "platform/utf16_win32.h"
#include "platform/windows_api.h"

namespace gw {

namespace {

// How many other side-file names are tried when the first is taken.
constexpr int kSideNameTries = 100;

// Removes the side file on the way out of a failure; the failure itself is what gets
// reported.
struct RemoveOnFailure {
  std::string path;
  bool armed = true;
  ~RemoveOnFailure() {
    if (armed && !path.empty()) {
      try {
        RecordFile::Erase(path);
      } catch (const InOutError&) {
      }
    }
  }
};

// The absolute form of a name. Wine's ReplaceFileW puts the old file aside in the folder
// that the name itself spells out, and a bare name spells none.
std::wstring FullPath(const std::wstring& path) {
  const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return full;
}

}  // namespace

void ReplaceFileWith(const std::string& path, std::span<const std::uint8_t> bytes) {
  // The bytes are written beside the target and moved over it only once complete, so a
  // failure leaves any file already there as it was and no partial file anywhere.
  const std::wstring target = FullPath(WidePath(path));
  const unsigned long attributes = Files().Attributes(target.c_str());
  const bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
  // ReplaceFileW would refuse a read-only file too, but only after the side file is made.
  if (replacing && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    throw InOutError(io::kFileAccessDenied);

  RemoveOnFailure removePartial;
  {
    // Closed before anything moves or deletes it: Windows neither replaces nor deletes a
    // file that is still open without delete sharing.
    RecordFile out;
    for (int n = 0; !out.IsOpen(); ++n) {
      const std::string name = path + ".new" + (n == 0 ? std::string() : std::to_string(n));
      if (RecordFile::CreateExclusive(name, 1, out))
        removePartial.path = name;
      else if (n == kSideNameTries)
        throw InOutError(io::kFileAccessDenied);
    }
    out.Write(bytes);
    // Only bytes that take an existing file's place must be on disk before the move, or a
    // crash in between could leave an empty file where the old one was.
    if (replacing) out.Sync();
    out.Close();
  }
  const std::wstring side = FullPath(WidePath(removePartial.path));
  // ReplaceFileW keeps the old file's attributes, security and creation time; a rename
  // would give the icon those of the side file. With no file there it has nothing to keep.
  const bool moved =
      replacing ? Files().Replace(target.c_str(), side.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS)
                : Files().Move(side.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!moved) throw InOutError::FromWin32(::GetLastError(), true);
  removePartial.armed = false;
}

}  // namespace gw
