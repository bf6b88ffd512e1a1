// Resampling true-colour pictures: premultiplied filtering keeps a soft edge's colour, and
// nearest keeps pixel art's own pixels.

#include "core/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace gw {
namespace {

constexpr std::uint32_t kDiscColour = 0x2080E0;  // red 32, green 128, blue 224

// A disc of one colour whose edge fades over a few pixels, on pixels of alpha 0 whose
// colour is under: black, as most writers leave it, or white, to tint a careless filter.
Picture SoftDisc(int size, std::uint32_t under) {
  Picture p = Picture::AlphaBitmap(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
      const double inside = size * 0.4 - std::sqrt(dx * dx + dy * dy);
      const auto a = static_cast<std::uint32_t>(
          std::lround(255 * std::fmin(1.0, std::fmax(0.0, inside / (size / 32.0)))));
      p.SetRawPixel(x, y, a == 0 ? under : a << 24 | kDiscColour);
    }
  return p;
}

int ChannelError(std::uint32_t argb) {
  int worst = 0;
  for (int s : {0, 8, 16})
    worst = std::max(worst, std::abs(static_cast<int>((argb >> s) & 0xFF) -
                                     static_cast<int>((kDiscColour >> s) & 0xFF)));
  return worst;
}

TEST(Resample, ASoftDiscKeepsItsColourToItsLastVisiblePixel) {
  for (const std::uint32_t under : {0x00000000u, 0x00FFFFFFu}) {
    const Picture disc = SoftDisc(256, under);
    for (const int size : {128, 48, 32, 20, 16}) {
      SCOPED_TRACE("from 256 to " + std::to_string(size) + " over " +
                   (under == 0 ? "black" : "white"));
      const Picture out = Resample(disc, size, size, ResampleFilter::Default);
      ASSERT_TRUE(out.HasAlpha());
      ASSERT_EQ(out.Width(), size);
      int visible = 0, partial = 0;
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
          const std::uint32_t v = out.RawPixel(x, y);
          if ((v >> 24) == 0) continue;
          ++visible;
          if ((v >> 24) < 255) ++partial;
          // A pixel that shows, however faintly, shows the disc's colour: no darker, no
          // paler, no other hue.
          ASSERT_LE(ChannelError(v), 1) << "pixel " << x << "," << y << " alpha " << (v >> 24);
        }
      EXPECT_GT(partial, size / 2);  // the edge is still soft
      EXPECT_GT(visible, size * size / 3);
      // The centre stays opaque and the corners clear.
      EXPECT_EQ(out.RawPixel(size / 2, size / 2) >> 24, 255u);
      EXPECT_EQ(out.RawPixel(0, 0) >> 24, 0u);
    }
  }
}

TEST(Resample, NearestKeepsEachPixelOfPixelArt) {
  // 4 x 3 pixels, each a colour of its own, some of them half or wholly transparent.
  std::vector<std::uint32_t> art(12);
  for (std::size_t i = 0; i < art.size(); ++i)
    art[i] = (i % 3 == 0   ? 0x80000000u
              : i % 5 == 0 ? 0u
                           : 0xFF000000u) |
             static_cast<std::uint32_t>(i * 0x151515);
  const Picture source = Picture::AlphaBitmap(4, 3, art);
  // Four times larger: every source pixel a block of 4 x 4.
  const Picture large = Resample(source, 16, 12, ResampleFilter::Nearest);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(large.RawPixel(x, y), art[static_cast<std::size_t>(y / 4 * 4 + x / 4)])
          << x << "," << y;
  // And back: each block's centre gives the pixel again.
  EXPECT_EQ(Resample(large, 4, 3, ResampleFilter::Nearest).RenderArgb(), art);
}

TEST(Resample, TheSameSizeKeepsThePixels) {
  const Picture disc = SoftDisc(40, 0x00FFFFFFu);
  for (const ResampleFilter filter : {ResampleFilter::Default, ResampleFilter::Nearest}) {
    EXPECT_EQ(Resample(disc, 40, 40, filter).RenderArgb(), disc.RenderArgb());
  }
  // A bitmap without alpha comes out opaque, in its own colours.
  Picture palette = Picture::Bitmap(5, 2, 8, {RGB(9, 8, 7), RGB(1, 2, 3)});
  palette.SetRawPixel(3, 1, 1);
  const Picture out = Resample(palette, 5, 2, ResampleFilter::Default);
  EXPECT_TRUE(out.HasAlpha());
  EXPECT_EQ(out.RenderArgb(), palette.RenderArgb());
  EXPECT_THROW(Resample(Picture(), 4, 4, ResampleFilter::Default), GlyphError);
}

}  // namespace
}  // namespace gw
