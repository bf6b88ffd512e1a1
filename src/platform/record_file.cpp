/*
 * Each operation is one or more calls on the file seam Files(), with a failed call turned into an
 * InOutError from the last system error. Read and Write loop over partial transfers until the
 * whole span is done, and WriteAt seeks before it hands over to Write. The handle and its owned
 * flag travel together through moves, Close and the destructor, so an owned handle is closed once
 * and a borrowed one is left to its holder.
 */
#include "platform/record_file.h"

#include <algorithm>
#include <utility>

#include "platform/errors.h"
#include "platform/messages.h"

namespace gw {

namespace {
[[noreturn]] void RaiseLastError(bool creating) {
  throw InOutError::FromSystem(LastSystemError(), creating);
}
}  // namespace

bool RecordFile::CreateExclusive(const std::string& path, int recordSize, RecordFile& out) {
  const FileHandle h = Files().Open(kCurrentFolder, path, OpenFor::CreatingNew);
  if (h == kNoFile) {
    if (LastSystemError() == syserr::kExists) return false;
    RaiseLastError(true);
  }
  out = RecordFile(h, recordSize);
  return true;
}

void RecordFile::Erase(const std::string& path) {
  if (!Files().Remove(kCurrentFolder, path)) RaiseLastError(false);
}

// The source is left closed and owning, so its destructor closes nothing; a borrowed handle stays
// borrowed in its new object.
RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(std::exchange(other.fd_, kNoFile)),
      recordSize_(other.recordSize_),
      owned_(std::exchange(other.owned_, true)) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    if (IsOpen() && owned_) Files().Close(fd_);
    fd_ = std::exchange(other.fd_, kNoFile);
    recordSize_ = other.recordSize_;
    owned_ = std::exchange(other.owned_, true);
  }
  return *this;
}

RecordFile::~RecordFile() {
  if (IsOpen() && owned_) Files().Close(fd_);  // unchecked: an error is already on its way out
}

void RecordFile::Seek(std::int64_t record) {
  if (record < 0) throw InOutError(io::kInvalidNumericInput);
  // With 2-byte records, record 3 starts at byte 6.
  if (!Files().Seek(fd_, static_cast<std::uint64_t>(record * recordSize_))) RaiseLastError(false);
}

void RecordFile::Read(std::span<std::uint8_t> buf) {
  std::size_t done = 0;
  while (done < buf.size()) {
    const std::size_t n = ReadSome(buf.subspan(done));
    // A short read is no error: 10 bytes may come as 4 and then 6. Only 0 with bytes still wanted
    // is the end.
    if (n == 0) throw InOutError(io::kReadBeyondEnd);
    done += n;
  }
}

std::size_t RecordFile::ReadSome(std::span<std::uint8_t> buf) {
  for (;;) {
    const std::int64_t n = Files().Read(fd_, buf.data(), buf.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (LastSystemError() != syserr::kInterrupted) RaiseLastError(false);
  }
}

void RecordFile::Write(std::span<const std::uint8_t> buf) {
  std::size_t done = 0;
  while (done < buf.size()) {
    const std::int64_t n = Files().Write(fd_, buf.data() + done, buf.size() - done);
    if (n < 0) {
      if (LastSystemError() == syserr::kInterrupted) continue;
      RaiseLastError(true);
    }
    // Without this, a write that stores nothing would repeat forever.
    if (n == 0) throw InOutError(io::kDiskFull);
    done += static_cast<std::size_t>(n);
  }
}

void RecordFile::WriteAt(std::uint64_t at, std::span<const std::uint8_t> buf) {
  if (!Files().Seek(fd_, at)) RaiseLastError(false);
  Write(buf);
}

void RecordFile::Truncate(std::uint64_t length) {
  if (!Files().Truncate(fd_, length)) RaiseLastError(true);
}

FileInfo RecordFile::Inspect() const {
  FileInfo info;
  if (!Files().Inspect(fd_, &info)) RaiseLastError(false);
  return info;
}

void RecordFile::Sync() {
  if (!Files().Sync(fd_)) RaiseLastError(true);
}

void RecordFile::Close() {
  // Given up before the close is tried, so when that raises, the destructor does not close the
  // handle again.
  const FileHandle fd = std::exchange(fd_, kNoFile);
  if (std::exchange(owned_, true) && fd != kNoFile && !Files().Close(fd)) RaiseLastError(false);
}

}  // namespace gw
