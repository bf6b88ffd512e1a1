// What placing a file means on every system; the walk itself is in placed_file_*.cpp.
#include "platform/placed_file.h"

#include "platform/errors.h"

namespace gw {

namespace {
// The mode bits FileInfo gives on POSIX; Windows gives none, and has no such folder.
constexpr std::uint32_t kStickyBit = 01000;
constexpr std::uint32_t kOthersMayWrite = 0002;
}  // namespace

bool IsSharedSticky(const FileInfo& folder) {
  return (folder.mode & kStickyBit) && (folder.mode & kOthersMayWrite);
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

}  // namespace gw
