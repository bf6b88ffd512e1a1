// The walk of a POSIX path, one name at a time from a held folder. It makes no system call
// of its own: every step goes through the file seam, so tests can meet it at any of them.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/placed_file.h"

namespace gw {

namespace {

// The same bound the kernel puts on the links of one walk.
constexpr int kMaxLinkHops = 40;
constexpr std::uint32_t kRoot = 0;

[[noreturn]] void RaiseLastError(bool creating) {
  throw InOutError::FromSystem(LastSystemError(), creating);
}

RecordFile OpenFolder(FileHandle from, const std::string& name, bool creating) {
  RecordFile folder(Files().Open(from, name, OpenFor::Folder));
  if (!folder.IsOpen()) RaiseLastError(creating);
  return folder;
}

// The names of a path, last first, so that the next one to take is at the back; a path that
// ends in '/' ends in ".", as it names a folder.
std::vector<std::string> NamesOf(const std::string& path) {
  std::vector<std::string> names;
  // Sized once: most paths are walked without a link, and so without another name.
  names.reserve(static_cast<std::size_t>(std::count(path.begin(), path.end(), '/')) + 2);
  std::size_t at = 0;
  while (at <= path.size()) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (end > at) names.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  if (path.ends_with('/')) names.push_back(".");
  std::reverse(names.begin(), names.end());
  return names;
}

// The walk's state: the folder it stands in, what that folder is, and the names still to
// take, the next one last (a stack: a walk of every save and read should cost no more than
// its names).
struct Walk {
  RecordFile folder;
  FileInfo at;
  std::vector<std::string> names;
  int hops = 0;
  bool creating = false;

  // Stands in the folder next, opened as `name` from the one before.
  void Enter(RecordFile next, const std::string& name) {
    const FileInfo nextInfo = next.Inspect();
    // Up from the user's own folder: only whoever may write the folder above can move it,
    // and that is where the user chose to keep it.
    const bool upFromOwn = name == ".." && at.owner == Files().User();
    if (!upFromOwn && IsUnsafeStep(at, nextInfo)) throw InOutError(io::kFileAccessDenied);
    folder = std::move(next);
    at = nextInfo;
  }

  // Takes the link `name` in the folder: checked, read, and its names put in front of the
  // rest, to be taken from the link's own folder or, for an absolute link, from the root.
  // False when the name is no link by the time it is opened: swapped meanwhile.
  bool Follow(const std::string& name) {
    // A loop is refused as the kernel refuses it.
    if (++hops > kMaxLinkHops) throw InOutError(io::kFileAccessDenied);
    // The link itself, held: the owner judged is the owner of the link read, even where
    // anyone may put another link under the name meanwhile.
    const RecordFile link(Files().Open(folder.Handle(), name, OpenFor::Link));
    if (!link.IsOpen()) RaiseLastError(creating);
    const FileInfo info = link.Inspect();
    if (info.kind != FileInfo::Kind::Link) return false;
    // The kernel's protected_symlinks rule, widened to every shared folder and every hop.
    if (IsShared(at) &&
        ((info.owner != Files().User() && info.owner != kRoot) || IsUnsafeStep(at, info)))
      throw InOutError(io::kFileAccessDenied);
    std::string to;
    if (!Files().ReadLink(link.Handle(), "", &to)) RaiseLastError(creating);
    if (to.empty()) throw InOutError::FromSystem(syserr::kNotFound, creating);
    const std::vector<std::string> more = NamesOf(to);
    names.insert(names.end(), more.begin(), more.end());
    if (to.starts_with('/')) {
      // The root is everyone's starting point, so no step to it is unsafe.
      folder = OpenFolder(kCurrentFolder, "/", creating);
      at = folder.Inspect();
    }
    return true;
  }
};

}  // namespace

PlacedFile PlaceFile(const std::string& path, bool creating) {
  // As the kernel takes an empty path: it names nothing, not the current directory.
  if (path.empty()) throw InOutError::FromSystem(syserr::kNotFound, creating);
  Walk walk{OpenFolder(kCurrentFolder, path.starts_with('/') ? "/" : ".", creating),
            {},
            NamesOf(path),
            0,
            creating};
  walk.at = walk.folder.Inspect();
  for (;;) {
    std::string name = std::move(walk.names.back());
    walk.names.pop_back();
    if (walk.names.empty()) {
      // The last name: what it is, a link not followed.
      PlacedFile placed{path, std::move(walk.folder), name, false, {}};
      if (!Files().InspectName(placed.folder.Handle(), name, &placed.info)) {
        if (LastSystemError() == syserr::kNotFound) return placed;
        RaiseLastError(creating);
      }
      if (placed.info.kind != FileInfo::Kind::Link) {
        if (IsUnsafeStep(walk.at, placed.info)) throw InOutError(io::kFileAccessDenied);
        placed.exists = true;
        return placed;
      }
      walk.folder = std::move(placed.folder);
      // Swapped for something else since it was looked at: looked at again.
      if (!walk.Follow(name)) walk.names.push_back(std::move(name));
      continue;
    }
    if (name == ".") continue;
    // A folder on the way is opened only as what its name itself is: never through a link,
    // which the walk reads and follows itself.
    const FileHandle next = Files().Open(walk.folder.Handle(), name, OpenFor::Folder);
    if (next != kNoFile) {
      walk.Enter(RecordFile(next), name);
      continue;
    }
    const int err = LastSystemError();
    FileInfo info;
    if (!Files().InspectName(walk.folder.Handle(), name, &info)) RaiseLastError(creating);
    if (info.kind == FileInfo::Kind::Link) {
      if (!walk.Follow(name)) walk.names.push_back(std::move(name));
    } else if (info.kind == FileInfo::Kind::Folder && err != syserr::kAccessDenied) {
      // A folder now, a link when it was opened: swapped meanwhile. Looked at again, as a
      // hop of its own, so that a swap that never ends cannot hold the walk.
      if (++walk.hops > kMaxLinkHops) throw InOutError(io::kFileAccessDenied);
      walk.names.push_back(std::move(name));
    } else {
      // A file where a folder should be, or no right to enter it.
      throw InOutError::FromSystem(err, creating);
    }
  }
}

}  // namespace gw
