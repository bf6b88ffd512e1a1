#include "platform/file_api.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace gw {

int FileApi::Open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags | O_CLOEXEC, mode);
}
ssize_t FileApi::Read(int fd, void* buf, std::size_t count) {
  return ::read(fd, buf, count);
}
ssize_t FileApi::Write(int fd, const void* buf, std::size_t count) {
  return ::write(fd, buf, count);
}
off_t FileApi::Seek(int fd, off_t offset, int whence) {
  return ::lseek(fd, offset, whence);
}
int FileApi::Sync(int fd) {
  return ::fsync(fd);
}
int FileApi::Close(int fd) {
  return ::close(fd);
}
int FileApi::Unlink(const char* path) {
  return ::unlink(path);
}
int FileApi::Rename(const char* from, const char* to) {
  return std::rename(from, to);
}
int FileApi::Lstat(const char* path, struct stat* st) {
  return ::lstat(path, st);
}
int FileApi::Fstat(int fd, struct stat* st) {
  return ::fstat(fd, st);
}
ssize_t FileApi::ReadLink(const char* path, char* buf, std::size_t size) {
  return ::readlink(path, buf, size);
}
int FileApi::Fchmod(int fd, mode_t mode) {
  return ::fchmod(fd, mode);
}
int FileApi::Fchown(int fd, uid_t owner, gid_t group) {
  return ::fchown(fd, owner, group);
}
int FileApi::Ftruncate(int fd, off_t length) {
  return ::ftruncate(fd, length);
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
