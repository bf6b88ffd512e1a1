#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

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

// Where a descriptor is named as a path; missing where /proc is not mounted (a container, a
// mount namespace of its own).
std::string SelfFd(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}
bool HaveSelfFd() {
  return ::faccessat(AT_FDCWD, "/proc/self/fd", F_OK, 0) == 0;
}

// Whether the descriptor itself may be linked (AT_EMPTY_PATH): a right the kernel gives with
// CAP_DAC_READ_SEARCH, and newer kernels to the file's opener. Asked of a name that always
// exists, so that nothing is made: the kernel judges the right before it looks at the new
// name, and then refuses "." as taken.
bool MayLinkDescriptor(int fd, int folder) {
  return ::linkat(fd, "", folder, ".", AT_EMPTY_PATH) != 0 && errno == EEXIST;
}

// The fields of each line of a colon-separated system list (/etc/passwd, /etc/group).
std::vector<std::vector<std::string>> ListLines(const char* path) {
  std::vector<std::vector<std::string>> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (std::size_t end; (end = line.find(':', at)) != std::string::npos; at = end + 1)
      fields.push_back(line.substr(at, end - at));
    fields.push_back(line.substr(at));
    lines.push_back(std::move(fields));
  }
  return lines;
}

bool ParseId(const std::string& text, std::uint32_t& id) {
  if (text.empty() || text.size() > 10) return false;
  std::uint64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  id = static_cast<std::uint32_t>(n);
  return n <= UINT32_MAX;
}

// Whether the system's lists give group a member besides user and root: named in the group's
// own entry, or a user whose own group it is. Read from the files themselves, not through the
// name service: the converter is linked statically, where that cannot be had. A group they
// do not list may still be held (a directory service, a process that set it itself), so it
// is taken to have others.
bool ListsOthers(std::uint32_t group, std::uint32_t user) {
  const auto users = ListLines("/etc/passwd");
  const auto other = [&](std::uint32_t uid) { return uid != user && uid != 0; };
  bool listed = false;
  for (const auto& g : ListLines("/etc/group")) {
    std::uint32_t gid = 0;
    if (g.size() < 4 || !ParseId(g[2], gid) || gid != group) continue;
    listed = true;
    for (std::size_t at = 0; at <= g[3].size();) {
      const std::size_t end = std::min(g[3].find(',', at), g[3].size());
      const std::string member = g[3].substr(at, end - at);
      at = end + 1;
      if (member.empty()) continue;
      bool known = false;
      for (const auto& u : users) {
        std::uint32_t uid = 0;
        if (u.size() < 4 || u[0] != member || !ParseId(u[2], uid)) continue;
        known = true;
        if (other(uid)) return true;
      }
      if (!known) return true;
    }
  }
  if (!listed) return true;
  for (const auto& u : users) {
    std::uint32_t uid = 0, gid = 0;
    if (u.size() >= 4 && ParseId(u[2], uid) && ParseId(u[3], gid) && gid == group && other(uid))
      return true;
  }
  return false;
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
    case OpenFor::Link:
      return ::openat(at, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  }
  errno = EINVAL;
  return kNoFile;
}
std::int64_t FileApi::Read(FileHandle file, void* buf, std::size_t count) {
  return ::read(Fd(file), buf, count);
}
std::int64_t FileApi::Write(FileHandle file, const void* buf, std::size_t count) {
  return ::write(Fd(file), buf, count);
}
bool FileApi::Seek(FileHandle file, std::uint64_t at) {
  return ::lseek(Fd(file), static_cast<off_t>(at), SEEK_SET) >= 0;
}
bool FileApi::Truncate(FileHandle file, std::uint64_t length) {
  return ::ftruncate(Fd(file), static_cast<off_t>(length)) == 0;
}
bool FileApi::Sync(FileHandle file) {
  return ::fsync(Fd(file)) == 0;
}
bool FileApi::SyncFileSystem(FileHandle file) {
  return ::syncfs(Fd(file)) == 0;
}
bool FileApi::Close(FileHandle file) {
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
  return ::renameat2(Fd(folder), from.c_str(), Fd(folder), to.c_str(),
                     replaceExisting ? 0 : RENAME_NOREPLACE) == 0;
}

bool FileApi::ReadLink(FileHandle folder, const std::string& name, std::string* to) {
  // A link's length is not always its st_size (0 on some file systems): grow until it fits.
  std::string buf(256, '\0');
  for (;;) {
    // An empty name reads the link the handle is opened on.
    const ssize_t n = ::readlinkat(Fd(folder), name.c_str(), buf.data(), buf.size());
    if (n < 0) return false;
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
bool FileApi::MayLinkUnnamed(FileHandle file, FileHandle folder) {
  if (HaveSelfFd() || MayLinkDescriptor(Fd(file), Fd(folder))) return true;
  errno = EOPNOTSUPP;
  return false;
}
bool FileApi::LinkUnnamed(FileHandle file, FileHandle folder, const std::string& name) {
  // Through /proc where it is mounted, as AT_EMPTY_PATH needs a right not everyone has.
  if (HaveSelfFd())
    return ::linkat(AT_FDCWD, SelfFd(Fd(file)).c_str(), Fd(folder), name.c_str(),
                    AT_SYMLINK_FOLLOW) == 0;
  return ::linkat(Fd(file), "", Fd(folder), name.c_str(), AT_EMPTY_PATH) == 0;
}
bool FileApi::SetOwner(FileHandle file, std::uint32_t owner, std::uint32_t group) {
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
    value->resize(static_cast<std::size_t>(n));
    return true;
  }
}
bool FileApi::SetAttribute(FileHandle file, const std::string& name,
                           const std::vector<std::uint8_t>& value) {
  return ::fsetxattr(Fd(file), name.c_str(), value.data(), value.size(), 0) == 0;
}
std::uint32_t FileApi::User() {
  return ::geteuid();
}
bool FileApi::GroupHasOthers(std::uint32_t group, std::uint32_t user) {
  // Asked for each shared-looking folder of each walk: the answer is kept for the process.
  static std::vector<std::tuple<std::uint32_t, std::uint32_t, bool>> known;
  for (const auto& [g, u, others] : known)
    if (g == group && u == user) return others;
  const bool others = ListsOthers(group, user);
  known.emplace_back(group, user, others);
  return others;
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
