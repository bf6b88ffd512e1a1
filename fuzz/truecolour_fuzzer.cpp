// Decodes a true-colour source from arbitrary bytes, a BMP or a PNG as its signature says,
// then makes of it what icons are made of: a smaller copy by each filter, a palette image
// and a PNG that must read back to the same pixels. The only acceptable failure is one of
// the program's own errors; a crash, a sanitizer report, any other exception, a broken
// picture or an allocation past libFuzzer's limit is a finding.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/quantise.h"
#include "core/resample.h"
#include "format/bmp_codec.h"
#include "format/png_pixels.h"
#include "platform/errors.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool IsPng(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

// A PNG of up to 4096 x 4096 whose rows deflate well is a valid source of 64 MiB, more than
// libFuzzer's limit on one allocation: such claims are left to the hostile-file tests, and
// the fuzzer spends its time on the sizes it can afford.
constexpr std::uint64_t kMostPixels = std::uint64_t{1} << 20;
bool AffordablePng(const std::uint8_t* data, std::size_t size) {
  if (size < 24) return true;  // refused before any size is read
  const auto big = [&](std::size_t at) {
    return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
           std::uint32_t{data[at + 2]} << 8 | data[at + 3];
  };
  return std::uint64_t{big(16)} * big(20) <= kMostPixels;
}

// Resampling and quantising cost in proportion to the pixels; beyond this a run spends its
// time there rather than in the decoders.
constexpr int kMostMadeFrom = 64 * 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool png = IsPng(data, size);
  if (png && !AffordablePng(data, size)) return 0;
  gw::Picture p;
  try {
    p = png ? gw::DecodePngPixels(gw::Bytes(data, size)) : gw::DecodeBmp(gw::Bytes(data, size));
  } catch (const gw::GlyphError&) {
    return 0;  // refused with a message: exactly what a hostile file should get
  }
  if (p.IsEmpty()) return 0;
  Require(p.IsBitmap());
  Require(p.Width() > 0 && p.Height() > 0);
  if (png) Require(p.HasAlpha());
  if (p.HasAlpha())
    Require(p.Width() <= gw::Picture::kMaxAlphaSide && p.Height() <= gw::Picture::kMaxAlphaSide);
  if (std::int64_t{p.Width()} * p.Height() > kMostMadeFrom) return 0;
  const std::vector<std::uint32_t> argb = p.RenderArgb();

  for (const gw::ResampleFilter filter :
       {gw::ResampleFilter::Default, gw::ResampleFilter::Nearest}) {
    const gw::Picture half = gw::Resample(p, (p.Width() + 1) / 2, (p.Height() + 1) / 2, filter);
    Require(half.HasAlpha() && half.Width() == (p.Width() + 1) / 2);
  }
  const gw::QuantisedImage q = gw::Quantise(p, 4);
  Require(q.picture.ColorTable().size() == 16);
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < p.Width(); ++x) {
      // Transparent pixels are marked and point at pure black.
      const bool clear = (argb[static_cast<std::size_t>(y * p.Width() + x)] >> 24) <
                         static_cast<std::uint32_t>(gw::kOpaqueAlpha);
      Require(q.mask.IsMarked(x, y) == clear);
      if (clear) Require(q.picture.Pixel(x, y) == gw::clBlack);
    }
  const std::vector<std::uint8_t> encoded = gw::EncodePng(p);
  Require(gw::DecodePngPixels(gw::Bytes(encoded.data(), encoded.size())).RenderArgb() == argb);
  return 0;
}
