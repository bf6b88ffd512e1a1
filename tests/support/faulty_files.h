#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/file_api.h"

namespace gw::test {

// A file runtime whose calls fail on demand for one of the files a save makes or opens,
// with the system's own codes (syserr), the same on every system.
class FaultyFiles : public FileApi {
 public:
  // Which file the fault meets: the temporary copy of an image, the side file the replace step
  // writes before it takes the target's place, or an existing file opened to be written.
  enum class Target { Copy, Side, Existing };
  // Create: the file cannot be made. Write: every write fails, or with room, once, after
  // room bytes, as a device that fails partway and then recovers. Grow: writes fail where
  // they would make the file longer than room bytes beyond its length when it was opened,
  // as on a full disk.
  // PutInPlace: the finished side file cannot take the target's name.
  enum class Call {
    Create,
    Write,
    Grow,
    Sync,
    Truncate,
    PutInPlace,
    SetOwner,
    SetMode,
    SetAttribute
  };
  FaultyFiles(Call call, Target target, int error, std::int64_t room = 0, bool storeNothing = false)
      : call_(call), target_(target), error_(error), room_(room), storeNothing_(storeNothing) {}

  FileHandle Open(FileHandle folder, const std::string& name, OpenFor how) override;
  FileHandle CreateUnnamed(FileHandle folder) override;
  std::int64_t Write(FileHandle file, const void* buf, std::size_t count) override;
  bool Seek(FileHandle file, std::uint64_t at) override;
  bool Sync(FileHandle file) override;
  bool Truncate(FileHandle file, std::uint64_t length) override;
  bool Close(FileHandle file) override;
  bool Rename(FileHandle folder, const std::string& from, const std::string& to,
              bool replaceExisting) override;
  bool LinkUnnamed(FileHandle file, FileHandle folder, const std::string& name) override;
  bool Replace(const std::string& replaced, const std::string& replacement,
               const std::string& backup) override;
  bool Move(const std::string& from, const std::string& to, bool replaceExisting) override;
  bool SetOwner(FileHandle file, std::uint32_t owner, std::uint32_t group) override;
  bool SetMode(FileHandle file, std::uint32_t mode) override;
  bool SetAttribute(FileHandle file, const std::string& name,
                    const std::vector<std::uint8_t>& value) override;

 protected:
  bool Fail() const {
    SetLastSystemError(error_);
    return false;
  }
  bool Faulty(FileHandle file, Call call) const;

 private:
  struct Tracked {
    Target target;
    std::uint64_t limit = 0, position = 0, written = 0;
  };
  Call call_;
  Target target_;
  int error_;
  std::int64_t room_;
  bool storeNothing_;
  bool failedOnce_ = false;
  bool copyDone_ = false;
  std::map<FileHandle, Tracked> open_;
};

}  // namespace gw::test
