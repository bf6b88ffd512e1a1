#include <string>

#include "platform/errors.h"
#include "platform/file_api.h"
#include "platform/file_replace.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/replace_steps.h"
#include "platform/windows_api.h"

namespace gw {

namespace {

[[noreturn]] void RaiseLastError(bool creating) {
  throw InOutError::FromSystem(LastSystemError(), creating);
}

// Puts the finished side file in the old file's place. ReplaceFileW keeps the old file's
// attributes, security and creation time, which a rename would lose. The name the old file
// is set aside under is created exclusively first, so that no file planted there is lost.
// Told where to set the old file aside, ReplaceFileW leaves both files under their own
// names on every failure but one, in which the old file is under the set-aside name and is
// moved back.
void ReplaceWithSide(FileHandle folder, const std::string& folderPath, const std::string& target,
                     const std::string& side) {
  RecordFile placeholder;
  const std::string aside = CreateBeside(folder, FileNamePart(target), ".old", false, placeholder);
  placeholder.Close();
  const std::string asidePath = folderPath + aside;
  if (!Files().Replace(target, side, asidePath)) {
    const int err = LastSystemError();
    if (err == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
      Files().Move(asidePath, target, true);
    else
      Files().Remove(folder, aside);
    throw InOutError::FromSystem(err, true);
  }
  // The icon is in place; an old file that cannot be deleted now is only left over.
  Files().Remove(folder, aside);
}

}  // namespace

struct StagedReplace::State {
  explicit State(const PlacedFile& target) : t(target) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    side = RecordFile();
    if (!sideName.empty()) Files().Remove(t.folder.Handle(), sideName);
  }

  const PlacedFile& t;
  std::string folderPath;  // the held folder's whole path, with its last backslash
  RecordFile existing;
  RecordFile side;
  std::string sideName;
};

StagedReplace::StagedReplace(const PlacedFile& t, std::span<const std::uint8_t> bytes) {
  auto state = std::make_unique<State>(t);
  // Whole paths for the calls that take no folder, spelled from the held folder itself.
  std::string& folderPath = state->folderPath;
  if (!Files().PathOf(t.folder.Handle(), &folderPath)) RaiseLastError(true);
  if (!folderPath.ends_with('\\')) folderPath += '\\';

  FileInfo old;
  if (t.exists) {
    // A folder or a device is no file to replace, and a read-only file is refused before
    // anything is made.
    if (t.info.kind != FileInfo::Kind::Regular || (t.info.attributes & FILE_ATTRIBUTE_READONLY))
      throw InOutError(io::kFileAccessDenied);
    // Opened as a write into it would be, so that its security decides who may replace it,
    // and a program that holds it open without sharing refuses the save here.
    state->existing = RecordFile(Files().Open(t.folder.Handle(), t.name, OpenFor::Writing));
    if (!state->existing.IsOpen()) RaiseLastError(false);
    old = state->existing.Inspect();
    if (old.kind != FileInfo::Kind::Regular || old.device != t.info.device || old.id != t.info.id)
      throw InOutError(io::kFileAccessDenied);
    // Every other name of the file must keep showing the same file.
    if (old.links > 1) {
      WriteInPlace(state->existing, bytes, old.size);
      return;
    }
  }

  // Beside the target, then moved over it only once complete: a failure leaves any file
  // already there as it was and no partial file anywhere.
  state->sideName = CreateBeside(t.folder.Handle(), t.name, ".new", t.exists, state->side);
  // A folder the user may not add files to: the old file is written over instead.
  if (state->sideName.empty()) {
    WriteInPlace(state->existing, bytes, old.size);
    return;
  }
  state->side.Write(bytes);
  state_ = std::move(state);
}

StagedReplace::~StagedReplace() = default;
StagedReplace::StagedReplace(StagedReplace&&) noexcept = default;
StagedReplace& StagedReplace::operator=(StagedReplace&&) noexcept = default;

bool StagedReplace::Pending() const {
  return state_ != nullptr;
}

FileHandle StagedReplace::DataFile() const {
  return state_ ? state_->side.Handle() : kNoFile;
}

std::string StagedReplace::PutInPlace() {
  State& s = *state_;
  const std::string target = s.folderPath + s.t.name;
  if (s.existing.IsOpen()) s.existing.Close();
  // Closed before it moves: Windows moves no file that is open without delete sharing.
  s.side.Close();
  const std::string sidePath = s.folderPath + s.sideName;
  if (s.t.exists) ReplaceWithSide(s.t.folder.Handle(), s.folderPath, target, sidePath);
  // A file that appeared at the name meanwhile is not replaced.
  else if (!Files().Move(sidePath, target, false))
    RaiseLastError(true);
  s.sideName.clear();
  state_.reset();
  // Every file was closed before the move, which is the last step here.
  return {};
}

// The one save here syncs no folder either: NTFS logs a name's change before it is made.
void SyncFolder(const RecordFile&) {}

std::string ReplaceFileWith(const PlacedFile& t, std::span<const std::uint8_t> bytes) {
  StagedReplace staged(t, bytes);
  if (!staged.Pending()) return {};
  // On disk before it takes the name: a crash in between cannot leave an empty file.
  if (!Files().Sync(staged.DataFile())) RaiseLastError(true);
  return staged.PutInPlace();
}

}  // namespace gw
