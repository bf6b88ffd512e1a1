/*
 * Passes file calls on to the real FileApi, except that one kind of call fails for one kind of
 * file. Open and CreateUnnamed give the handles they track a Target and record it in open_ with a
 * position and a limit; Write and Seek keep the position current, and calls on a handle ask Faulty
 * whether to fail. Closing the copy sets copyDone_, which makes later unnamed files count as the
 * side file, so the copy has to be made and closed first.
 */
#include "support/faulty_files.h"

#include <algorithm>

namespace gw::test {

namespace {
// Rename and Move get names, not handles, so the side file has to be known by its name there.
bool IsSideName(const std::string& name) {
  return name.find(".new") != std::string::npos;
}
}  // namespace

// A handle that is not in open_ is never faulty, so files opened in other modes go untouched.
bool FaultyFiles::Faulty(FileHandle file, Call call) const {
  const auto it = open_.find(file);
  return call_ == call && it != open_.end() && it->second.target == target_;
}

FileHandle FaultyFiles::Open(FileHandle folder, const std::string& name, OpenFor how) {
  Target target;
  if (how == OpenFor::CreatingTemporary)
    target = Target::Copy;
  else if (how == OpenFor::CreatingNew)
    target = Target::Side;
  else if (how == OpenFor::Writing)
    target = Target::Existing;
  else
    return FileApi::Open(folder, name, how);
  // The set-aside name Windows' replace takes is no side file to write.
  if (target == Target::Side && name.find(".old") != std::string::npos)
    return FileApi::Open(folder, name, how);
  // Opening an existing file makes nothing, so a Create fault leaves it alone.
  if (call_ == Call::Create && target == target_ && how != OpenFor::Writing) {
    Fail();
    return kNoFile;
  }
  const FileHandle h = FileApi::Open(folder, name, how);
  if (h != kNoFile) {
    FileInfo info;
    FileApi::Inspect(h, &info);
    // The limit counts from the length at opening: a 100-byte file with room 10 may grow to 110.
    open_[h] = {target, info.size + static_cast<std::uint64_t>(room_), 0};
  }
  return h;
}

FileHandle FaultyFiles::CreateUnnamed(FileHandle folder) {
  // A save makes its temporary copy first and is done with it before the side file.
  const Target target = copyDone_ ? Target::Side : Target::Copy;
  if (call_ == Call::Create && target_ == target) {
    Fail();
    return kNoFile;
  }
  const FileHandle h = FileApi::CreateUnnamed(folder);
  if (h != kNoFile) open_[h] = {target, static_cast<std::uint64_t>(room_), 0};
  return h;
}

std::int64_t FaultyFiles::Write(FileHandle file, const void* buf, std::size_t count) {
  const auto it = open_.find(file);
  if (Faulty(file, Call::Grow)) {
    Tracked& t = it->second;
    // Measured from the position, so overwriting old bytes is not held back. With limit 110 and
    // position 100, a write of 25 stores 10, and the next one fails.
    const std::uint64_t room = t.limit > t.position ? t.limit - t.position : 0;
    if (room == 0) {
      Fail();
      return -1;
    }
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, room));
  }
  // Here room counts bytes written since opening, wherever they went. With room 10, a write of 25
  // stores 10, the next fails, and later ones go through because failedOnce_ stays set.
  if (Faulty(file, Call::Write) && room_ > 0) {
    Tracked& t = it->second;
    const std::uint64_t left =
        static_cast<std::uint64_t>(room_) -
        std::min<std::uint64_t>(t.written, static_cast<std::uint64_t>(room_));
    if (!failedOnce_ && left == 0) {
      failedOnce_ = true;
      Fail();
      return -1;
    }
    if (!failedOnce_) count = static_cast<std::size_t>(std::min<std::uint64_t>(count, left));
  } else if (Faulty(file, Call::Write)) {
    // Reports 0 bytes stored and sets no error code.
    if (storeNothing_) return 0;
    Fail();
    return -1;
  }
  const std::int64_t n = FileApi::Write(file, buf, count);
  if (n > 0 && it != open_.end()) {
    it->second.position += static_cast<std::uint64_t>(n);
    it->second.written += static_cast<std::uint64_t>(n);
  }
  return n;
}

bool FaultyFiles::Seek(FileHandle file, std::uint64_t at) {
  if (const auto it = open_.find(file); it != open_.end()) it->second.position = at;
  return FileApi::Seek(file, at);
}

bool FaultyFiles::Sync(FileHandle file) {
  return Faulty(file, Call::Sync) ? Fail() : FileApi::Sync(file);
}

bool FaultyFiles::Truncate(FileHandle file, std::uint64_t length) {
  return Faulty(file, Call::Truncate) ? Fail() : FileApi::Truncate(file, length);
}

bool FaultyFiles::Close(FileHandle file) {
  if (const auto it = open_.find(file); it != open_.end() && it->second.target == Target::Copy)
    copyDone_ = true;
  // The system may give the same handle value to a later file, which must not inherit this entry.
  open_.erase(file);
  return FileApi::Close(file);
}

bool FaultyFiles::Rename(FileHandle folder, const std::string& from, const std::string& to,
                         bool replaceExisting) {
  if (call_ == Call::PutInPlace && target_ == Target::Side && IsSideName(from)) return Fail();
  return FileApi::Rename(folder, from, to, replaceExisting);
}

bool FaultyFiles::LinkUnnamed(FileHandle file, FileHandle folder, const std::string& name) {
  if (call_ == Call::PutInPlace && target_ == Target::Side) return Fail();
  return FileApi::LinkUnnamed(file, folder, name);
}

bool FaultyFiles::Replace(const std::string& replaced, const std::string& replacement,
                          const std::string& backup) {
  // Fails whatever the names are, unlike Rename and Move, which let other files through.
  if (call_ == Call::PutInPlace && target_ == Target::Side) return Fail();
  return FileApi::Replace(replaced, replacement, backup);
}

bool FaultyFiles::Move(const std::string& from, const std::string& to, bool replaceExisting) {
  if (call_ == Call::PutInPlace && target_ == Target::Side && IsSideName(from)) return Fail();
  return FileApi::Move(from, to, replaceExisting);
}

bool FaultyFiles::SetOwner(FileHandle file, std::uint32_t owner, std::uint32_t group) {
  return Faulty(file, Call::SetOwner) ? Fail() : FileApi::SetOwner(file, owner, group);
}

bool FaultyFiles::SetMode(FileHandle file, std::uint32_t mode) {
  return Faulty(file, Call::SetMode) ? Fail() : FileApi::SetMode(file, mode);
}

bool FaultyFiles::SetAttribute(FileHandle file, const std::string& name,
                               const std::vector<std::uint8_t>& value) {
  return Faulty(file, Call::SetAttribute) ? Fail() : FileApi::SetAttribute(file, name, value);
}

}  // namespace gw::test
