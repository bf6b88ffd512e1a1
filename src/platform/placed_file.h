#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_api.h"
#include "platform/record_file.h"

namespace gw {

// A file as a save or a read takes it: the folder its name lies in, opened once and held,
// and its name there. Every later step names the file relative to that folder, so a folder
// of the path swapped for a link meanwhile changes nothing.
struct PlacedFile {
  std::string path;  // as the caller gave it
  RecordFile folder;
  // Its name in folder; "." when the path names a folder ("icons/").
  std::string name;
  bool exists = false;
  FileInfo info;  // what the name is when it exists; never a link, as links are followed
};

// Places path: on POSIX it is walked from the current directory (or the root) one name at
// a time, each folder opened from the one before it and never through a link, and every
// link on the way, the last name's included, is read and followed by the walk itself, at
// most 40 hops as the kernel allows. In a shared folder (IsShared), whatever the machine's
// own settings say, a link is followed only when it is the user's or root's, and no step is
// taken that would hand the walk to another (IsUnsafeStep): anyone else could steer the
// user into any file the user may reach. Either is refused with "File access denied".
// On Windows the system follows the links of the folder's path, and a link at the last name
// is followed to the file it ends at.
// The last name need not exist. Failures raise the runtime's I/O error; with creating, a
// folder of the path that is missing is a bad name, as the creation of a file words it.
PlacedFile PlaceFile(const std::string& path, bool creating);

// Folders walked once and held for a run of many files, such as a batch. Place places a
// path whose folder was placed before, spelled the same, in the folder held then: only its
// last name is looked at, so the walk's rules (links, owners) are met once per folder, and
// a folder of the path swapped meanwhile changes nothing, as within one save. A link at the
// last name, which may end anywhere, is placed as PlaceFile places the whole path. A folder
// is held as long as the HeldFolders, and every placed file it gives borrows it: it must
// outlive them.
class HeldFolders {
 public:
  HeldFolders() = default;
  HeldFolders(const HeldFolders&) = delete;
  HeldFolders& operator=(const HeldFolders&) = delete;

  PlacedFile Place(const std::string& path, bool creating);

 private:
  struct Held {
    std::string path;  // the folder as spelled, with its final separator
    PlacedFile folder;
  };
  std::vector<Held> held_;
};

// Opens a placed regular file for reading only. What the name shows is judged before
// anything is opened, so a FIFO is never opened and a device never touched: anything but
// a regular file is refused with "File access denied". The file opened must be the one
// looked at, else it was swapped meanwhile and is refused the same way.
// opened, when given, receives what the file opened is (as RecordFile::Inspect gives it).
RecordFile OpenPlacedForReading(const PlacedFile& at, int recordSize, FileInfo* opened = nullptr);

// A folder that anyone but the user may write, whatever its sticky bit: its mode lets
// others write, or a group that someone besides the user and root is in, or it is neither
// the user's nor root's. Any name there may be someone else's plant. None on Windows.
bool IsShared(const FileInfo& folder);

// Whether a step from folder to what lies in it (a folder, a file or a link) would leave
// the hands of the folder's owner in a shared folder that root does not own: its owner, or
// anyone who may write it, may have put there what another owns, to be written as that
// other would never let them.
bool IsUnsafeStep(const FileInfo& folder, const FileInfo& to);

// Reads a whole regular file through the runtime, opened as OpenRead opens it. A file of
// more than maxBytes is refused from its size, unread, with "Cannot open file %s" (and so is
// one that grows past it while it is read), so that a huge or sparse file costs nothing.
std::string ReadWholeFile(const std::string& path, std::size_t maxBytes);
// The same, as bytes: a large file is read once into its buffer, with no copy after. With
// held, the file is placed in the folders held there (a batch's), as PlaceFile would.
std::vector<std::uint8_t> ReadWholeFileBytes(const std::string& path, std::size_t maxBytes,
                                             HeldFolders* held = nullptr);
// The same, into bytes that no zero fill precedes, for a reader that decodes them and lets
// them go.
ScratchBytes ReadWholeFileScratch(const std::string& path, std::size_t maxBytes,
                                  HeldFolders* held = nullptr);

}  // namespace gw
