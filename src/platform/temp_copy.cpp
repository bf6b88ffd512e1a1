#include "platform/temp_copy.h"

#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/replace_steps.h"

#include <utility>

namespace gw {

namespace {

// The copy, and the name it has in its folder ("" while it has none). Destroyed while
// named, it is closed and then erased: on the way out of a failure, whose own error is the
// one reported, so a failure to erase is not.
struct Copy {
  RecordFile file;
  FileHandle folder = kNoFile;
  std::string name;

  Copy() = default;
  Copy(const Copy&) = delete;
  Copy& operator=(const Copy&) = delete;
  ~Copy() {
    file = RecordFile();  // Windows erases no file that is open
    if (!name.empty()) Files().Remove(folder, name);
  }

  // Closes the copy and erases it; a name the system already erased is gone as it should.
  void Discard() {
    file.Close();
    const std::string named = std::exchange(name, {});
    if (!named.empty() && !Files().Remove(folder, named) && LastSystemError() != syserr::kNotFound)
      throw InOutError::FromSystem(LastSystemError(), false);
  }
};

// Makes the copy in folder. False when the folder lets the user add no file; other
// failures raise.
bool CreateIn(FileHandle folder, const std::string& stem, Copy& copy) {
  copy.folder = folder;
  const FileHandle unnamed = Files().CreateUnnamed(folder);
  if (unnamed != kNoFile) {
    copy.file = RecordFile(unnamed);
    return true;
  }
  if (IsRefusal(LastSystemError())) return false;
  // Any other failure says the file system (or the system) makes no unnamed file.
  copy.name = CreateBeside(folder, stem, ".tmp", true, copy.file, OpenFor::CreatingTemporary);
  return !copy.name.empty();
}

}  // namespace

ScratchBytes MakeTempCopy(ScratchBytes bytes, const PlacedFile& target,
                          const std::string& sourceFileName) {
  const std::string stem = FileNamePart(sourceFileName);
  // The name the message gives, made only for the message.
  const auto cannotCreate = [&] {
    return GlyphError(FormatMessage(msg::kCannotCreateFile,
                                    PathInFolder(FolderPart(target.path), stem + ".tmp")));
  };
  // The current directory, opened only when the target's folder takes no file of the user's
  // (an icon of theirs there is then written in place): a batch run from a folder the user
  // cannot write saves beside the icon, and one into a folder the user cannot write still
  // has somewhere to make its copy.
  RecordFile here;
  Copy copy;
  try {
    if (!CreateIn(target.folder.Handle(), stem, copy)) {
      here = RecordFile(Files().Open(kCurrentFolder, ".", OpenFor::Folder));
      if (!here.IsOpen() || !CreateIn(here.Handle(), stem, copy)) throw cannotCreate();
    }
  } catch (const InOutError&) {
    throw cannotCreate();
  }

  try {
    copy.file.Write(bytes);
  } catch (const InOutError&) {
    throw GlyphError(msg::kStreamWriteError);
  }
  // Read back through the descriptor that wrote it: nothing another user does with a name
  // can put other bytes in front of the save. Whole, in one read, into the bytes written
  // (no longer needed).
  copy.file.Seek(0);
  copy.file.Read(bytes);
  copy.Discard();
  return bytes;
}

}  // namespace gw
