/*
 * Carries out the file seam with Linux system calls: a method turns its handle into a descriptor,
 * makes the call and gives back the result, with the reason for a failure left in errno. The
 * methods keep no state between calls, so a caller has to read LastSystemError() before another
 * call can overwrite it. Names are resolved from an open folder's descriptor, so a folder renamed
 * meanwhile is still the one used. The whole-path calls meant for Windows fail at once.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/file_api.h"

namespace gw {

namespace {

static_assert(kCurrentFolder == AT_FDCWD, "the current folder is the system's own");

// Work files of a save are their owner's alone until they are given other rights.
constexpr mode_t kPrivateMode = 0600;

// A descriptor is an int, so nothing is lost; kNoFile stays -1, which the system refuses with
// EBADF, and kCurrentFolder stays AT_FDCWD.
int Fd(FileHandle h) {
  return static_cast<int>(h);
}
// openat refuses an empty name with ENOENT, so Open passes "." to reach the folder behind the
// handle itself.
const char* NameOr(const std::string& name, const char* none) {
  return name.empty() ? none : name.c_str();
}

FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  info.kind = S_ISREG(st.st_mode)   ? FileInfo::Kind::Regular
              : S_ISDIR(st.st_mode) ? FileInfo::Kind::Folder
              : S_ISLNK(st.st_mode) ? FileInfo::Kind::Link
                                    : FileInfo::Kind::Other;
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.links = st.st_nlink;
  info.device = st.st_dev;
  info.id = st.st_ino;
  info.owner = st.st_uid;
  info.group = st.st_gid;
  // Drops the file type, which kind already holds: 0100644 becomes 0644, and a set-user-ID 0104755
  // becomes 04755.
  info.mode = st.st_mode & 07777;
  return info;
}

}  // namespace

FileHandle FileApi::Open(FileHandle folder, const std::string& name, OpenFor how) {
  const int at = Fd(folder);
  switch (how) {
    case OpenFor::Reading:
      // O_NONBLOCK: should a FIFO be swapped in after the caller looked, it opens at once
      // instead of waiting for a writer; it changes nothing for a regular file.
      return ::openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    case OpenFor::Writing: {
      constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
      const int fd = ::openat(at, name.c_str(), O_RDWR | kFlags);
      // Only a refusal of rights is worth a second try. A file with mode 0200 fails O_RDWR for its
      // owner but opens with O_WRONLY, and the handle then cannot be read from.
      if (fd >= 0 || errno != EACCES) return fd;
      return ::openat(at, name.c_str(), O_WRONLY | kFlags);
    }
    case OpenFor::CreatingNew:
    case OpenFor::CreatingTemporary:
      // O_EXCL also refuses a dangling link, so the write can never be steered elsewhere.
      return ::openat(at, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      kPrivateMode);
    case OpenFor::Folder:
      return ::openat(at, NameOr(name, "."), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  errno = EINVAL;
  return kNoFile;
}
std::int64_t FileApi::Read(FileHandle file, void* buf, std::size_t count) {
  // A short count or EINTR goes back as it is; repeating the call is left to the caller.
  return ::read(Fd(file), buf, count);
}
std::int64_t FileApi::Write(FileHandle file, const void* buf, std::size_t count) {
  return ::write(Fd(file), buf, count);
}
bool FileApi::Seek(FileHandle file, std::uint64_t at) {
  // lseek returns the new position, not 0, so any result from 0 up is success.
  return ::lseek(Fd(file), static_cast<off_t>(at), SEEK_SET) >= 0;
}
bool FileApi::Truncate(FileHandle file, std::uint64_t length) {
  // The position does not move, unlike in the Windows version, which seeks to length first. A
  // greater length extends the file with zeros.
  return ::ftruncate(Fd(file), static_cast<off_t>(length)) == 0;
}
bool FileApi::Sync(FileHandle file) {
  return ::fsync(Fd(file)) == 0;
}
bool FileApi::SyncFileSystem(FileHandle file) {
  return ::syncfs(Fd(file)) == 0;
}
bool FileApi::Close(FileHandle file) {
  // Linux frees the descriptor even when close reports an error, so a failed Close must not be
  // repeated: the number may already belong to another file.
  return ::close(Fd(file)) == 0;
}
bool FileApi::Inspect(FileHandle file, FileInfo* info) {
  struct stat st {};
  if (::fstat(Fd(file), &st) != 0) return false;
  *info = InfoOf(st);
  return true;
}
bool FileApi::InspectName(FileHandle folder, const std::string& name, FileInfo* info) {
  struct stat st {};
  if (::fstatat(Fd(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  *info = InfoOf(st);
  return true;
}
bool FileApi::Remove(FileHandle folder, const std::string& name) {
  return ::unlinkat(Fd(folder), name.c_str(), 0) == 0;
}
bool FileApi::Rename(FileHandle folder, const std::string& from, const std::string& to,
                     bool replaceExisting) {
  // RENAME_NOREPLACE makes the check and the move one step, so a name that appears in between
  // gives EEXIST and is not overwritten.
  return ::renameat2(Fd(folder), from.c_str(), Fd(folder), to.c_str(),
                     replaceExisting ? 0 : RENAME_NOREPLACE) == 0;
}

bool FileApi::ReadLink(FileHandle folder, const std::string& name, std::string* to) {
  // A link's length is not always its st_size (0 on some file systems): grow until it fits.
  std::string buf(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(Fd(folder), name.c_str(), buf.data(), buf.size());
    if (n < 0) return false;
    // A full buffer may hold a cut-off target, so only a shorter result counts. A target of
    // exactly 256 bytes fills the first buffer and is read again with 512.
    if (static_cast<std::size_t>(n) < buf.size()) {
      buf.resize(static_cast<std::size_t>(n));
      *to = std::move(buf);
      return true;
    }
    buf.resize(buf.size() * 2);
  }
}
FileHandle FileApi::CreateUnnamed(FileHandle folder) {
#ifdef O_TMPFILE
  // O_EXCL is left out on purpose: with O_TMPFILE it would forbid LinkUnnamed to name the file
  // later.
  const int fd = ::openat(Fd(folder), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kPrivateMode);
  // A kernel that does not know the flag sees only the O_DIRECTORY in it, and refuses to
  // open a folder for writing: it makes no such files.
  if (fd < 0 && errno == EISDIR) errno = EOPNOTSUPP;
  return fd;
#else
  (void)folder;
  errno = EOPNOTSUPP;
  return kNoFile;
#endif
}
bool FileApi::LinkUnnamed(FileHandle file, FileHandle folder, const std::string& name) {
  // Through /proc, as AT_EMPTY_PATH would need a privilege.
  const std::string self = "/proc/self/fd/" + std::to_string(Fd(file));
  // The /proc entry is itself a link, so it has to be followed to reach the file. linkat never
  // replaces a name; a taken one gives EEXIST.
  return ::linkat(AT_FDCWD, self.c_str(), Fd(folder), name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}
bool FileApi::SetOwner(FileHandle file, std::uint32_t owner, std::uint32_t group) {
  // Changing the owner can clear the set-id bits, so SetMode belongs after this call.
  return ::fchown(Fd(file), owner, group) == 0;
}
bool FileApi::SetMode(FileHandle file, std::uint32_t mode) {
  return ::fchmod(Fd(file), mode) == 0;
}
bool FileApi::ListAttributes(FileHandle file, std::vector<std::string>* names) {
  names->clear();
  for (;;) {
    const ssize_t size = ::flistxattr(Fd(file), nullptr, 0);
    if (size < 0) return errno == ENOTSUP;  // a file system without them: there are none
    std::string buf(static_cast<std::size_t>(size), '\0');
    const ssize_t n = ::flistxattr(Fd(file), buf.data(), buf.size());
    if (n < 0 && errno == ERANGE) continue;  // grew meanwhile
    if (n < 0) return false;
    // The names lie end to end, each closed by a null: "user.a" and "user.b" take 14 bytes, and at
    // goes 0, 7, 14.
    for (std::size_t at = 0; at < static_cast<std::size_t>(n);) {
      const std::string one(buf.c_str() + at);
      at += one.size() + 1;
      if (!one.empty()) names->push_back(one);
    }
    return true;
  }
}
bool FileApi::GetAttribute(FileHandle file, const std::string& name,
                           std::vector<std::uint8_t>* value) {
  for (;;) {
    const ssize_t size = ::fgetxattr(Fd(file), name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value->resize(static_cast<std::size_t>(size));
    const ssize_t n = ::fgetxattr(Fd(file), name.c_str(), value->data(), value->size());
    if (n < 0 && errno == ERANGE) continue;
    if (n < 0) return false;
    // The value may have shrunk between the two calls: if 20 bytes were announced and 12 read, the
    // last 8 are cut off.
    value->resize(static_cast<std::size_t>(n));
    return true;
  }
}
bool FileApi::SetAttribute(FileHandle file, const std::string& name,
                           const std::vector<std::uint8_t>& value) {
  // Flags of 0 create the attribute or replace its value, whichever applies.
  return ::fsetxattr(Fd(file), name.c_str(), value.data(), value.size(), 0) == 0;
}
std::uint32_t FileApi::User() {
  return ::geteuid();
}

bool FileApi::Replace(const std::string&, const std::string&, const std::string&) {
  errno = ENOTSUP;
  return false;
}
bool FileApi::Move(const std::string&, const std::string&, bool) {
  errno = ENOTSUP;
  return false;
}
bool FileApi::PathOf(FileHandle, std::string*) {
  errno = ENOTSUP;
  return false;
}

namespace syserr {
const int kAccessDenied = EACCES;
const int kExists = EEXIST;
const int kInterrupted = EINTR;
const int kNotFound = ENOENT;
const int kDiskFull = ENOSPC;
const int kTooManyOpenFiles = EMFILE;
const int kDeviceError = EIO;
// The same number as ENOTSUP on Linux, so this also matches what Replace, Move and PathOf leave.
const int kNotSupported = EOPNOTSUPP;
// ENOTDIR becomes kInvalidFilename whether or not a file is being created; ENOENT does so only
// when creating.
const int kInvalidName = ENOTDIR;
const int kNameTooLong = ENAMETOOLONG;
}  // namespace syserr

int LastSystemError() {
  return errno;
}
void SetLastSystemError(int code) {
  errno = code;
}

}  // namespace gw
