#include "platform/record_file.h"

#include <algorithm>
#include <utility>

#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/placed_file.h"

namespace gw {

namespace {
[[noreturn]] void RaiseLastError(bool creating) {
  throw InOutError::FromSystem(LastSystemError(), creating);
}
}  // namespace

RecordFile RecordFile::OpenRead(const std::string& path, int recordSize) {
  return OpenPlacedForReading(PlaceFile(path, false), recordSize);
}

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
  if (!Files().Seek(fd_, static_cast<std::uint64_t>(record * recordSize_))) RaiseLastError(false);
}

void RecordFile::Read(std::span<std::uint8_t> buf) {
  std::size_t done = 0;
  while (done < buf.size()) {
    const std::size_t n = ReadSome(buf.subspan(done));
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
  const FileHandle fd = std::exchange(fd_, kNoFile);
  if (std::exchange(owned_, true) && fd != kNoFile && !Files().Close(fd)) RaiseLastError(false);
}

namespace {

// Sized once from the size the file gives (it may still change while it is read) and read
// straight into place: a file of many megabytes then costs one buffer, not a chain of
// doubling copies, whose fresh pages cost more than the reading itself. A file over the cap
// is refused from its size, before a byte of it is read.
template <typename Buffer>
Buffer ReadWhole(const std::string& path, std::size_t maxBytes, HeldFolders* held = nullptr) {
  const PlacedFile placed = held ? held->Place(path, false) : PlaceFile(path, false);
  if (placed.exists && placed.info.kind == FileInfo::Kind::Regular && placed.info.size > maxBytes)
    throw GlyphError(FormatMessage(msg::kCannotOpenFile, path));
  FileInfo opened;
  RecordFile file = OpenPlacedForReading(placed, 1, &opened);
  constexpr std::size_t kFirstChunk = 16384;
  const std::uint64_t size = opened.size;
  if (size > maxBytes) throw GlyphError(FormatMessage(msg::kCannotOpenFile, path));
  // One byte more, so that the read that finds the end needs no growing first; no more than
  // that, as the zero fill of a larger buffer costs more than reading a small file.
  Buffer data;
  data.resize(static_cast<std::size_t>(size) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == data.size()) data.resize(std::min(std::max(used * 2, kFirstChunk), maxBytes + 1));
    auto* at = reinterpret_cast<std::uint8_t*>(data.data()) + used;
    const std::size_t n = file.ReadSome(std::span<std::uint8_t>(at, data.size() - used));
    if (n == 0) break;
    used += n;
    if (used > maxBytes) throw GlyphError(FormatMessage(msg::kCannotOpenFile, path));
  }
  data.resize(used);
  file.Close();
  return data;
}

}  // namespace

std::string ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  return ReadWhole<std::string>(path, maxBytes);
}

std::vector<std::uint8_t> ReadWholeFileBytes(const std::string& path, std::size_t maxBytes,
                                             HeldFolders* held) {
  return ReadWhole<std::vector<std::uint8_t>>(path, maxBytes, held);
}

ScratchBytes ReadWholeFileScratch(const std::string& path, std::size_t maxBytes,
                                  HeldFolders* held) {
  return ReadWhole<ScratchBytes>(path, maxBytes, held);
}

}  // namespace gw
