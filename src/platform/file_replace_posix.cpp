#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/file_api.h"
#include "platform/file_replace.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/replace_steps.h"

namespace gw {

namespace {

constexpr std::uint32_t kAnyWrite = 0222;
constexpr std::uint32_t kNewFileMode = 0666;  // narrowed by the umask, as every program's files are

[[noreturn]] void RaiseLastError(bool creating) {
  throw InOutError::FromSystem(LastSystemError(), creating);
}

// Opens the existing file as an in-place write would, so that the system's own permission
// checks (owner, group, ACLs, read-only mounts) decide who may replace it. Refuses anything
// but the regular file that was looked at.
RecordFile OpenExisting(const PlacedFile& t, FileInfo& old) {
  // Checked before any open: a device is no file to replace, and a FIFO is never opened. A
  // file with no write bit at all is read-only even to root.
  if (t.info.kind != FileInfo::Kind::Regular || (t.info.mode & kAnyWrite) == 0)
    throw InOutError(io::kFileAccessDenied);
  RecordFile file(Files().Open(t.folder.Handle(), t.name, OpenFor::Writing));
  if (!file.IsOpen()) RaiseLastError(false);
  old = file.Inspect();
  if (old.kind != FileInfo::Kind::Regular || old.device != t.info.device || old.id != t.info.id)
    throw InOutError(io::kFileAccessDenied);
  return file;
}

// Gives the side file what others see of the old one: owner and group, every extended
// attribute, the access list among them, and the mode. False when the system refuses any:
// the side file would then show others something else than the old one did. The side file
// is its owner's alone until the last step, so no one gets a right the old file did not
// give: the mode comes last, after the owner, as a change of owner clears the set-id bits,
// and after the access list, which it leaves as it is, as the old file's group bits are its
// list's mask.
bool CarryOver(const RecordFile& side, const RecordFile& existing, const FileInfo& old) {
  FileApi& files = Files();
  if (!files.SetOwner(side.Handle(), old.owner, old.group)) return false;
  std::vector<std::string> names;
  if (!files.ListAttributes(existing.Handle(), &names)) return false;
  std::vector<std::uint8_t> value;
  for (const std::string& name : names)
    if (!files.GetAttribute(existing.Handle(), name, &value) ||
        !files.SetAttribute(side.Handle(), name, value))
      return false;
  return files.SetMode(side.Handle(), old.mode);
}

std::uint32_t NewFileMode() {
  // The umask can only be read by setting it: read once, as this program never changes it,
  // rather than twice a file in a batch of thousands.
  static const mode_t mask = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
  }();
  return kNewFileMode & ~mask;
}

// The side file: one with no name until it is complete where the file system makes one and
// the system can name it, else one under a name no one can guess. Its name is empty when it has
// none. False when the folder lets the user add no file and the old file can be written in place
// instead.
bool CreateSide(const PlacedFile& t, RecordFile& side, std::string& sideName) {
  const FileHandle unnamed = Files().CreateUnnamed(t.folder.Handle());
  if (unnamed != kNoFile) {
    side = RecordFile(unnamed);
    if (Files().MayLinkUnnamed(unnamed, t.folder.Handle())) return true;
    // Without /proc and the right to link a descriptor, it could never take the name.
    side = RecordFile();
    SetLastSystemError(syserr::kNotSupported);
  }
  const int err = LastSystemError();
  if (IsRefusal(err)) {
    if (t.exists) return false;
    RaiseLastError(true);
  }
  // Any other failure says the file system makes no such file.
  sideName = CreateBeside(t.folder.Handle(), t.name, ".new", t.exists, side);
  return !sideName.empty();
}

// Gives the complete side file the target's name.
void PutInPlace(const PlacedFile& t, const RecordFile& side, const std::string& sideName) {
  FileApi& files = Files();
  const FileHandle folder = t.folder.Handle();
  if (sideName.empty() && !t.exists) {
    // A file that appeared meanwhile is not replaced: the link fails on a taken name.
    if (!files.LinkUnnamed(side.Handle(), folder, t.name)) RaiseLastError(true);
    return;
  }
  // A name cannot replace another in one step: a guessed one first, then the rename.
  const std::string named =
      !sideName.empty() ? sideName : MakeBeside(t.name, ".new", false, [&](const std::string& c) {
        return files.LinkUnnamed(side.Handle(), folder, c);
      });
  if (!files.Rename(folder, named, t.name, t.exists)) {
    const int err = LastSystemError();
    files.Remove(folder, named);
    throw InOutError::FromSystem(err, true);
  }
}

}  // namespace

struct StagedReplace::State {
  explicit State(const PlacedFile& target) : t(target) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  const PlacedFile& t;
  RecordFile existing;
  RecordFile side;
  std::string sideName;  // empty while the side file has no name

  ~State() { DiscardSide(); }
  void DiscardSide() {
    side = RecordFile();
    if (!sideName.empty()) Files().Remove(t.folder.Handle(), std::exchange(sideName, {}));
  }
};

StagedReplace::StagedReplace(const PlacedFile& t, std::span<const std::uint8_t> bytes) {
  auto state = std::make_unique<State>(t);
  FileInfo old;
  // Whether the old file may be written over where a new one cannot take its place.
  bool inPlaceAllowed = true;
  if (t.exists) {
    state->existing = OpenExisting(t, old);
    if (old.links > 1) {
      // Every other name of the file must keep showing the same file, unless anyone could
      // have made this one: a second name planted in a shared folder would steer the bytes
      // into the file it names.
      const FileInfo folder = t.folder.Inspect();
      if (!IsShared(folder)) {
        WriteInPlace(state->existing, bytes, old.size);
        return;
      }
      if (old.owner != Files().User() && old.owner != folder.owner)
        throw InOutError(io::kFileAccessDenied);
      inPlaceAllowed = false;
    }
  }
  auto writeInPlace = [&] {
    if (!inPlaceAllowed) throw InOutError(io::kFileAccessDenied);
    WriteInPlace(state->existing, bytes, old.size);
  };

  // Beside the target, then put in its place only once complete: a failure leaves any file
  // already there as it was and no partial file anywhere.
  if (!CreateSide(t, state->side, state->sideName)) {
    writeInPlace();
    return;
  }
  state->side.Write(bytes);
  if (t.exists && !CarryOver(state->side, state->existing, old)) {
    state->DiscardSide();
    writeInPlace();
    return;
  }
  if (!t.exists && !Files().SetMode(state->side.Handle(), NewFileMode())) RaiseLastError(true);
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
  gw::PutInPlace(s.t, s.side, s.sideName);
  s.sideName.clear();
  // The new file is whole under the name now: a close that fails loses nothing written, as
  // its data were synced before.
  std::string late;
  try {
    s.side.Close();
    if (s.existing.IsOpen()) s.existing.Close();
  } catch (const InOutError& e) {
    late = e.what();
  }
  state_.reset();
  return late;
}

void SyncFolder(const RecordFile& folder) {
  if (!Files().Sync(folder.Handle())) RaiseLastError(true);
}

std::string ReplaceFileWith(const PlacedFile& t, std::span<const std::uint8_t> bytes) {
  StagedReplace staged(t, bytes);
  if (!staged.Pending()) return {};
  // On disk before it takes a name, and the folder after: a save reported done survives
  // a power cut.
  if (!Files().Sync(staged.DataFile())) RaiseLastError(true);
  std::string late = staged.PutInPlace();
  try {
    SyncFolder(t.folder);
  } catch (const InOutError& e) {
    if (late.empty()) late = e.what();
  }
  return late;
}

}  // namespace gw
