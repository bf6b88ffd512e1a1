// Apple icon families on arbitrary bytes: the header ("icns" and the whole length) is put in
// front, so that every input reaches the elements. Every input must be read or refused
// with the family's own error; what reads must keep its promises:
// - the elements written again are the file, byte for byte;
// - the checker judges every element without raising, and finds an error in a legacy colour
//   element exactly where decoding it refuses;
// - what a colour element decodes to codes and decodes again to the same pixels.

#include <cstdint>
#include <vector>

#include "format/icns_file.h"
#include "format/icon_file.h"
#include "promise.h"

namespace {

constexpr char kFuzzTarget[] = "icns";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file(gw::icns::kMagic, gw::icns::kMagic + 4);
  const std::uint32_t total = static_cast<std::uint32_t>(size + gw::icns::kHeaderSize);
  for (int shift = 24; shift >= 0; shift -= 8)
    file.push_back(static_cast<std::uint8_t>(total >> shift));
  file.insert(file.end(), data, data + size);
  const gw::Bytes bytes(file.data(), file.size());
  std::vector<gw::IcnsElement> elements;
  try {
    elements = gw::ReadIcnsFile(bytes);
  } catch (const gw::IconFileError& e) {
    Require(!e.Rule().empty());
    return 0;
  }
  Require(gw::WriteIcnsFile(elements) == file);
  const gw::IcnsReport report = gw::CheckIcnsFile(bytes);
  Require(report.elements.size() == elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const gw::IcnsKind* kind = gw::FindIcnsKind(elements[i].type);
    Require(report.elements[i].kind == kind);
    for (const gw::ImageFault& f : report.elements[i].faults) Require(!f.rule.empty());
    if (!kind || kind->encoding != gw::IcnsEncoding::Rgb) continue;
    bool refused = false;
    gw::Picture pixels;
    try {
      pixels = gw::DecodeIcnsRgb(kind->type, elements[i].data, {});
    } catch (const gw::IconFileError&) {
      refused = true;
    }
    Require(gw::HasError(report.elements[i].faults) == refused);
    if (refused) continue;
    const std::vector<std::uint8_t> coded = gw::EncodeIcnsRgb(pixels),
                                    mask = gw::EncodeIcnsMask(pixels);
    Require(gw::DecodeIcnsRgb(kind->type, coded, mask) == pixels);
  }
  return 0;
}
