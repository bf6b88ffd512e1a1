/*
 * Checks the conversions between the picture component's colours and images and Qt's. Colours are
 * taken to Qt and back, while pictures of several kinds go through ToQImage and are read back
 * pixel by pixel.
 */
#include <gtest/gtest.h>
#include <QColor>
#include <QImage>

#include "platform/picture.h"
#include "ui/qt/qt_picture.h"

namespace gw::qt {
namespace {

// The cases with only red or only blue set would show an exchange of the two channels, which white
// and black cannot.
TEST(QtPicture, ColoursKeepEachChannelBothWays) {
  const struct {
    TColor color;
    int r, g, b;
  } cases[] = {{RGB(0x12, 0x34, 0x56), 0x12, 0x34, 0x56},
               {clWhite, 255, 255, 255},
               {clBlack, 0, 0, 0},
               {RGB(255, 0, 0), 255, 0, 0},
               {RGB(0, 0, 255), 0, 0, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.color);
    const QColor q = ToQColor(c.color);
    EXPECT_EQ(q, QColor(c.r, c.g, c.b));
    EXPECT_EQ(ToQRgb(c.color), qRgb(c.r, c.g, c.b));
    EXPECT_EQ(ToTColor(q), c.color);
  }
  // Alpha has no place in the picture component's colours.
  EXPECT_EQ(ToTColor(QColor(1, 2, 3, 4)), RGB(1, 2, 3));
}

TEST(QtPicture, ABitmapBecomesAnOpaqueImageOfItsColours) {
  // Not square, so that rows and columns cannot be swapped unseen.
  Picture p = Picture::Bitmap(3, 2, 4, {RGB(10, 20, 30), RGB(200, 100, 50), RGB(0, 255, 0)});
  // One pixel is set in each row, in different columns, so an image turned upside down or mirrored
  // would differ.
  p.SetRawPixel(1, 0, 1);
  p.SetRawPixel(2, 1, 2);
  const QImage image = ToQImage(p);
  ASSERT_EQ(image.size(), QSize(3, 2));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const TColor c = p.Pixel(x, y);
      EXPECT_EQ(image.pixel(x, y), qRgba(GetRValue(c), GetGValue(c), GetBValue(c), 255))
          << x << "," << y;
    }
}

TEST(QtPicture, AnIconKeepsItsTransparentPixels) {
  // Pixels are given as 0xAARRGGBB, so 0xFF336699 is opaque with red 0x33.
  const Picture icon = Picture::NonBitmap(Picture::Kind::Icon, 2, 1, {0x00000000u, 0xFF336699u});
  const QImage image = ToQImage(icon);
  ASSERT_EQ(image.size(), QSize(2, 1));
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  EXPECT_EQ(image.pixel(1, 0), qRgba(0x33, 0x66, 0x99, 0xFF));
}

TEST(QtPicture, AnAlphaBitmapKeepsEachPixelsAlpha) {
  const Picture p = Picture::AlphaBitmap(3, 1, {0x00FFFFFFu, 0x80336699u, 0xFF010203u});
  const QImage image = ToQImage(p);
  ASSERT_EQ(image.size(), QSize(3, 1));
  EXPECT_EQ(image.pixel(0, 0), qRgba(255, 255, 255, 0));
  // Alpha is not multiplied into the colour: at 0x80 a premultiplied red of 0x33 would read about
  // 0x1A.
  EXPECT_EQ(image.pixel(1, 0), qRgba(0x33, 0x66, 0x99, 0x80));
  EXPECT_EQ(image.pixel(2, 0), qRgba(1, 2, 3, 255));
}

TEST(QtPicture, NothingToShowGivesANullImage) {
  EXPECT_TRUE(ToQImage(Picture()).isNull());
  // One side of zero is enough, even though the height is 5.
  EXPECT_TRUE(ToQImage(Picture::NonBitmap(Picture::Kind::Metafile, 0, 5)).isNull());
}

}  // namespace
}  // namespace gw::qt
