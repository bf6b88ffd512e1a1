#include "platform/temp_copy.h"

#include "platform/bmp_codec.h"
#include "platform/byte_order.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/picture_file.h"
#include "platform/record_file.h"

namespace gw {

namespace {

// How many names the copy may take when its own is in use.
constexpr int kTempNameTries = 100;
// Where the copy's colour table starts: right behind its 14-byte file header and 40-byte
// info header, which is where EncodeBmp puts it.
constexpr std::int64_t kTableAt = 54;

}  // namespace

TempCopyContents MakeTempCopy(const Picture& picture, const std::string& folder,
                              const std::string& sourceFileName, std::size_t tableBytes,
                              std::size_t pixelBytes) {
  const std::vector<std::uint8_t> bytes = EncodeBmp(picture);
  const std::string base = FileNamePart(sourceFileName);
  // Declared before the copy, so destroyed after it: Windows erases no file that is open.
  RemoveOnFailure removeCopy;
  RecordFile copy;
  std::string path;
  for (int n = 0; n < kTempNameTries && !copy.IsOpen(); ++n) {
    path = PathInFolder(folder, n == 0 ? base + ".tmp" : base + "." + std::to_string(n) + ".tmp");
    try {
      if (RecordFile::CreateExclusive(path, 1, copy)) removeCopy.path = path;
    } catch (const InOutError&) {
      throw GlyphError(FormatMessage(msg::kCannotCreateFile, path));
    }
  }
  if (!copy.IsOpen())
    throw GlyphError(FormatMessage(msg::kCannotCreateFile, PathInFolder(folder, base + ".tmp")));

  try {
    copy.Write(bytes);
  } catch (const InOutError&) {
    copy = RecordFile();
    throw GlyphError(msg::kStreamWriteError);
  }
  // Read back through the descriptor that wrote it: whatever another user puts under the
  // name meanwhile is never read, and a FIFO there is never waited on.
  TempCopyContents contents;
  std::uint8_t offBits[4];  // bfOffBits
  copy.Seek(bmp::kBfOffBits);
  copy.Read(offBits);
  contents.table.resize(tableBytes);
  copy.Seek(kTableAt);
  copy.Read(contents.table);
  contents.pixels.resize(pixelBytes);
  copy.Seek(U32(offBits, 0));
  copy.Read(contents.pixels);
  copy.Close();
  removeCopy.armed = false;
  RecordFile::Erase(path);
  return contents;
}

}  // namespace gw
