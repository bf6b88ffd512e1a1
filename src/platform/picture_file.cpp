#include "platform/picture_file.h"

#include "platform/bmp_codec.h"
#include "platform/errors.h"
#include "platform/icon_codec.h"
#include "platform/messages.h"
#include "platform/metafile_codec.h"
#include "platform/record_file.h"

namespace gw {

namespace {
// No picture this program can show needs more; a larger file is refused unread.
constexpr std::size_t kMaxPictureFileSize = std::size_t{64} << 20;
}  // namespace

std::string ExtensionOf(const std::string& path) {
  // From the last dot, unless a folder's name holds it: a path is asked for its extension
  // many times over, and its tail is short where the whole path may not be.
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos) return {};
  std::string ext = path.substr(dot + 1);
  // ASCII only, as tolower in the C locale the program runs in. Letters and digits are no
  // separator on any system: only a tail of other characters is asked for its name part.
  bool plain = true;
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    else if ((c < 'a' || c > 'z') && (c < '0' || c > '9'))
      plain = false;
  }
  if (!plain && FileNamePart(ext).size() != ext.size()) return {};
  return ext;
}

namespace {
using Decoder = Picture (*)(Bytes);

Decoder DecoderFor(const std::string& ext) {
  if (ext == "bmp") return DecodeBmp;
  if (ext == "ico") return DecodeIco;
  if (ext == "wmf") return DecodeWmf;
  if (ext == "emf") return DecodeEmf;
  throw GlyphError(FormatMessage(msg::kUnknownExtension, ext));
}
}  // namespace

Picture DecodePicture(const std::string& extension, Bytes data) {
  return DecoderFor(extension)(data);
}

Picture LoadPictureFromFile(const std::string& path) {
  std::optional<std::uint8_t> probe;
  return LoadPictureFromFile(path, 0, probe);
}

Picture LoadPictureFromFile(const std::string& path, std::size_t probeOffset,
                            std::optional<std::uint8_t>& probe) {
  // The extension is judged before the file is opened: a missing file with an unknown
  // extension reports the extension.
  const Decoder decode = DecoderFor(ExtensionOf(path));
  ScratchBytes data;
  try {
    data = ReadWholeFileScratch(path, kMaxPictureFileSize);
  } catch (const InOutError&) {
    throw GlyphError(FormatMessage(msg::kCannotOpenFile, path));
  }
  probe.reset();
  if (probeOffset < data.size()) probe = data[probeOffset];
  return decode(Bytes(data.data(), data.size()));
}

std::string FolderPart(const std::string& path) {
  return path.substr(0, path.size() - FileNamePart(path).size());
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
  if (folder.empty() || FolderPart(folder + name) == folder) return folder + name;
  return folder + "/" + name;
}

}  // namespace gw
