#include <algorithm>
#include <optional>
#include <string>

#include "platform/file_api.h"
#include "platform/utf16_win32.h"
#include "platform/windows_api.h"

namespace gw {

namespace {

// ReadFile and WriteFile take a DWORD count; larger spans go in pieces.
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;

HANDLE HandleOf(FileHandle h) {
  return reinterpret_cast<HANDLE>(h);
}
FileHandle ValueOf(HANDLE h) {
  return reinterpret_cast<FileHandle>(h);
}

// The final path of an open file, without the \\?\ that GetFinalPathNameByHandleW puts in
// front.
std::optional<std::wstring> FinalPath(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return std::nullopt;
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

// name inside folder: a folder handle stands for the folder itself, wherever it is now,
// so that a name swapped in for it meanwhile is never used.
std::optional<std::wstring> PathIn(FileHandle folder, const std::string& name) {
  const std::optional<std::wstring> wide = ToWide(name);
  if (!wide) {
    ::SetLastError(ERROR_INVALID_NAME);
    return std::nullopt;
  }
  if (folder == kCurrentFolder) return wide;
  std::optional<std::wstring> base = FinalPath(HandleOf(folder));
  if (!base) return std::nullopt;
  if (!base->ends_with(L'\\')) *base += L'\\';
  return *base + *wide;
}

FileInfo::Kind KindOf(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FileInfo::Kind::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileInfo::Kind::Folder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return FileInfo::Kind::Other;
  return FileInfo::Kind::Regular;
}

bool Unsupported() {
  ::SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}

}  // namespace

FileHandle FileApi::Open(FileHandle folder, const std::string& name, OpenFor how) {
  const std::optional<std::wstring> path = PathIn(folder, name);
  if (!path) return kNoFile;
  DWORD access = GENERIC_READ, share = FILE_SHARE_READ | FILE_SHARE_DELETE,
        disposition = OPEN_EXISTING, flags = FILE_ATTRIBUTE_NORMAL;
  switch (how) {
    case OpenFor::Reading:
      // Other programs may read a file while we read it and may rename or delete it;
      // none may write to it meanwhile. A folder does not open without backup semantics.
      break;
    case OpenFor::Writing:
      access = GENERIC_READ | GENERIC_WRITE;
      share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
      break;
    case OpenFor::CreatingNew:
      // CREATE_NEW refuses any name that exists, and with FILE_FLAG_OPEN_REPARSE_POINT a
      // dangling link counts as existing. No delete sharing: while it is open no one else
      // can rename it or put something else under its name.
      access = GENERIC_READ | GENERIC_WRITE;
      share = FILE_SHARE_READ;
      disposition = CREATE_NEW;
      flags |= FILE_FLAG_OPEN_REPARSE_POINT;
      break;
    case OpenFor::CreatingTemporary:
      // Shared with no one, and gone once closed, whatever way the program ends.
      access = GENERIC_READ | GENERIC_WRITE | DELETE;
      share = 0;
      disposition = CREATE_NEW;
      flags = FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT;
      break;
    case OpenFor::Folder:
      // Without delete sharing the folder cannot be renamed or removed while it is held.
      access = FILE_READ_ATTRIBUTES;
      share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      flags = FILE_FLAG_BACKUP_SEMANTICS;
      break;
    case OpenFor::Link:
      Unsupported();
      return kNoFile;
  }
  const std::wstring open = path->empty() ? std::wstring(L".") : *path;
  const HANDLE h = ::CreateFileW(open.c_str(), access, share, nullptr, disposition, flags, nullptr);
  // Either code says the name is taken; callers look for one.
  if (h == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ALREADY_EXISTS)
    ::SetLastError(ERROR_FILE_EXISTS);
  return ValueOf(h);
}
std::int64_t FileApi::Read(FileHandle file, void* buf, std::size_t count) {
  DWORD got = 0;
  if (!::ReadFile(HandleOf(file), buf, static_cast<DWORD>(std::min(count, kMaxChunk)), &got,
                  nullptr))
    return -1;
  return got;
}
std::int64_t FileApi::Write(FileHandle file, const void* buf, std::size_t count) {
  DWORD put = 0;
  if (!::WriteFile(HandleOf(file), buf, static_cast<DWORD>(std::min(count, kMaxChunk)), &put,
                   nullptr))
    return -1;
  return put;
}
bool FileApi::Seek(FileHandle file, std::uint64_t at) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(at);
  return ::SetFilePointerEx(HandleOf(file), to, nullptr, FILE_BEGIN) != 0;
}
bool FileApi::Truncate(FileHandle file, std::uint64_t length) {
  return Seek(file, length) && ::SetEndOfFile(HandleOf(file)) != 0;
}
bool FileApi::Sync(FileHandle file) {
  return ::FlushFileBuffers(HandleOf(file)) != 0;
}
bool FileApi::SyncFileSystem(FileHandle) {
  return Unsupported();
}
bool FileApi::Close(FileHandle file) {
  return ::CloseHandle(HandleOf(file)) != 0;
}
bool FileApi::Inspect(FileHandle file, FileInfo* info) {
  // A device or a pipe has no file information to give: it is no regular file.
  if (::GetFileType(HandleOf(file)) != FILE_TYPE_DISK) {
    *info = FileInfo{};
    return true;
  }
  BY_HANDLE_FILE_INFORMATION by{};
  if (!::GetFileInformationByHandle(HandleOf(file), &by)) return false;
  info->kind = KindOf(by.dwFileAttributes);
  info->size = (std::uint64_t{by.nFileSizeHigh} << 32) | by.nFileSizeLow;
  info->links = by.nNumberOfLinks;
  info->device = by.dwVolumeSerialNumber;
  info->id = (std::uint64_t{by.nFileIndexHigh} << 32) | by.nFileIndexLow;
  info->attributes = by.dwFileAttributes;
  return true;
}
bool FileApi::InspectName(FileHandle folder, const std::string& name, FileInfo* info) {
  const std::optional<std::wstring> path = PathIn(folder, name);
  if (!path) return false;
  // Opened for its attributes alone, which no sharing mode refuses, so that it tells which
  // file it is; a link is not followed.
  const HANDLE h = ::CreateFileW(
      path->c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    const bool known = Inspect(ValueOf(h), info);
    ::CloseHandle(h);
    if (known) return true;
  }
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path->c_str(), GetFileExInfoStandard, &data)) return false;
  *info = FileInfo{};
  info->kind = KindOf(data.dwFileAttributes);
  info->size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  info->attributes = data.dwFileAttributes;
  return true;
}
bool FileApi::Remove(FileHandle folder, const std::string& name) {
  const std::optional<std::wstring> path = PathIn(folder, name);
  return path && ::DeleteFileW(path->c_str()) != 0;
}
bool FileApi::Rename(FileHandle folder, const std::string& from, const std::string& to,
                     bool replaceExisting) {
  const std::optional<std::wstring> a = PathIn(folder, from), b = PathIn(folder, to);
  if (!a || !b) return false;
  if (::MoveFileExW(a->c_str(), b->c_str(), replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0))
    return true;
  if (::GetLastError() == ERROR_ALREADY_EXISTS) ::SetLastError(ERROR_FILE_EXISTS);
  return false;
}

bool FileApi::ReadLink(FileHandle, const std::string&, std::string*) {
  return Unsupported();
}
FileHandle FileApi::CreateUnnamed(FileHandle) {
  Unsupported();
  return kNoFile;
}
bool FileApi::MayLinkUnnamed(FileHandle, FileHandle) {
  return Unsupported();
}
bool FileApi::LinkUnnamed(FileHandle, FileHandle, const std::string&) {
  return Unsupported();
}
bool FileApi::SetOwner(FileHandle, std::uint32_t, std::uint32_t) {
  return Unsupported();
}
bool FileApi::SetMode(FileHandle, std::uint32_t) {
  return Unsupported();
}
bool FileApi::ListAttributes(FileHandle, std::vector<std::string>* names) {
  names->clear();
  return true;  // the security and attributes go with ReplaceFileW
}
bool FileApi::GetAttribute(FileHandle, const std::string&, std::vector<std::uint8_t>*) {
  return Unsupported();
}
bool FileApi::SetAttribute(FileHandle, const std::string&, const std::vector<std::uint8_t>&) {
  return Unsupported();
}
std::uint32_t FileApi::User() {
  return 0;
}
bool FileApi::GroupHasOthers(std::uint32_t, std::uint32_t) {
  return false;
}

bool FileApi::Replace(const std::string& replaced, const std::string& replacement,
                      const std::string& backup) {
  const std::optional<std::wstring> a = ToWide(replaced), b = ToWide(replacement),
                                    c = ToWide(backup);
  if (!a || !b || !c) {
    ::SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return ::ReplaceFileW(a->c_str(), b->c_str(), c->c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                        nullptr, nullptr) != 0;
}
bool FileApi::Move(const std::string& from, const std::string& to, bool replaceExisting) {
  const std::optional<std::wstring> a = ToWide(from), b = ToWide(to);
  if (!a || !b) {
    ::SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return ::MoveFileExW(a->c_str(), b->c_str(), replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0) !=
         0;
}
bool FileApi::PathOf(FileHandle file, std::string* path) {
  const std::optional<std::wstring> wide = FinalPath(HandleOf(file));
  if (!wide) return false;
  *path = Utf8FromWide(*wide);
  return true;
}

namespace syserr {
const int kAccessDenied = ERROR_ACCESS_DENIED;
const int kExists = ERROR_FILE_EXISTS;
const int kInterrupted = -1;  // Windows' calls are not interrupted
const int kNotFound = ERROR_FILE_NOT_FOUND;
const int kDiskFull = ERROR_DISK_FULL;
const int kTooManyOpenFiles = ERROR_TOO_MANY_OPEN_FILES;
const int kDeviceError = ERROR_CRC;
const int kNotSupported = ERROR_NOT_SUPPORTED;
const int kInvalidName = ERROR_INVALID_NAME;
const int kNameTooLong = ERROR_FILENAME_EXCED_RANGE;
}  // namespace syserr

int LastSystemError() {
  return static_cast<int>(::GetLastError());
}
void SetLastSystemError(int code) {
  ::SetLastError(static_cast<DWORD>(code));
}

}  // namespace gw
