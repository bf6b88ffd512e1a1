/*
 * Carries out file operations and record-addressed access over POSIX descriptors, reporting
 * failures as InOutError. A RecordFile owns one descriptor, with -1 for none, and moving hands it
 * on, so only one object closes it. Seek counts in records, while the transfers count in bytes
 * from the descriptor's current position. A caller that must know its data arrived calls Sync and
 * then Close, as the destructor drops errors.
 */
#include "platform/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/errors.h"
#include "platform/file_api.h"
#include "platform/messages.h"

namespace gw {

namespace {
constexpr mode_t kCreateMode = 0666;  // narrowed by the umask, as every program's files are
// A file made exclusively is a work file of the save: no one else may read it meanwhile.
constexpr mode_t kExclusiveMode = 0600;
}  // namespace

RecordFile RecordFile::OpenRead(const std::string& path, int recordSize) {
  int fd = Files().Open(path.c_str(), O_RDONLY, 0);
  if (fd < 0) throw InOutError::FromErrno(errno, false);
  // A folder opens read-only on this system; the runtime refuses it.
  struct stat st {};
  // Tested on the open descriptor, so the answer is about the file that will be read. No
  // RecordFile owns it yet, hence the close by hand before the throw.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    Files().Close(fd);
    throw InOutError(io::kFileAccessDenied);
  }
  return RecordFile(fd, recordSize);
}

RecordFile RecordFile::Create(const std::string& path, int recordSize) {
  int fd = Files().Open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, kCreateMode);
  if (fd < 0) throw InOutError::FromErrno(errno, true);
  return RecordFile(fd, recordSize);
}

bool RecordFile::CreateExclusive(const std::string& path, int recordSize, RecordFile& out) {
  // O_EXCL also refuses a dangling link, so the write can never be steered elsewhere.
  int fd = Files().Open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, kExclusiveMode);
  if (fd < 0) {
    // A taken name is an answer, not an error: out keeps what it held and the caller can try
    // another.
    if (errno == EEXIST) return false;
    throw InOutError::FromErrno(errno, true);
  }
  out = RecordFile(fd, recordSize);
  return true;
}

void RecordFile::Erase(const std::string& path) {
  if (Files().Unlink(path.c_str()) != 0) throw InOutError::FromErrno(errno, false);
}

void RecordFile::Rename(const std::string& from, const std::string& to) {
  if (Files().Rename(from.c_str(), to.c_str()) != 0) throw InOutError::FromErrno(errno, true);
}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), recordSize_(other.recordSize_) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number.
  if (this != &other) {
    if (fd_ >= 0) Files().Close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    recordSize_ = other.recordSize_;
  }
  return *this;
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) Files().Close(fd_);  // unchecked: an error is already on its way out
}

void RecordFile::Seek(std::int64_t record) {
  if (record < 0) throw InOutError(io::kInvalidNumericInput);
  // Record 3 of 128 bytes starts at byte 384; with a record size of 1, records are bytes.
  if (Files().Seek(fd_, static_cast<off_t>(record * recordSize_), SEEK_SET) < 0)
    throw InOutError::FromErrno(errno, false);
}

void RecordFile::Read(std::span<std::uint8_t> buf) {
  std::size_t done = 0;
  // One read may return less than asked: 60 of 100 bytes leave done at 60, and the next asks for
  // the other 40.
  while (done < buf.size()) {
    ssize_t n = Files().Read(fd_, buf.data() + done, buf.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw InOutError::FromErrno(errno, false);
    }
    if (n == 0) throw InOutError(io::kReadBeyondEnd);
    done += static_cast<std::size_t>(n);
  }
}

void RecordFile::Write(std::span<const std::uint8_t> buf) {
  std::size_t done = 0;
  while (done < buf.size()) {
    ssize_t n = Files().Write(fd_, buf.data() + done, buf.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw InOutError::FromErrno(errno, true);
    }
    // Zero bytes accepted without an error would make this loop spin forever, so it counts as a
    // full disk.
    if (n == 0) throw InOutError(io::kDiskFull);
    done += static_cast<std::size_t>(n);
  }
}

void RecordFile::Sync() {
  if (Files().Sync(fd_) != 0) throw InOutError::FromErrno(errno, true);
}

void RecordFile::Close() {
  // Given up before the close, so after a failure the destructor does not close the same number
  // again.
  int fd = std::exchange(fd_, -1);
  if (fd >= 0 && Files().Close(fd) != 0) throw InOutError::FromErrno(errno, false);
}

std::size_t RecordFile::ReadSome(std::span<std::uint8_t> buf) {
  for (;;) {
    ssize_t n = Files().Read(fd_, buf.data(), buf.size());
    // A short count is returned as it is; 0 means the end, or an empty buf.
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw InOutError::FromErrno(errno, false);
  }
}

}  // namespace gw
