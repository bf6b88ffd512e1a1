#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace gw {

// The system calls the file runtime makes, behind one seam so that tests can make a
// create refuse, a write fall short or a close fail on demand. Each returns what the
// POSIX call returns and leaves the reason in errno.
class FileApi {
 public:
  virtual ~FileApi() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Read(int fd, void* buf, std::size_t count);
  virtual ssize_t Write(int fd, const void* buf, std::size_t count);
  virtual off_t Seek(int fd, off_t offset, int whence);
  virtual int Sync(int fd);
  virtual int Close(int fd);
  virtual int Unlink(const char* path);
  virtual int Rename(const char* from, const char* to);
  // What a save needs to learn about the file it replaces and to keep it as others see it.
  virtual int Lstat(const char* path, struct stat* st);
  virtual int Fstat(int fd, struct stat* st);
  virtual ssize_t ReadLink(const char* path, char* buf, std::size_t size);
  virtual int Fchmod(int fd, mode_t mode);
  virtual int Fchown(int fd, uid_t owner, gid_t group);
  virtual int Ftruncate(int fd, off_t length);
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
