/*
 * Maps a picture file's extension to one decoder and runs it on the bytes; the comparison is
 * exact, so "BMP" or ".bmp" ends in the throw as an unknown extension does.
 */
#include "format/picture_decode.h"

#include "format/bmp_codec.h"
#include "format/icon_codec.h"
#include "format/metafile_codec.h"
#include "platform/errors.h"
#include "platform/messages.h"

namespace gw {

PictureDecoder DecoderFor(const std::string& extension) {
  if (extension == "bmp") return DecodeBmp;
  if (extension == "ico") return DecodeIco;
  if (extension == "wmf") return DecodeWmf;
  if (extension == "emf") return DecodeEmf;
  throw GlyphError(FormatMessage(msg::kUnknownExtension, extension));
}

Picture DecodePicture(const std::string& extension, Bytes data) {
  return DecoderFor(extension)(data);
}

}  // namespace gw
