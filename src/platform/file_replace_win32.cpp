#include <algorithm>
#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/file_api_win32.h"
#include "platform/file_replace.h"
#include "platform/record_file.h"
#include "platform/utf16_win32.h"
#include "platform/windows_api.h"

namespace gw {

namespace {

// How many other side-file and set-aside names are tried when the first is taken.
constexpr int kSideNameTries = 100;
// WriteFile takes a DWORD count; larger spans go in pieces.
constexpr std::size_t kMaxWriteChunk = std::size_t{1} << 30;

[[noreturn]] void RaiseLastError(bool creating) {
  throw InOutError::FromWin32(::GetLastError(), creating);
}

// A handle closed on every way out; Close() is the checked close.
class OwnedHandle {
 public:
  explicit OwnedHandle(FileApi::Handle h = INVALID_HANDLE_VALUE) : h_(h) {}
  OwnedHandle(OwnedHandle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    std::swap(h_, other.h_);
    return *this;
  }
  ~OwnedHandle() {
    if (h_ != INVALID_HANDLE_VALUE) Files().Close(h_);  // unchecked: an error is on its way
  }
  FileApi::Handle Get() const { return h_; }
  void Close() {
    const FileApi::Handle h = std::exchange(h_, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE && !Files().Close(h)) RaiseLastError(false);
  }

  // Writes every byte from byte position at on; fewer stored raises "Disk full".
  void WriteAt(std::uint64_t at, std::span<const std::uint8_t> bytes) const {
    if (!Files().Seek(h_, static_cast<std::int64_t>(at))) RaiseLastError(false);
    std::size_t done = 0;
    while (done < bytes.size()) {
      unsigned long put = 0;
      const auto count = static_cast<unsigned long>(std::min(bytes.size() - done, kMaxWriteChunk));
      if (!Files().Write(h_, bytes.data() + done, count, &put)) RaiseLastError(true);
      if (put == 0) throw InOutError(io::kDiskFull);
      done += put;
    }
  }
  bool EndAt(std::uint64_t at) const {
    return Files().Seek(h_, static_cast<std::int64_t>(at)) && Files().Truncate(h_);
  }

 private:
  FileApi::Handle h_;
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

// The name that an open file ends at once links are followed, without the \\?\ that
// GetFinalPathNameByHandleW puts in front; the name it was opened by when there is none.
std::wstring FinalPath(FileApi::Handle file, const std::wstring& openedAs) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return openedAs;
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length + 1);
  }
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (path.starts_with(L"\\\\?\\")) return path.substr(4);
  return path;
}

// Writes the bytes over the old ones, so that the file itself stays: its other names,
// security and everything else. Not undoable: a crash in the middle leaves a mixed file.
void WriteInPlace(OwnedHandle& file, std::span<const std::uint8_t> bytes, std::uint64_t oldSize) {
  const std::size_t over = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), oldSize));
  // The growth is the one part that needs new room on the disk. Written first, a full disk
  // stops it before an old byte is touched, and the file is cut back to its old length.
  if (bytes.size() > over) {
    try {
      file.WriteAt(over, bytes.subspan(over));
    } catch (const InOutError&) {
      file.EndAt(oldSize);  // the write's failure is the one reported
      throw;
    }
  }
  file.WriteAt(0, bytes.first(over));
  if (!file.EndAt(bytes.size())) RaiseLastError(true);
  if (!Files().Sync(file.Get())) RaiseLastError(true);
  file.Close();
}

// A name beside target that nothing bears yet, for the old file while the new one takes
// its place.
std::wstring FreeNameBeside(const std::wstring& target) {
  for (int n = 0; n <= kSideNameTries; ++n) {
    std::wstring name = target + L".old" + (n == 0 ? std::wstring() : std::to_wstring(n));
    if (Files().Attributes(name.c_str()) == INVALID_FILE_ATTRIBUTES) return name;
  }
  throw InOutError(io::kFileAccessDenied);
}

// Puts the finished side file in the old file's place. ReplaceFileW keeps the old file's
// attributes, security and creation time, which a rename would lose. Told where to set the
// old file aside, it leaves both files under their own names on every failure but one, in
// which the old file is still under the set-aside name and is moved back.
void ReplaceWithSide(const std::wstring& target, const std::wstring& side) {
  const std::wstring aside = FreeNameBeside(target);
  if (!Files().Replace(target.c_str(), side.c_str(), aside.c_str(),
                       REPLACEFILE_IGNORE_MERGE_ERRORS)) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
      Files().Move(aside.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
    throw InOutError::FromWin32(err, true);
  }
  // The icon is in place; an old file that cannot be deleted now is only left over.
  Files().Delete(aside.c_str());
}

}  // namespace

void ReplaceFileWith(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::wstring target = FullPath(WidePath(path));
  const unsigned long attributes = Files().Attributes(target.c_str());
  const bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
  if (!replacing && ::GetLastError() != ERROR_FILE_NOT_FOUND) RaiseLastError(true);

  OwnedHandle existing;
  std::uint64_t oldSize = 0;
  if (replacing) {
    // A folder or a device is no file to replace, and a read-only file is refused before
    // anything is made.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY))
      throw InOutError(io::kFileAccessDenied);
    // Opened as a write into it would be, so that its security decides who may replace it,
    // and a program that holds it open without sharing refuses the save here.
    existing = OwnedHandle(Files().Create(target.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    if (existing.Get() == INVALID_HANDLE_VALUE) RaiseLastError(false);
    unsigned long links = 1;
    if (!Files().Inspect(existing.Get(), &oldSize, &links)) RaiseLastError(false);
    // Every other name of the file must keep showing the same file.
    if (links > 1) {
      WriteInPlace(existing, bytes, oldSize);
      return;
    }
    // A link is followed: the file it ends at is the one replaced, and the link stays.
    target = FinalPath(existing.Get(), target);
  }

  // Beside the target, then moved over it only once complete: a failure leaves any file
  // already there as it was and no partial file anywhere.
  // Declared first, so destroyed last: the side file is closed before it is erased, since
  // Windows erases no file that is still open without delete sharing.
  RemoveOnFailure removePartial;
  RecordFile out;
  const std::string targetUtf8 = Utf8FromWide(target);
  for (int n = 0; !out.IsOpen(); ++n) {
    const std::string name = targetUtf8 + ".new" + (n == 0 ? std::string() : std::to_string(n));
    try {
      if (RecordFile::CreateExclusive(name, 1, out)) removePartial.path = name;
    } catch (const InOutError& e) {
      // A folder the user may not add files to: the old file is written over instead.
      if (!replacing || e.ErrorCode != io::kFileAccessDenied) throw;
      WriteInPlace(existing, bytes, oldSize);
      return;
    }
    if (!out.IsOpen() && n == kSideNameTries) throw InOutError(io::kFileAccessDenied);
  }
  out.Write(bytes);
  if (replacing) {
    // Only bytes that take an existing file's place must be on disk before the move, or a
    // crash in between could leave an empty file where the old one was.
    out.Sync();
    existing.Close();
  }
  // Closed before it moves: Windows moves no file that is open without delete sharing.
  out.Close();
  const std::wstring side = WidePath(removePartial.path);
  if (replacing)
    ReplaceWithSide(target, side);
  else if (!Files().Move(side.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
    RaiseLastError(true);
  removePartial.armed = false;
}

}  // namespace gw
