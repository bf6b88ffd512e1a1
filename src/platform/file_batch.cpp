#include "platform/file_batch.h"

#include <algorithm>
#include <optional>

#include "platform/placed_file.h"

namespace gw {

struct FileBatch::Waiting {
  std::size_t index = 0;
  // On the heap, so that the staged replace's reference to it survives the vector's growth.
  std::unique_ptr<PlacedFile> target;
  std::optional<StagedReplace> staged;
};

FileBatch::FileBatch(OnFailure onFailure, std::size_t round, OnLate onLate)
    : onFailure_(std::move(onFailure)),
      onLate_(std::move(onLate)),
      round_(std::max<std::size_t>(round, 1)) {}

FileBatch::~FileBatch() {
  // The staged replaces go before the folders they were made in.
  waiting_.clear();
}

std::size_t FileBatch::Add(PlacedFile target, std::span<const std::uint8_t> bytes) {
  if (waiting_.size() >= round_) CommitRound();
  Waiting w;
  w.target = std::make_unique<PlacedFile>(std::move(target));
  w.staged.emplace(*w.target, bytes);
  w.index = added_++;
  // Written over the old bytes, and synced, as the rules want for this file: done already.
  if (w.staged->Pending()) waiting_.push_back(std::move(w));
  return w.index;
}

void FileBatch::CommitRound() {
  std::vector<Waiting> round = std::move(waiting_);
  waiting_.clear();
  auto fail = [&](Waiting& w, const GlyphError& e) {
    w.staged.reset();
    onFailure_(w.index, e);
  };

  // One round of syncs. A file system's own sync answers for every file on it; where it
  // fails or cannot be had, each file's own sync tells which file it was.
  // Each file's bytes lie in its target's folder, so that folder's file system is the
  // file's: looked at once a folder, however many files of the round it holds.
  bool oneFileSystem = !round.empty();
  std::uint64_t device = 0;
  FileHandle lastFolder = kNoFile;
  for (std::size_t i = 0; i < round.size() && oneFileSystem; ++i) {
    const FileHandle folder = round[i].target->folder.Handle();
    if (folder == lastFolder) continue;
    lastFolder = folder;
    FileInfo info;
    if (!Files().Inspect(folder, &info)) {
      oneFileSystem = false;
      break;
    }
    if (i == 0) device = info.device;
    oneFileSystem = info.device == device;
  }
  if (!oneFileSystem || !Files().SyncFileSystem(round.front().staged->DataFile())) {
    for (Waiting& w : round)
      if (!Files().Sync(w.staged->DataFile()))
        fail(w, InOutError::FromSystem(LastSystemError(), true));
  }

  for (Waiting& w : round) {
    if (!w.staged) continue;
    std::string late;
    try {
      late = w.staged->PutInPlace();
    } catch (const GlyphError& e) {
      fail(w, e);
      continue;
    }
    if (!late.empty() && onLate_) onLate_(w.index, late);
    w.staged.reset();
    Keep(std::move(w.target->folder));
  }
}

void FileBatch::Keep(RecordFile folder) {
  // A folder held for many files (HeldFolders) is one handle however it was spelled: known
  // by it, with no look at the folder.
  if (folder.IsBorrowed()) {
    for (const auto& [known, held] : folders_)
      if (held.Handle() == folder.Handle()) return;
    folders_.emplace_back(FileInfo{}, std::move(folder));
    return;
  }
  FileInfo info;
  // A folder that cannot be told apart is kept as one of its own, and synced on its own.
  if (!Files().Inspect(folder.Handle(), &info)) info = FileInfo{};
  for (const auto& [known, held] : folders_)
    if (info.id != 0 && known.device == info.device && known.id == info.id) return;
  folders_.emplace_back(info, std::move(folder));
}

std::string FileBatch::Finish() {
  CommitRound();
  std::string first;
  for (auto& [info, folder] : folders_) {
    try {
      SyncFolder(folder);
    } catch (const GlyphError& e) {
      if (first.empty()) first = e.what();
    }
  }
  folders_.clear();
  return first;
}

}  // namespace gw
