// The PNG checks on arbitrary bytes behind a PNG signature: every input is judged without
// a crash, a leak or an allocation the input cannot back, and the refusing form refuses
// exactly the inputs with an error, with that error's words.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "format/icon_file.h"
#include "format/png_check.h"
#include "promise.h"

namespace {

constexpr char kFuzzTarget[] = "png check";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The signature is given, so that no mutation is spent on inputs no caller would pass.
  std::vector<std::uint8_t> png(gw::png::kSignature, gw::png::kSignature + gw::png::kSignatureSize);
  png.insert(png.end(), data, data + size);
  const gw::Bytes bytes(png.data(), png.size());
  const std::vector<gw::ImageFault> faults = gw::CheckPngData(bytes);
  std::string firstError;
  for (const gw::ImageFault& f : faults) {
    Require(!f.rule.empty());
    if (f.severity == gw::Severity::Error && firstError.empty()) firstError = f.rule;
  }
  Require(gw::HasError(faults) == !firstError.empty());
  try {
    gw::RequireSoundPng(bytes);
    Require(firstError.empty());
  } catch (const gw::IconFileError& e) {
    Require(e.what() == std::string("Icon image is not valid") && e.Rule() == firstError);
  }
  return 0;
}
