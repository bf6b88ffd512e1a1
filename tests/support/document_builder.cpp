/*
 * Wraps the core's image and document types so that tests get a PNG image or encoded icon bytes in
 * one call.
 */
#include "support/document_builder.h"

#include <utility>

#include "format/icon_file.h"

namespace gw::test {

DocumentImage KeptPng(std::vector<std::uint8_t> png) {
  return DocumentImage::FromPng(std::move(png));
}

std::vector<std::uint8_t> EncodeImages(std::vector<DocumentImage> images, bool cursor) {
  const IconDocument document(std::move(images));
  return EncodeIconDocument(document, cursor);
}

}  // namespace gw::test
