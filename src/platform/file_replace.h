#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/placed_file.h"

namespace gw {

// Puts finished bytes in place of the file at path, creating it when there is none.
// - Only a regular file is replaced: anything else there is refused with "File access
//   denied", left as it was and never waited on.
// - The user's rights are those a write into the old file would meet: a file the user may not
//   write is refused, even in a folder the user may write.
// - A link at path is followed, as every link of the path is (PlaceFile): the file it names
//   is the one these rules look at and that receives the bytes, and the link stays.
// - In a shared folder (IsShared), anyone may have made the name, a second name of any file
//   included. A file with more than one name there is refused with "File access denied"
//   unless it is the user's or the folder owner's; then the name alone gets the new file and
//   the other names keep the old one: it is never written through.
// - A replaced file keeps what others see of it: its other names, its permissions, its owner
//   and group.
// A failure raises the runtime's I/O error. As a rule the bytes are made complete beside the
// file and only then take its place, so a failure leaves the file there as it was and no
// partial file anywhere. Where that would break one of the rules above (no right to add a file
// to the folder, a file with more than one name, an owner the system will not hand on), the
// bytes are written over the old ones instead: a failure that leaves no room to grow keeps the
// old file, but one partway through (a crash, a failing device) can leave it mixed.
// target is placed for creating, before any other step of the save: every step is made
// relative to its folder.
// Once the new file has the target's name it is whole and in place, and the save is done: a
// step that fails after that (closing a file, syncing the folder) raises nothing. Its
// message is returned instead, to be told as a warning; "" when every step went through.
std::string ReplaceFileWith(const PlacedFile& target, std::span<const std::uint8_t> bytes);

// ReplaceFileWith in its steps, so that many files can be made durable at once: the bytes
// are written beside the target when it is made, synced through DataFile(), then put in
// place, then the folder is synced (SyncFolder), by the one save or the batch.
// Where the rules above have the bytes written over the old ones, that is done, synced,
// when it is made, and nothing is pending. Destroyed while pending, it leaves the target as
// it was and nothing behind. The target must outlive it.
class StagedReplace {
 public:
  StagedReplace(const PlacedFile& target, std::span<const std::uint8_t> bytes);
  ~StagedReplace();
  StagedReplace(StagedReplace&&) noexcept;
  StagedReplace& operator=(StagedReplace&&) noexcept;

  // Whether the bytes still wait to be put in place.
  bool Pending() const;
  // The file that holds them, to be synced before PutInPlace.
  FileHandle DataFile() const;
  // Gives them the target's name; their data must be durable by now. Raises the runtime's
  // I/O error, with the target left as it was. What fails once the name is given is
  // returned, as ReplaceFileWith returns it.
  std::string PutInPlace();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Makes the names a folder was given durable; nothing on Windows, whose file systems log a
// rename before it is done.
void SyncFolder(const RecordFile& folder);

inline std::string ReplaceFileWith(const std::string& path, std::span<const std::uint8_t> bytes) {
  return ReplaceFileWith(PlaceFile(path, true), bytes);
}

}  // namespace gw
