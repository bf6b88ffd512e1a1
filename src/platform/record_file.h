#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/file_api.h"
#include "platform/scratch_bytes.h"

namespace gw {

// A file of fixed-size records (1 or 2 bytes) with I/O checking on: every open, seek,
// read, write, close and erase is tested, and a failure raises InOutError. The file is
// closed by the destructor on every way out; Close() is the checked close.
class RecordFile {
 public:
  // Opens an existing regular file for reading only, so read-only files work like any
  // other. Its path is walked as PlaceFile walks it, links and all. Anything else (a
  // folder, a FIFO, a device) is refused with "File access denied" before it is opened.
  // (Defined with the placing of paths, which every open by a path goes through.)
  static RecordFile OpenRead(const std::string& path, int recordSize);
  // Creates the file for writing and reading back only if no file or link of that name
  // exists yet, readable by its owner alone. Returns false (and opens nothing) when the name
  // is taken; other failures raise.
  static bool CreateExclusive(const std::string& path, int recordSize, RecordFile& out);
  // Deletes the file by name.
  static void Erase(const std::string& path);

  RecordFile() = default;
  // Takes over an open file or folder: this object closes it from now on.
  explicit RecordFile(FileHandle handle, int recordSize = 1)
      : fd_(handle), recordSize_(recordSize) {}
  // Uses a handle that another RecordFile holds and closes, which must outlive this one.
  static RecordFile Borrow(const RecordFile& holder) {
    RecordFile borrowed(holder.fd_, holder.recordSize_);
    borrowed.owned_ = false;
    return borrowed;
  }
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  bool IsOpen() const { return fd_ != kNoFile; }
  bool IsBorrowed() const { return !owned_; }
  FileHandle Handle() const { return fd_; }
  // Goes to record n: byte n * recordSize. A position past the end is allowed.
  void Seek(std::int64_t record);
  // Reads exactly buf.size() bytes; fewer left raises "Read beyond end of file".
  void Read(std::span<std::uint8_t> buf);
  // Reads up to buf.size() bytes; 0 at the end of the file.
  std::size_t ReadSome(std::span<std::uint8_t> buf);
  // Writes every byte; fewer stored raises "Disk full".
  void Write(std::span<const std::uint8_t> buf);
  // The same from byte position at.
  void WriteAt(std::uint64_t at, std::span<const std::uint8_t> buf);
  // The file ends at byte length.
  void Truncate(std::uint64_t length);
  FileInfo Inspect() const;
  // Makes what was written durable before the file takes another's place.
  void Sync();
  void Close();

 private:
  FileHandle fd_ = kNoFile;
  int recordSize_ = 1;
  bool owned_ = true;
};

}  // namespace gw
