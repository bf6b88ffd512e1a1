#include "platform/temp_copy.h"

#include "platform/bmp_codec.h"
#include "platform/byte_order.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/picture_file.h"
#include "platform/record_file.h"

namespace gw {

namespace {

// The copy's colour table always starts right after its two headers.
constexpr std::size_t kTableAt = bmp::kFileHeaderSize + bmp::kInfoHeaderSize;

// How many other names the temporary copy may take when its own is in use.
constexpr int kTempNameTries = 100;

// A file already bearing the copy's name is never touched: the next free name is taken.
std::string CreateTempCopy(const Picture& picture, const std::string& folder,
                           const std::string& sourceFileName) {
  const std::string base = FileNamePart(sourceFileName);
  const std::string prefix = folder.empty() ? std::string() : folder + "/";
  for (int n = 0; n < kTempNameTries; ++n) {
    const std::string name = n == 0 ? base + ".tmp" : base + "." + std::to_string(n) + ".tmp";
    if (SaveBmpExclusive(picture, prefix + name)) return prefix + name;
  }
  throw GlyphError(FormatMessage(msg::kCannotCreateFile, prefix + base + ".tmp"));
}

}  // namespace

TempCopyContents MakeTempCopy(const Picture& picture, const std::string& folder,
                              const std::string& sourceFileName, std::size_t tableBytes,
                              std::size_t pixelBytes) {
  const std::string tempName = CreateTempCopy(picture, folder, sourceFileName);
  TempCopyContents contents{std::vector<std::uint8_t>(tableBytes),
                            std::vector<std::uint8_t>(pixelBytes)};
  RemoveOnFailure removeTemp{tempName};
  RecordFile temp = RecordFile::OpenRead(tempName, 1);
  // The rows are where the copy's own header says they are.
  std::uint8_t offBits[4];
  temp.Seek(bmp::kBfOffBits);
  temp.Read(offBits);
  temp.Seek(static_cast<std::int64_t>(kTableAt));
  temp.Read(contents.table);
  temp.Seek(U32(offBits, 0));
  temp.Read(contents.pixels);
  temp.Close();
  removeTemp.armed = false;
  RecordFile::Erase(tempName);
  return contents;
}

}  // namespace gw
