#include "platform/file_api_win32.h"

#include "platform/windows_api.h"

namespace gw {

FileApi::Handle FileApi::Create(const wchar_t* path, unsigned long access, unsigned long share,
                                unsigned long disposition, unsigned long flags) {
  return ::CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}
bool FileApi::Read(Handle file, void* buf, unsigned long count, unsigned long* done) {
  return ::ReadFile(file, buf, count, done, nullptr) != 0;
}
bool FileApi::Write(Handle file, const void* buf, unsigned long count, unsigned long* done) {
  return ::WriteFile(file, buf, count, done, nullptr) != 0;
}
bool FileApi::Seek(Handle file, std::int64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = offset;
  return ::SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != 0;
}
bool FileApi::Sync(Handle file) {
  return ::FlushFileBuffers(file) != 0;
}
bool FileApi::Close(Handle file) {
  return ::CloseHandle(file) != 0;
}
bool FileApi::Delete(const wchar_t* path) {
  return ::DeleteFileW(path) != 0;
}
bool FileApi::Move(const wchar_t* from, const wchar_t* to, unsigned long flags) {
  return ::MoveFileExW(from, to, flags) != 0;
}
bool FileApi::Replace(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup,
                      unsigned long flags) {
  return ::ReplaceFileW(replaced, replacement, backup, flags, nullptr, nullptr) != 0;
}
unsigned long FileApi::Attributes(const wchar_t* path) {
  return ::GetFileAttributesW(path);
}
bool FileApi::Inspect(Handle file, std::uint64_t* size, unsigned long* links) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info)) return false;
  *size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  *links = info.nNumberOfLinks;
  return true;
}
bool FileApi::Truncate(Handle file) {
  return ::SetEndOfFile(file) != 0;
}

namespace {
FileApi gSystemFiles;
FileApi* gFiles = &gSystemFiles;
}  // namespace

FileApi& Files() {
  return *gFiles;
}

ScopedFileApi::ScopedFileApi(FileApi& api) : previous_(gFiles) {
  gFiles = &api;
}
ScopedFileApi::~ScopedFileApi() {
  gFiles = previous_;
}

}  // namespace gw
