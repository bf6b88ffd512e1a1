#include "format/picture_decode.h"

#include "format/bmp_codec.h"
#include "format/icon_codec.h"
#include "format/metafile_codec.h"
#include "platform/errors.h"
#include "platform/messages.h"

namespace gw {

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

void RequireKnownExtension(const std::string& extension) {
  DecoderFor(extension);
}

}  // namespace gw
