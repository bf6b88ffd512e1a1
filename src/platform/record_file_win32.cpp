#include <algorithm>
#include <utility>

#include "platform/errors.h"
#include "platform/file_api_win32.h"
#include "platform/record_file.h"
#include "platform/utf16_win32.h"
#include "platform/windows_api.h"

namespace gw {

namespace {

// ReadFile and WriteFile take a DWORD count; larger spans go in pieces.
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;

// Other programs may read a file while we read or write it, and may rename or delete one
// we only read; none may write to it meanwhile.
constexpr unsigned long kShareForReading = FILE_SHARE_READ | FILE_SHARE_DELETE;
constexpr unsigned long kShareForWriting = FILE_SHARE_READ;

FileApi::Handle HandleOf(std::intptr_t fd) {
  return reinterpret_cast<FileApi::Handle>(fd);
}
std::intptr_t ValueOf(FileApi::Handle handle) {
  return reinterpret_cast<std::intptr_t>(handle);
}

[[noreturn]] void RaiseLastError(bool creating) {
  throw InOutError::FromWin32(::GetLastError(), creating);
}

}  // namespace

RecordFile RecordFile::OpenRead(const std::string& path, int recordSize) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open: access denied, as the
  // runtime refuses it.
  FileApi::Handle h = Files().Create(WidePath(path).c_str(), GENERIC_READ, kShareForReading,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) RaiseLastError(false);
  return RecordFile(ValueOf(h), recordSize);
}

RecordFile RecordFile::Create(const std::string& path, int recordSize) {
  FileApi::Handle h = Files().Create(WidePath(path).c_str(), GENERIC_WRITE, kShareForWriting,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) RaiseLastError(true);
  return RecordFile(ValueOf(h), recordSize);
}

bool RecordFile::CreateExclusive(const std::string& path, int recordSize, RecordFile& out) {
  // CREATE_NEW refuses any name that exists, and with FILE_FLAG_OPEN_REPARSE_POINT a
  // dangling link counts as existing, so the write can never be steered elsewhere.
  FileApi::Handle h =
      Files().Create(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareForWriting,
                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) return false;
    throw InOutError::FromWin32(err, true);
  }
  out = RecordFile(ValueOf(h), recordSize);
  return true;
}

void RecordFile::Erase(const std::string& path) {
  if (!Files().Delete(WidePath(path).c_str())) RaiseLastError(false);
}

void RecordFile::Rename(const std::string& from, const std::string& to) {
  // Plain MoveFileW refuses a target that exists.
  if (!Files().Move(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING))
    RaiseLastError(true);
}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), recordSize_(other.recordSize_) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    if (IsOpen()) Files().Close(HandleOf(fd_));
    fd_ = std::exchange(other.fd_, -1);
    recordSize_ = other.recordSize_;
  }
  return *this;
}

RecordFile::~RecordFile() {
  if (IsOpen()) Files().Close(HandleOf(fd_));  // unchecked: an error is already on its way out
}

void RecordFile::Seek(std::int64_t record) {
  if (record < 0) throw InOutError(io::kInvalidNumericInput);
  if (!Files().Seek(HandleOf(fd_), record * recordSize_)) RaiseLastError(false);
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
  unsigned long got = 0;
  const auto count = static_cast<unsigned long>(std::min(buf.size(), kMaxChunk));
  if (!Files().Read(HandleOf(fd_), buf.data(), count, &got)) RaiseLastError(false);
  return got;
}

void RecordFile::Write(std::span<const std::uint8_t> buf) {
  std::size_t done = 0;
  while (done < buf.size()) {
    unsigned long put = 0;
    const auto count = static_cast<unsigned long>(std::min(buf.size() - done, kMaxChunk));
    if (!Files().Write(HandleOf(fd_), buf.data() + done, count, &put)) RaiseLastError(true);
    if (put == 0) throw InOutError(io::kDiskFull);
    done += put;
  }
}

void RecordFile::Sync() {
  if (!Files().Sync(HandleOf(fd_))) RaiseLastError(true);
}

void RecordFile::Close() {
  const std::intptr_t fd = std::exchange(fd_, -1);
  if (fd != -1 && !Files().Close(HandleOf(fd))) RaiseLastError(false);
}

}  // namespace gw
