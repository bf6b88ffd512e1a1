#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file_replace.h"

namespace gw {

// Many files saved as one, the way git's batch fsync mode saves objects: every file's bytes
// are written beside its target first, then made durable in one round (one sync of the
// whole file system when they share one, else one sync each), then each is put in place,
// then each folder that was given a name is synced once. A file takes its name only once its
// bytes are durable, so a crash or a kill at any point leaves every target as it was or
// whole, never half-written. Each file follows ReplaceFileWith's rules (links, rights, a
// shared folder); only when its syncs are made differs.
// At most `round` files wait at once, each holding its folder, its side file and the old
// file open; a full round is committed before the next file is taken, so that a batch of
// any size keeps within the files a process may have open.
class FileBatch {
 public:
  // Told of each file that failed after it was taken, by the index Add gave it.
  using OnFailure = std::function<void(std::size_t index, const GlyphError& failure)>;
  // Told of each file that is whole in place but met a failure after it took its name (as
  // StagedReplace::PutInPlace returns it): saved, with a warning.
  using OnLate = std::function<void(std::size_t index, const std::string& failure)>;
  static constexpr std::size_t kRound = 128;

  explicit FileBatch(OnFailure onFailure, std::size_t round = kRound, OnLate onLate = {});
  // Drops every file that is not in place yet, leaving its target as it was.
  ~FileBatch();
  FileBatch(const FileBatch&) = delete;
  FileBatch& operator=(const FileBatch&) = delete;

  // Writes bytes beside target, placed for creating; returns the file's index, counted from
  // 0 over the files taken. A failure to write them raises and leaves the target as it
  // was; the batch goes on, and the file has no index.
  std::size_t Add(PlacedFile target, std::span<const std::uint8_t> bytes);
  std::size_t Add(const std::string& path, std::span<const std::uint8_t> bytes) {
    return Add(PlaceHeld(path, true), bytes);
  }
  // Commits what waits and syncs every folder once. A folder that cannot be synced holds
  // files that are in place already: the first such failure is returned, after every other
  // folder was synced, rather than raised; "" when there is none.
  std::string Finish();

 private:
  struct Waiting;
  void CommitRound();
  void Keep(RecordFile folder);

  OnFailure onFailure_;
  OnLate onLate_;
  std::size_t round_;
  std::size_t added_ = 0;
  std::vector<Waiting> waiting_;
  // The folders names were put into, each once, to be synced at the end.
  std::vector<std::pair<FileInfo, RecordFile>> folders_;
};

}  // namespace gw
