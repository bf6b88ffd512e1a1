#pragma once

#include <cstdint>

namespace gw {

// The Windows calls the file runtime makes, behind one seam so that tests can make a
// create refuse, a write fall short or a replace fail on demand. Each takes what the Win32
// call takes (names in UTF-16), returns what it returns and leaves the reason for
// GetLastError(). Handles are HANDLEs and flags DWORDs; the types are spelled out so that
// this header needs no <windows.h>. The names differ from the calls', which <windows.h>
// makes macros of.
class FileApi {
 public:
  using Handle = void*;

  virtual ~FileApi() = default;
  // CreateFileW with no security attributes and no template.
  virtual Handle Create(const wchar_t* path, unsigned long access, unsigned long share,
                        unsigned long disposition, unsigned long flags);
  virtual bool Read(Handle file, void* buf, unsigned long count, unsigned long* done);
  virtual bool Write(Handle file, const void* buf, unsigned long count, unsigned long* done);
  // SetFilePointerEx from the start of the file.
  virtual bool Seek(Handle file, std::int64_t offset);
  // FlushFileBuffers.
  virtual bool Sync(Handle file);
  // CloseHandle.
  virtual bool Close(Handle file);
  // DeleteFileW.
  virtual bool Delete(const wchar_t* path);
  // MoveFileExW.
  virtual bool Move(const wchar_t* from, const wchar_t* to, unsigned long flags);
  // ReplaceFileW.
  virtual bool Replace(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup,
                       unsigned long flags);
  // GetFileAttributesW; INVALID_FILE_ATTRIBUTES when there is no such name.
  virtual unsigned long Attributes(const wchar_t* path);
  // GetFileInformationByHandle: the file's length and how many names it has.
  virtual bool Inspect(Handle file, std::uint64_t* size, unsigned long* links);
  // SetEndOfFile: the file ends at the current position.
  virtual bool Truncate(Handle file);
};

// The seam in force; the real system unless a test installs its own.
FileApi& Files();

// Installs api for the lifetime of the guard (tests only), then puts back the previous one.
class ScopedFileApi {
 public:
  explicit ScopedFileApi(FileApi& api);
  ~ScopedFileApi();
  ScopedFileApi(const ScopedFileApi&) = delete;
  ScopedFileApi& operator=(const ScopedFileApi&) = delete;

 private:
  FileApi* previous_;
};

}  // namespace gw
