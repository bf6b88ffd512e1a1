// X cursor files on arbitrary bytes behind the magic "Xcur", which the target puts in front.
// Every input must be read or refused with the format's own error, taking no more pixels
// than the file holds; what reads must keep its promises:
// - the checker finds the same images and words every finding without raising;
// - the images written again read back as the same images, grouped by nominal size in a
//   stable order: what the reader divides out of a premultiplied word, the writer's
//   premultiplying gives back, even where the word's colour was above its alpha.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "format/icon_file.h"
#include "format/xcursor_file.h"
#include "promise.h"

namespace {

constexpr char kFuzzTarget[] = "xcursor";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file(gw::xcur::kMagic, gw::xcur::kMagic + 4);
  file.insert(file.end(), data, data + size);
  const gw::Bytes bytes(file.data(), file.size());
  std::vector<gw::XcursorImage> images;
  try {
    images = gw::ReadXcursorFile(bytes);
  } catch (const gw::IconFileError& e) {
    Require(!e.Rule().empty());
    return 0;
  }
  std::size_t pixels = 0;
  for (const gw::XcursorImage& i : images) pixels += i.pixels.ArgbWords().size();
  Require(pixels * 4 <= file.size());
  const gw::XcursorReport report = gw::CheckXcursorFile(bytes);
  Require(report.images == images && report.imageFaults.size() == images.size());
  for (const auto& faults : report.imageFaults)
    for (const gw::ImageFault& f : faults) Require(!f.rule.empty());
  std::stable_sort(images.begin(), images.end(),
                   [](const gw::XcursorImage& a, const gw::XcursorImage& b) {
                     return a.nominalSize < b.nominalSize;
                   });
  Require(gw::ReadXcursorFile(gw::WriteXcursorFile(images)) == images);
  return 0;
}
