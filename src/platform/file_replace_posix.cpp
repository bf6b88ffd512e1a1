#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file_api.h"
#include "platform/file_replace.h"
#include "platform/picture_file.h"
#include "platform/record_file.h"
#include "platform/replace_steps.h"

namespace gw {

namespace {

// The same bound the kernel puts on a chain of links.
constexpr int kMaxLinkHops = 40;
constexpr std::uint32_t kAnyWrite = 0222;
constexpr std::uint32_t kNewFileMode = 0666;  // narrowed by the umask, as every program's files are

[[noreturn]] void RaiseLastError(bool creating) {
  throw InOutError::FromSystem(LastSystemError(), creating);
}

RecordFile OpenFolder(FileHandle from, const std::string& path) {
  RecordFile folder(Files().Open(from, path, OpenFor::Folder));
  if (!folder.IsOpen()) RaiseLastError(true);
  return folder;
}

// The name the bytes finally go to, and its folder, opened once: every later step names
// the file relative to it, so a folder of the path swapped for a link meanwhile changes
// nothing.
struct Target {
  RecordFile folder;
  std::string name;
  bool exists = false;
  FileInfo info;  // what the name is, when it exists
};

// A link in a sticky folder that others may write is followed only when it is the user's
// or the folder's owner's: else whoever planted it could steer the save into any file the
// user may write. The kernel's protected_symlinks rule, applied whatever the machine's
// setting.
void CheckLinkMayBeFollowed(const RecordFile& folder, const FileInfo& link) {
  const FileInfo f = folder.Inspect();
  const bool shared = (f.mode & S_ISVTX) && (f.mode & S_IWOTH);
  if (shared && link.owner != Files().User() && link.owner != f.owner)
    throw InOutError(io::kFileAccessDenied);
}

// Links at path are followed, one hop at a time, to the name they end at, which need not
// exist yet (a dangling link makes the file it names).
Target Resolve(const std::string& path) {
  Target t{OpenFolder(kCurrentFolder, FolderPart(path)), FileNamePart(path), false, {}};
  for (int hops = 0;; ++hops) {
    if (t.name.empty()) throw InOutError(io::kFileAccessDenied);  // a folder's path
    if (!Files().InspectName(t.folder.Handle(), t.name, &t.info)) {
      if (LastSystemError() == syserr::kNotFound) return t;
      RaiseLastError(true);
    }
    if (t.info.kind != FileInfo::Kind::Link) {
      t.exists = true;
      return t;
    }
    // A loop is refused as the kernel refuses it, and so is a link no one may follow.
    if (hops == kMaxLinkHops) throw InOutError(io::kFileAccessDenied);
    CheckLinkMayBeFollowed(t.folder, t.info);
    std::string to;
    if (!Files().ReadLink(t.folder.Handle(), t.name, &to)) RaiseLastError(true);
    const std::string folder = FolderPart(to);
    // A relative link is read from the folder it lies in.
    if (!folder.empty())
      t.folder = OpenFolder(to.starts_with('/') ? kCurrentFolder : t.folder.Handle(), folder);
    t.name = FileNamePart(to);
  }
}

// Opens the existing file as an in-place write would, so that the system's own permission
// checks (owner, group, ACLs, read-only mounts) decide who may replace it. Refuses anything
// but the regular file that was looked at.
RecordFile OpenExisting(const Target& t, FileInfo& old) {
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

// Gives the side file what others see of the old one: owner and group, mode, and every
// extended attribute, the access list among them. False when the system refuses any: the
// side file would then show others something else than the old one did. The mode comes
// after the owner, as a change of owner clears the set-id bits, and the access list after
// the mode, whose group bits are the list's mask.
bool CarryOver(const RecordFile& side, const RecordFile& existing, const FileInfo& old) {
  FileApi& files = Files();
  if (!files.SetOwner(side.Handle(), old.owner, old.group) ||
      !files.SetMode(side.Handle(), old.mode))
    return false;
  std::vector<std::string> names;
  if (!files.ListAttributes(existing.Handle(), &names)) return false;
  std::vector<std::uint8_t> value;
  for (const std::string& name : names)
    if (!files.GetAttribute(existing.Handle(), name, &value) ||
        !files.SetAttribute(side.Handle(), name, value))
      return false;
  return true;
}

std::uint32_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return kNewFileMode & ~mask;
}

// The side file: one with no name until it is complete where the file system makes one,
// else one under a name no one can guess. Its name is empty when it has none. False when
// the folder lets the user add no file and the old file can be written in place instead.
bool CreateSide(const Target& t, RecordFile& side, std::string& sideName) {
  const FileHandle unnamed = Files().CreateUnnamed(t.folder.Handle());
  if (unnamed != kNoFile) {
    side = RecordFile(unnamed);
    return true;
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
void PutInPlace(const Target& t, RecordFile& side, const std::string& sideName) {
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

void ReplaceFileWith(const std::string& path, std::span<const std::uint8_t> bytes) {
  const Target t = Resolve(path);
  RecordFile existing;
  FileInfo old;
  if (t.exists) {
    existing = OpenExisting(t, old);
    // Every other name of the file must keep showing the same file.
    if (old.links > 1) return WriteInPlace(existing, bytes, old.size);
  }

  // Beside the target, then put in its place only once complete: a failure leaves any file
  // already there as it was and no partial file anywhere.
  RecordFile side;
  std::string sideName;
  if (!CreateSide(t, side, sideName)) return WriteInPlace(existing, bytes, old.size);
  auto discard = [&] {
    side = RecordFile();
    if (!sideName.empty()) Files().Remove(t.folder.Handle(), sideName);
  };
  try {
    side.Write(bytes);
    if (t.exists && !CarryOver(side, existing, old)) {
      discard();
      return WriteInPlace(existing, bytes, old.size);
    }
    if (!t.exists && !Files().SetMode(side.Handle(), NewFileMode())) RaiseLastError(true);
    // On disk before it takes a name, and the folder after: a save reported done survives
    // a power cut.
    side.Sync();
    PutInPlace(t, side, sideName);
  } catch (const InOutError&) {
    discard();
    throw;
  }
  sideName.clear();
  if (!Files().Sync(t.folder.Handle())) RaiseLastError(true);
  side.Close();
  if (existing.IsOpen()) existing.Close();
}

}  // namespace gw
