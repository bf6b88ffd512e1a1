#include "core/picture_file.h"

#include "format/picture_decode.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/placed_file.h"
#include "platform/record_file.h"

namespace gw {

namespace {
// No picture this program can show needs more; a larger file is refused unread.
constexpr std::size_t kMaxPictureFileSize = std::size_t{64} << 20;
}  // namespace

Picture LoadPictureFromFile(const std::string& path) {
  std::optional<std::uint8_t> probe;
  return LoadPictureFromFile(path, 0, probe);
}

Picture LoadPictureFromFile(const std::string& path, std::size_t probeOffset,
                            std::optional<std::uint8_t>& probe, HeldFolders* held) {
  // The extension is judged before the file is opened: a missing file with an unknown
  // extension reports the extension.
  const PictureDecoder decode = DecoderFor(ExtensionOf(path));
  ScratchBytes data;
  try {
    data = ReadWholeFileScratch(path, kMaxPictureFileSize, held);
  } catch (const InOutError&) {
    throw GlyphError(FormatMessage(msg::kCannotOpenFile, path));
  }
  probe.reset();
  if (probeOffset < data.size()) probe = data[probeOffset];
  return decode(Bytes(data.data(), data.size()));
}

}  // namespace gw
