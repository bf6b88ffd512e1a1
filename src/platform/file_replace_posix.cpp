#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/file_api.h"
#include "platform/file_replace.h"
#include "platform/record_file.h"

namespace gw {

namespace {

// How many other side-file names are tried when the first is taken.
constexpr int kSideNameTries = 100;
// The same bound the kernel puts on a chain of links.
constexpr int kMaxLinkHops = 40;
// The side file's stem when "<name>.new" would be longer than the folder allows.
constexpr char kShortSideStem[] = "glyphwright";
constexpr mode_t kCreateMode = 0666;  // narrowed by the umask, as every program's files are
constexpr mode_t kModeBits = 07777;   // permissions with the set-id and sticky bits

// A descriptor closed on every way out; Close() is the checked close.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) Files().Close(fd_);  // unchecked: an error is already on its way out
  }
  int Get() const { return fd_; }

  // Writes every byte from byte position at on; fewer stored raises "Disk full".
  void WriteAt(off_t at, std::span<const std::uint8_t> bytes) const {
    if (Files().Seek(fd_, at, SEEK_SET) < 0) throw InOutError::FromErrno(errno, false);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = Files().Write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw InOutError::FromErrno(errno, true);
      }
      if (n == 0) throw InOutError(io::kDiskFull);
      done += static_cast<std::size_t>(n);
    }
  }
  void Sync() const {
    if (Files().Sync(fd_) != 0) throw InOutError::FromErrno(errno, true);
  }
  void Close() {
    const int fd = std::exchange(fd_, -1);
    if (fd >= 0 && Files().Close(fd) != 0) throw InOutError::FromErrno(errno, false);
  }

 private:
  int fd_;
};

// Everything up to and including the last slash: the folder part, as written.
std::string FolderPrefix(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The name the bytes finally go to: links at path are followed, one hop at a time, to the
// name they end at, which need not exist yet (a dangling link makes the file it names).
std::string FollowLinks(std::string path) {
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (Files().Lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (hops == kMaxLinkHops) throw InOutError::FromErrno(ELOOP, true);
    // st_size is the link's length on most file systems but 0 on some; grow until it fits.
    std::string to(std::max<std::size_t>(static_cast<std::size_t>(st.st_size), 64) + 1, '\0');
    ssize_t n;
    while ((n = Files().ReadLink(path.c_str(), to.data(), to.size())) ==
           static_cast<ssize_t>(to.size()))
      to.resize(to.size() * 2);
    if (n < 0) throw InOutError::FromErrno(errno, true);
    to.resize(static_cast<std::size_t>(n));
    path = to.starts_with('/') ? to : FolderPrefix(path) + to;
  }
}

// Opens the existing file for writing, as an in-place write would, so that the system's
// own permission checks (owner, group, ACLs, read-only mounts) decide who may replace it.
// Returns the descriptor and what it names; refuses anything but a regular file.
Descriptor OpenExisting(const std::string& target, const struct stat& seen, struct stat& st) {
  // O_NONBLOCK: should a FIFO take the file's place after it was looked at, the open must
  // not wait for a reader. It changes nothing for a regular file.
  Descriptor fd(Files().Open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0));
  if (fd.Get() < 0) throw InOutError::FromErrno(errno, false);
  if (Files().Fstat(fd.Get(), &st) != 0) throw InOutError::FromErrno(errno, false);
  if (!S_ISREG(st.st_mode) || st.st_dev != seen.st_dev || st.st_ino != seen.st_ino)
    throw InOutError(io::kFileAccessDenied);
  return fd;
}

struct SideFile {
  std::string path;
  Descriptor fd;
};

// Creates a file beside target that no other file or link bore. Returns false when the
// folder lets the user create no file there and mayRefuse is set; other failures raise.
bool CreateSideFile(const std::string& target, bool mayRefuse, SideFile& out) {
  const std::string folder = FolderPrefix(target);
  std::string stem = target.substr(folder.size());
  for (int n = 0; n <= kSideNameTries; ++n) {
    const std::string name = folder + stem + ".new" + (n == 0 ? "" : std::to_string(n));
    // O_EXCL also refuses a dangling link, so the write can never be steered elsewhere.
    const int fd =
        Files().Open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, kCreateMode);
    if (fd >= 0) {
      out.path = name;
      out.fd = Descriptor(fd);
      return true;
    }
    if (errno == EEXIST) continue;
    // A name the folder takes may be too long for it once ".new" is added.
    if (errno == ENAMETOOLONG && stem != kShortSideStem) {
      stem = kShortSideStem;
      n = -1;
      continue;
    }
    if (mayRefuse && (errno == EACCES || errno == EPERM)) return false;
    throw InOutError::FromErrno(errno, true);
  }
  throw InOutError(io::kFileAccessDenied);
}

// Gives the side file the old file's owner, group and mode. False when the system refuses
// any of them: the side file would then show others something else than the old one did.
// Handing on an owner and group the side file already has is allowed to anyone.
bool TakeOverOwnerAndMode(const Descriptor& side, const struct stat& old) {
  // The mode after the owner: a change of owner clears the set-user-ID and set-group-ID bits.
  return Files().Fchown(side.Get(), old.st_uid, old.st_gid) == 0 &&
         Files().Fchmod(side.Get(), old.st_mode & kModeBits) == 0;
}

// Writes over the old bytes in the file itself, so that its links, owner, group, mode and
// everything else about it stay. Not undoable: a crash in the middle leaves a mixed file.
void WriteInPlace(Descriptor& file, std::span<const std::uint8_t> bytes, off_t oldSize) {
  const std::size_t over = std::min(bytes.size(), static_cast<std::size_t>(oldSize));
  // The growth is the one part that needs new room on the disk. Written first, a full disk
  // stops it before an old byte is touched, and the file is cut back to its old length.
  if (bytes.size() > over) {
    try {
      file.WriteAt(static_cast<off_t>(over), bytes.subspan(over));
    } catch (const InOutError&) {
      // The write's failure is the one reported; a failed cut-back would only leave part
      // of the new tail behind the old bytes.
      Files().Ftruncate(file.Get(), oldSize);
      throw;
    }
  }
  // Over the old bytes from byte 0 without truncating first: where the old file was at
  // least as long, a full disk can no longer cut it short.
  file.WriteAt(0, bytes.first(over));
  if (Files().Ftruncate(file.Get(), static_cast<off_t>(bytes.size())) != 0)
    throw InOutError::FromErrno(errno, true);
  file.Sync();
  file.Close();
}

}  // namespace

void ReplaceFileWith(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string target = FollowLinks(path);
  struct stat seen {};
  const bool replacing = Files().Lstat(target.c_str(), &seen) == 0;
  if (!replacing && errno != ENOENT) throw InOutError::FromErrno(errno, true);

  Descriptor existing;
  struct stat old {};
  if (replacing) {
    // Checked before any open: a device is no file to replace, and opening a FIFO for
    // writing waits for a reader. A file with no write bit at all is read-only even to root.
    if (!S_ISREG(seen.st_mode) || (seen.st_mode & 0222) == 0)
      throw InOutError(io::kFileAccessDenied);
    existing = OpenExisting(target, seen, old);
    // Every other name of the file must keep showing the same file.
    if (old.st_nlink > 1) {
      WriteInPlace(existing, bytes, old.st_size);
      return;
    }
  }

  // Beside the target, then moved over it only once complete: a failure leaves any file
  // already there as it was and no partial file anywhere.
  SideFile side;
  if (!CreateSideFile(target, replacing, side)) {
    WriteInPlace(existing, bytes, old.st_size);  // a folder the user may not add files to
    return;
  }
  RemoveOnFailure removePartial{side.path};
  side.fd.WriteAt(0, bytes);
  if (replacing) {
    if (!TakeOverOwnerAndMode(side.fd, old)) {
      side.fd.Close();
      removePartial.armed = false;
      RecordFile::Erase(side.path);
      WriteInPlace(existing, bytes, old.st_size);
      return;
    }
    existing.Close();
    // Only bytes that take an existing file's place must be on disk before the rename, or a
    // crash in between could leave an empty file where the old one was. A new file puts
    // nothing at risk, and the sync would cost more than all the rest of the save.
    side.fd.Sync();
  }
  side.fd.Close();
  RecordFile::Rename(side.path, target);
  removePartial.armed = false;
}

}  // namespace gw
