// What placing a file means on every system; the walk itself is in placed_file_*.cpp.
#include "platform/placed_file.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/paths.h"

namespace gw {

namespace {
// The mode bits FileInfo gives on POSIX; Windows gives none, and has no such folder.
constexpr std::uint32_t kOthersMayWrite = 0002;
constexpr std::uint32_t kGroupMayWrite = 0020;
constexpr std::uint32_t kRoot = 0;
}  // namespace

bool IsShared(const FileInfo& folder) {
  FileApi& files = Files();
  const std::uint32_t user = files.User();
  if (folder.mode & kOthersMayWrite) return true;
  if (folder.owner != user && folder.owner != kRoot) return true;
  return (folder.mode & kGroupMayWrite) && files.GroupHasOthers(folder.group, user);
}

bool IsUnsafeStep(const FileInfo& folder, const FileInfo& to) {
  return folder.owner != kRoot && to.owner != folder.owner && IsShared(folder);
}

namespace {

// name in the folder held as `folder`, whose handle the result borrows.
PlacedFile PlaceInHeldFolder(const PlacedFile& folder, const std::string& path, std::string name,
                             bool creating) {
  if (name.empty() || name == "." || name == "..") return PlaceFile(path, creating);
  PlacedFile placed{path, RecordFile::Borrow(folder.folder), std::move(name), false, {}};
  if (!Files().InspectName(placed.folder.Handle(), placed.name, &placed.info)) {
    if (LastSystemError() == syserr::kNotFound) return placed;
    throw InOutError::FromSystem(LastSystemError(), creating);
  }
  if (placed.info.kind == FileInfo::Kind::Link) return PlaceFile(path, creating);
  if (IsUnsafeStep(folder.info, placed.info)) throw InOutError(io::kFileAccessDenied);
  placed.exists = true;
  return placed;
}

}  // namespace

PlacedFile HeldFolders::Place(const std::string& path, bool creating) {
  std::string folder = FolderPart(path);
  std::string name = FileNamePart(path);
  // A bare name lies in the current directory, held as any other folder.
  if (folder.empty()) folder = "./";
  for (const Held& h : held_)
    if (h.path == folder) return PlaceInHeldFolder(h.folder, path, std::move(name), creating);
  PlacedFile placed = PlaceFile(folder, creating);
  // Not a folder after all: the file's own walk says why, as it would without this scope.
  if (!placed.exists || placed.info.kind != FileInfo::Kind::Folder)
    return PlaceFile(path, creating);
  // The same folder by another spelling shares the handle held already.
  for (const Held& h : held_)
    if (placed.info.id != 0 && h.folder.info.device == placed.info.device &&
        h.folder.info.id == placed.info.id) {
      placed.folder = RecordFile::Borrow(h.folder.folder);
      break;
    }
  held_.push_back({std::move(folder), std::move(placed)});
  return PlaceInHeldFolder(held_.back().folder, path, std::move(name), creating);
}

RecordFile OpenPlacedForReading(const PlacedFile& at, int recordSize, FileInfo* openedInfo) {
  if (!at.exists) throw InOutError(io::kFileNotFound);
  if (at.info.kind != FileInfo::Kind::Regular) throw InOutError(io::kFileAccessDenied);
  RecordFile file(Files().Open(at.folder.Handle(), at.name, OpenFor::Reading), recordSize);
  if (!file.IsOpen()) throw InOutError::FromSystem(LastSystemError(), false);
  const FileInfo opened = file.Inspect();
  if (opened.kind != FileInfo::Kind::Regular || opened.device != at.info.device ||
      opened.id != at.info.id)
    throw InOutError(io::kFileAccessDenied);
  if (openedInfo) *openedInfo = opened;
  return file;
}

// Declared with RecordFile; defined here, where a path is placed, as every open by a path is.
RecordFile RecordFile::OpenRead(const std::string& path, int recordSize) {
  return OpenPlacedForReading(PlaceFile(path, false), recordSize);
}

namespace {

// Sized once from the size the file gives (it may still change while it is read) and read
// straight into place: a file of many megabytes then costs one buffer, not a chain of
// doubling copies, whose fresh pages cost more than the reading itself. A file over the cap
// is refused from its size, before a byte of it is read.
template <typename Buffer>
Buffer ReadWhole(const std::string& path, std::size_t maxBytes, HeldFolders* held = nullptr) {
  const PlacedFile placed = held ? held->Place(path, false) : PlaceFile(path, false);
  if (placed.exists && placed.info.kind == FileInfo::Kind::Regular && placed.info.size > maxBytes)
    throw GlyphError(FormatMessage(msg::kCannotOpenFile, path));
  FileInfo opened;
  RecordFile file = OpenPlacedForReading(placed, 1, &opened);
  constexpr std::size_t kFirstChunk = 16384;
  const std::uint64_t size = opened.size;
  if (size > maxBytes) throw GlyphError(FormatMessage(msg::kCannotOpenFile, path));
  // One byte more, so that the read that finds the end needs no growing first; no more than
  // that, as the zero fill of a larger buffer costs more than reading a small file.
  Buffer data;
  data.resize(static_cast<std::size_t>(size) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == data.size()) data.resize(std::min(std::max(used * 2, kFirstChunk), maxBytes + 1));
    auto* at = reinterpret_cast<std::uint8_t*>(data.data()) + used;
    const std::size_t n = file.ReadSome(std::span<std::uint8_t>(at, data.size() - used));
    if (n == 0) break;
    used += n;
    if (used > maxBytes) throw GlyphError(FormatMessage(msg::kCannotOpenFile, path));
  }
  data.resize(used);
  file.Close();
  return data;
}

}  // namespace

std::string ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  return ReadWhole<std::string>(path, maxBytes);
}

std::vector<std::uint8_t> ReadWholeFileBytes(const std::string& path, std::size_t maxBytes,
                                             HeldFolders* held) {
  return ReadWhole<std::vector<std::uint8_t>>(path, maxBytes, held);
}

ScratchBytes ReadWholeFileScratch(const std::string& path, std::size_t maxBytes,
                                  HeldFolders* held) {
  return ReadWhole<ScratchBytes>(path, maxBytes, held);
}

}  // namespace gw
