// Palette images from true-colour ones: the mask from alpha, transparent pixels on a
// pure black entry, and no more error than ImageMagick's own quantising.

#include "core/quantise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "format/png_pixels.h"
#include "platform/errors.h"
#include "support/bmp_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace gw {
namespace {

// Smooth shading under a few flat shapes and some noise: what a logo or a photograph
// asks of a palette.
Picture Artwork(int size, bool withAlpha) {
  // The result depends only on the arguments, so two calls with the same ones give the same
  // pixels.
  Picture p = Picture::AlphaBitmap(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Red rises from left to right and green from top to bottom. At size 64 the last column gets
      // 255 * 63 / 64 = 251.
      std::uint32_t r = static_cast<std::uint32_t>(255 * x / size);
      std::uint32_t g = static_cast<std::uint32_t>(255 * y / size);
      std::uint32_t b = static_cast<std::uint32_t>((x * y) % 97 + 80);
      // Flat 12 x 12 tiles replace the shading where the tile column and row add up to a multiple
      // of 4: tile (0, 0) and tile (1, 3), for example.
      if ((x / 12 + y / 12) % 4 == 0) r = 250, g = 200, b = 20;
      std::uint32_t a = 255;
      // The ramp wraps at 256, so at size 64 clear, partial and opaque pixels are mixed all over
      // the picture: (0, 0) has alpha 0, (63, 0) has 252 and (1, 36) wraps to 0.
      if (withAlpha) a = static_cast<std::uint32_t>((x * 4 + y * 7) % 256);
      p.SetRawPixel(x, y, a << 24 | r << 16 | g << 8 | b);
    }
  return p;
}

TEST(Quantise, TheMaskIsTheTransparentAlphaAndTheirPixelsPureBlack) {
  const Picture source = Artwork(64, true);
  // One bit is the tightest case: the transparent pixels need a pure black entry, which leaves a
  // single entry for other colours.
  for (const int depth : {1, 4, 8}) {
    SCOPED_TRACE(std::to_string(depth) + " bits");
    const QuantisedImage q = Quantise(source, depth);
    ASSERT_TRUE(q.picture.IsBitmap());
    EXPECT_EQ(q.picture.BitDepth(), depth);
    // The table has its full 2, 16 or 256 entries, however many the pixels use.
    EXPECT_EQ(q.picture.ColorTable().size(), std::size_t{1} << depth);
    EXPECT_FALSE(q.picture.HasAlpha());
    int transparent = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const std::uint32_t a = source.RawPixel(x, y) >> 24;
        // The expected mask comes from the source alpha alone, so it must be the same at each
        // depth.
        const bool clear = a < static_cast<std::uint32_t>(kOpaqueAlpha);
        ASSERT_EQ(q.mask.IsMarked(x, y), clear) << x << "," << y << " alpha " << a;
        if (clear) {
          ++transparent;
          // Pixel gives the colour, so the test does not care which index holds black.
          ASSERT_EQ(q.picture.Pixel(x, y), clBlack) << x << "," << y;
        }
      }
    EXPECT_EQ(q.mask.MarkedCount(), transparent);
  }
  // The ends of alpha and both sides of the threshold.
  const Picture edges = Picture::AlphaBitmap(
      6, 1, {0x00FF0000u, 0x01FF0000u, 0x7FFF0000u, 0x80FF0000u, 0xFEFF0000u, 0xFFFF0000u});
  const QuantisedImage q = Quantise(edges, 4);
  // Alphas 0x00, 0x01 and 0x7F are marked; 0x80, 0xFE and 0xFF are not.
  for (int x = 0; x < 6; ++x) EXPECT_EQ(q.mask.IsMarked(x, 0), x < 3) << x;
  EXPECT_EQ(q.picture.Pixel(5, 0), RGB(255, 0, 0));
}

TEST(Quantise, AFewColoursAreKeptExactly) {
  // Three colours and no transparency: any depth that holds them keeps each as it is.
  const std::uint32_t colours[] = {0xFF123456u, 0xFFFEDCBAu, 0xFF00FF00u};
  Picture p = Picture::AlphaBitmap(9, 7);
  // Each row shifts the cycle of three by two: row 0 starts with colours 0, 1, 2 and row 1 with 2,
  // 0, 1.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) p.SetRawPixel(x, y, colours[(x + 2 * y) % 3]);
  // One bit is left out because two entries cannot hold three colours.
  for (const int depth : {4, 8}) {
    const QuantisedImage q = Quantise(p, depth);
    EXPECT_FALSE(q.mask.Any());
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) ASSERT_EQ(q.picture.Pixel(x, y), p.Pixel(x, y)) << depth;
  }
  // Two colours in one bit.
  Picture two = Picture::AlphaBitmap(4, 4);
  // With no transparent pixel, no entry has to be black, so both entries are free for the two
  // colours of this checkerboard.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) two.SetRawPixel(x, y, (x + y) % 2 ? 0xFFFFFFFFu : 0xFF804020u);
  const QuantisedImage q = Quantise(two, 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_EQ(q.picture.Pixel(x, y), two.Pixel(x, y));
  // Two colours would fit in two bits, but that depth is refused whatever the picture holds.
  EXPECT_THROW(Quantise(two, 2), GlyphError);
  // Nothing opaque at all: every pixel marked, on black.
  const QuantisedImage clear = Quantise(Picture::AlphaBitmap(3, 2), 8);
  EXPECT_EQ(clear.mask.MarkedCount(), 6);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(clear.picture.Pixel(x, 1), clBlack);
}

#ifndef _WIN32
// The mean of the squared differences of red, green and blue.
double MeanSquaredError(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int s : {0, 8, 16}) {
      // Converting before subtracting matters: the channels are unsigned, and a negative
      // difference would wrap round.
      const double d =
          static_cast<double>((a[i] >> s) & 0xFF) - static_cast<double>((b[i] >> s) & 0xFF);
      sum += d * d;
    }
  return sum / (3.0 * static_cast<double>(a.size()));
}

TEST(Quantise, ErrsNoMoreThanImageMagicksColours) {
  if (test::RunProcess("/bin/sh", {"-c", "command -v convert"}).status != 0)
    GTEST_SKIP() << "no ImageMagick to compare with (Debian imagemagick)";
  test::TempDir dir;
  // Opaque artwork keeps the comparison to colour alone, with no entry needed for transparent
  // pixels.
  const Picture source = Artwork(64, false);
  test::WriteFileBytes(dir.File("source.png"), EncodePng(source));
  for (const int depth : {1, 4, 8}) {
    const int colours = 1 << depth;
    SCOPED_TRACE(std::to_string(colours) + " colours");
    const std::string out = dir.File("magick-" + std::to_string(colours) + ".png");
    // The word "sh" fills $0, so the source, the colour count and the output become $1 to $3;
    // quoted in the script, they survive spaces in the temporary path. The PNG32 prefix makes the
    // output RGBA rather than a palette image.
    const test::ProcessResult r =
        test::RunProcess("/bin/sh", {"-c", "convert \"$1\" -colors \"$2\" \"PNG32:$3\"", "sh",
                                     dir.File("source.png"), std::to_string(colours), out});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::uint8_t> magickPng = test::ReadFileBytes(out);
    const Picture magick = DecodePngPixels(Bytes(magickPng.data(), magickPng.size()));
    const QuantisedImage ours = Quantise(source, depth);
    // Both results are measured against the same source as rendered ARGB, so a palette picture and
    // a true-colour one compare alike.
    const double oursError = MeanSquaredError(ours.picture.RenderArgb(), source.RenderArgb());
    const double magickError = MeanSquaredError(magick.RenderArgb(), source.RenderArgb());
    // Printed on success too, so the margin at each depth can be seen in the test log.
    std::printf("%d colours: mean squared error %.1f, ImageMagick's %.1f\n", colours, oursError,
                magickError);
    EXPECT_LE(oursError, magickError);
  }
}
#endif

}  // namespace
}  // namespace gw
