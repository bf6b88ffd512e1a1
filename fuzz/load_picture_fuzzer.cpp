// Loads a picture from arbitrary bytes with the decoder that GLYPHWRIGHT_FUZZ_EXTENSION
// names, as opening a file of that extension does. The only acceptable failure is one of
// the program's own errors; a crash, a sanitizer report, any other exception, a broken
// picture or an allocation past libFuzzer's limit is a finding.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "format/bmp_codec.h"
#include "format/icon_codec.h"
#include "format/picture_decode.h"
#include "platform/errors.h"
#include "platform/paths.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// What the rest of the program takes for granted about every picture a decoder returns.
void CheckPicture(const gw::Picture& p) {
  if (p.IsEmpty()) return;
  Require(p.Width() > 0 && p.Height() > 0);
  Require(p.Width() <= gw::bmp::kMaxDimension && p.Height() <= gw::bmp::kMaxDimension);
  // The view renders every picture at its size, metafiles and icons too.
  Require(std::int64_t{p.Width()} * p.Height() <= gw::bmp::kMaxPixels);
  if (!p.IsBitmap()) return;
  if (p.HasColorTable()) {
    // Palette bitmaps carry their full table and no pixel names an entry beyond it.
    Require(p.BitDepth() <= 8 && p.ColorTable().size() == std::size_t{1} << p.BitDepth());
    for (int y = 0; y < p.Height(); ++y) {
      const std::uint8_t* row = p.IndexRow(y);
      for (int x = 0; x < p.Width(); ++x) Require(row[x] < p.ColorTable().size());
    }
  } else if (p.HasAlpha()) {
    // Alpha bitmaps hold every 0xAARRGGBB word; only their size is theirs to keep.
    Require(p.BitDepth() == 32);
    Require(p.Width() <= gw::Picture::kMaxAlphaSide && p.Height() <= gw::Picture::kMaxAlphaSide);
  } else {
    Require(p.BitDepth() > 8);
    for (int y = 0; y < p.Height(); ++y)
      for (int x = 0; x < p.Width(); ++x) Require(p.RawPixel(x, y) <= 0xFFFFFF);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    CheckPicture(gw::DecodePicture(GLYPHWRIGHT_FUZZ_EXTENSION, gw::Bytes(data, size)));
  } catch (const gw::GlyphError&) {
    // Refused with a message: exactly what a hostile file should get.
  }
  return 0;
}
