#include "support/document_builder.h"

#include <utility>

#include "platform/icon_directory.h"

namespace gw::test {

DocumentImage KeptPng(std::vector<std::uint8_t> png) {
  const ImageHeader h = CheckPng(png);
  DocumentImage image;
  image.width = image.entry.width = h.width;
  image.height = image.entry.height = h.height;
  image.bitCount = h.bitCount;
  image.isPng = true;
  image.entry.planes = 1;
  image.entry.bitCount = static_cast<std::uint16_t>(h.bitCount);
  image.bytes = std::move(png);
  return image;
}

std::vector<std::uint8_t> EncodeImages(std::vector<DocumentImage> images, bool cursor) {
  IconDocument document;
  document.images = std::move(images);
  return EncodeIconDocument(document, cursor);
}

}  // namespace gw::test
