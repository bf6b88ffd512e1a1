/*
 * Checks how a picture stores pixels and gives them back: as indexes into a colour table, as
 * direct colours, or as 32-bit ARGB with alpha. Tests write through SetPixel, which takes a
 * colour, or SetRawPixel, which takes the stored value, and compare what Pixel, RawPixel and
 * RenderArgb return. A TColor holds red in its low byte, while rendered values hold blue there, so
 * comparisons between the two rebuild the value channel by channel. Pictures that are not bitmaps
 * must refuse pixel access with an error.
 */
#include "platform/picture.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/messages.h"

namespace gw {
namespace {

// A 16-colour picture whose table holds one colour twice (entries 3 and 9) and no pure
// black except entry 0.
Picture SmallPalettePicture() {
  std::vector<TColor> table(16);
  // Entry i has red i * 16 with green and blue fixed, so only red decides which of entries 1 to 15
  // is nearest. Entry 9 would have red 144 but is given entry 3's 48 below.
  for (int i = 0; i < 16; ++i) table[i] = RGB(static_cast<std::uint8_t>(i * 16), 100, 200);
  table[0] = clBlack;
  table[9] = table[3];
  return Picture::Bitmap(4, 3, 4, table);
}

TEST(Picture, ReadsTheEntrysColourNotItsIndex) {
  Picture p = SmallPalettePicture();
  p.SetRawPixel(0, 0, 3);
  p.SetRawPixel(1, 0, 9);
  EXPECT_EQ(p.Pixel(0, 0), p.ColorTable()[3]);
  EXPECT_EQ(p.Pixel(0, 0), p.Pixel(1, 0));
}

TEST(Picture, WriteStoresTheNearestEntry) {
  Picture p = SmallPalettePicture();
  // Worked from the reds of the table: 170 is 10 away from entry 10 (160) and 6 from entry 11
  // (176), so 11 wins. 120 is 8 away from both entry 7 (112) and entry 8 (128), so the lower index
  // wins.
  struct Case {
    const char* what;
    TColor color;
    std::uint32_t index;
  } cases[] = {
      {"an exact colour is stored as that entry", RGB(80, 100, 200), 5},
      {"a shared colour goes to the lowest of its entries", RGB(48, 100, 200), 3},
      {"a colour between entries goes to the nearer one", RGB(170, 100, 200), 11},
      {"an exact tie goes to the lower entry", RGB(120, 100, 200), 7},
      {"black is entry 0", clBlack, 0},
      {"white goes to the entry nearest to it", clWhite, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p.SetPixel(2, 1, c.color);
    EXPECT_EQ(p.RawPixel(2, 1), c.index);
  }
}

// The nearest-colour rule written out as a plain search, to hold the picture's faster
// lookups to it.
std::uint32_t NearestBySearch(const std::vector<TColor>& table, TColor c) {
  std::uint32_t best = 0;
  // Above the largest possible squared distance, 3 * 255 * 255 = 195075, so entry 0 is taken at
  // first whatever its colour.
  int bestDistance = 1 << 30;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const int dr = GetRValue(table[i]) - GetRValue(c), dg = GetGValue(table[i]) - GetGValue(c),
              db = GetBValue(table[i]) - GetBValue(c);
    // The strict comparison keeps the first of several equally near entries, which is the tie rule
    // the picture must follow.
    if (dr * dr + dg * dg + db * db < bestDistance) {
      bestDistance = dr * dr + dg * dg + db * db;
      best = static_cast<std::uint32_t>(i);
    }
  }
  return best;
}

TEST(Picture, WriteAgreesWithASearchOfTheWholeTable) {
  // 256 entries over 37 colours hold each colour six or seven times, so a lookup that returns a
  // later duplicate is caught. The largest red is 36 * 7 = 252, which still fits a byte.
  std::vector<TColor> repeats(256);
  for (int i = 0; i < 256; ++i)  // 37 colours over and over, so most are held many times
    repeats[i] = RGB(static_cast<std::uint8_t>(i % 37 * 7), static_cast<std::uint8_t>(i % 37), 9);
  std::vector<TColor> withHighBytes = repeats;
  for (TColor& c : withHighBytes) c |= 0x02000000;
  const struct Case {
    const char* what;
    int depth;
    std::vector<TColor> table;
  } cases[] = {
      {"256 entries, most colours held several times", 8, repeats},
      {"entries carrying a high byte", 8, withHighBytes},
      {"a short table padded with black", 8, {RGB(1, 2, 3), RGB(200, 0, 0), RGB(1, 2, 3)}},
      {"two entries", 1, {clWhite, clBlack}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture p = Picture::Bitmap(2, 1, c.depth, c.table);
    // Taken before p has been written to, so the copy cannot owe its answers to lookups made
    // through p.
    const Picture copy = p;  // copies look colours up in the same way
    std::vector<TColor> probes;
    for (TColor t : p.ColorTable()) {
      probes.push_back(t);
      probes.push_back(t | 0xFF000000);            // the high byte plays no part
      probes.push_back(t ^ 0x010203);              // just off an entry
      // The mask drops the high byte first, so the subtraction stays within 0 to 0xFFFFFF and
      // gives the inverse of the colour.
      probes.push_back(clWhite - (t & 0xFFFFFF));  // somewhere else entirely
    }
    // The no-colour value gets no special treatment in a write: it is matched to the nearest entry
    // like other values.
    probes.push_back(Picture::kNoColor);
    for (TColor probe : probes) {
      const std::uint32_t expected = NearestBySearch(p.ColorTable(), probe);
      p.SetPixel(0, 0, probe);
      ASSERT_EQ(p.RawPixel(0, 0), expected) << std::hex << probe;
      // A fresh copy for each probe makes each lookup start from the same state, not from one left
      // by an earlier probe.
      Picture fromCopy = copy;
      fromCopy.SetPixel(1, 0, probe);
      ASSERT_EQ(fromCopy.RawPixel(1, 0), expected) << std::hex << probe;
    }
  }
}

TEST(Picture, WritesNeverChangeSizeDepthOrTable) {
  Picture p = SmallPalettePicture();
  const auto table = p.ColorTable();
  p.SetPixel(1, 1, RGB(1, 2, 3));
  // These three lie just outside a 4 by 3 picture and must be ignored. White would be stored as
  // entry 15, so a write that strayed, such as (4, 0) landing on (0, 1), would show up as a
  // nonzero index in the loop below.
  p.SetPixel(-1, 0, clWhite);
  p.SetPixel(4, 0, clWhite);
  p.SetPixel(0, 3, clWhite);
  EXPECT_EQ(p.Width(), 4);
  EXPECT_EQ(p.Height(), 3);
  EXPECT_EQ(p.BitDepth(), 4);
  EXPECT_EQ(p.ColorTable(), table);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      if (x != 1 || y != 1) {
        EXPECT_EQ(p.RawPixel(x, y), 0u) << x << "," << y;
      }
}

TEST(Picture, CopiesAreIndependent) {
  Picture source = SmallPalettePicture();
  source.SetRawPixel(2, 2, 7);
  Picture copy = source;
  copy.SetPixel(2, 2, clBlack);
  EXPECT_EQ(source.RawPixel(2, 2), 7u);
  EXPECT_EQ(copy.RawPixel(2, 2), 0u);
  EXPECT_EQ(copy.ColorTable(), source.ColorTable());
}

TEST(Picture, ShortTablesArePaddedWithBlack) {
  Picture p = Picture::Bitmap(2, 2, 8, {RGB(1, 2, 3), RGB(4, 5, 6)});
  ASSERT_EQ(p.ColorTable().size(), 256u);
  // Index 200 lies far beyond the two colours given, so it reads one of the 254 padding entries.
  p.SetRawPixel(0, 0, 200);
  EXPECT_EQ(p.Pixel(0, 0), clBlack);
}

TEST(Picture, DirectColourBitmapsStoreTheColour) {
  Picture p = Picture::Bitmap(2, 2, 24);
  p.SetPixel(1, 0, RGB(10, 20, 30));
  EXPECT_EQ(p.Pixel(1, 0), RGB(10, 20, 30));
  EXPECT_FALSE(p.HasColorTable());
}

TEST(Picture, PixelAccessNeedsABitmap) {
  const Picture others[] = {Picture(), Picture::NonBitmap(Picture::Kind::Icon, 32, 32),
                            Picture::NonBitmap(Picture::Kind::Metafile, 10, 10)};
  // Copied by value because SetPixel needs a picture that is not const.
  for (Picture p : others) {
    SCOPED_TRACE(static_cast<int>(p.GetKind()));
    try {
      p.Pixel(0, 0);
      FAIL() << "read did not fail";
    } catch (const GlyphError& e) {
      EXPECT_STREQ(e.what(), msg::kNotABitmap);
    }
    EXPECT_THROW(p.SetPixel(0, 0, clBlack), GlyphError);
  }
}

TEST(Picture, RendersOpaqueArgbForBitmaps) {
  Picture p = SmallPalettePicture();
  p.SetRawPixel(3, 2, 5);
  const auto argb = p.RenderArgb();
  ASSERT_EQ(argb.size(), 12u);
  // Pixel (3, 2) is the last of the twelve, at 2 * 4 + 3 = 11. Bitmaps without alpha render with
  // alpha 0xFF.
  EXPECT_EQ(argb[2 * 4 + 3], 0xFF5064C8u);  // entry 5: red 80, green 100, blue 200
}

TEST(Picture, RendersEveryPixelInRowsTopFirst) {
  Picture palette = SmallPalettePicture();
  Picture direct = Picture::Bitmap(4, 3, 24);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      // The indexes run from 15 down to 4. That leaves out entry 3, the twin of entry 9, so all
      // twelve pixels differ in colour and a swapped row or column cannot go unnoticed.
      palette.SetRawPixel(x, y, static_cast<std::uint32_t>(15 - (4 * y + x)));
      direct.SetPixel(x, y, RGB(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7));
    }
  for (const Picture* p : {&palette, &direct}) {
    SCOPED_TRACE(p->BitDepth());
    const auto argb = p->RenderArgb();
    ASSERT_EQ(argb.size(), 12u);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        const TColor c = p->Pixel(x, y);
        EXPECT_EQ(argb[static_cast<std::size_t>(4 * y + x)],
                  0xFF000000u | (std::uint32_t{GetRValue(c)} << 16) |
                      (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c))
            << x << "," << y;
      }
  }
}

TEST(Picture, AnAlphaBitmapKeepsEveryAlphaExactly) {
  // Not square, and every alpha from 0 to 255 in it, with colours that differ per pixel.
  std::vector<std::uint32_t> argb(16 * 17);
  // 272 pixels cover all 256 alphas, and the largest colour, 271 * 977 = 264767, stays below bit
  // 24 and so leaves alpha alone. Pixel 256 has alpha 0 with a colour that is not black, which
  // would be lost if colours were scaled by alpha.
  for (std::size_t i = 0; i < argb.size(); ++i)
    argb[i] = (static_cast<std::uint32_t>(i % 256) << 24) | static_cast<std::uint32_t>(i * 977);
  const Picture p = Picture::AlphaBitmap(16, 17, argb);
  EXPECT_TRUE(p.IsBitmap());
  EXPECT_TRUE(p.HasAlpha());
  EXPECT_FALSE(p.HasColorTable());
  EXPECT_EQ(p.BitDepth(), 32);
  EXPECT_EQ(p.RenderArgb(), argb);
  // Reading the whole picture from row 0's pointer requires the rows to lie one after another
  // without padding.
  EXPECT_EQ(std::vector<std::uint32_t>(p.ArgbRow(0), p.ArgbRow(0) + argb.size()), argb);
  EXPECT_EQ(p.ArgbRow(3)[5], argb[3 * 16 + 5]);
  // The colour a read gives leaves alpha out, as every other picture's colour does.
  const std::uint32_t at = argb[2 * 16 + 9];
  // Pixel (9, 2) is number 41, so its value is 0x29009C79: the read gives red 0, green 0x9C and
  // blue 0x79, while the raw read below keeps the alpha 0x29.
  EXPECT_EQ(p.Pixel(9, 2), RGB(static_cast<std::uint8_t>(at >> 16),
                               static_cast<std::uint8_t>(at >> 8), static_cast<std::uint8_t>(at)));
  EXPECT_EQ(p.RawPixel(9, 2), at);
  // Other pictures are not alpha bitmaps, a 32-bit direct one included.
  EXPECT_FALSE(Picture::Bitmap(2, 2, 32).HasAlpha());
  EXPECT_FALSE(SmallPalettePicture().HasAlpha());
}

TEST(Picture, AWriteIntoAnAlphaBitmapMakesThePixelOpaque) {
  Picture p = Picture::AlphaBitmap(3, 2);
  EXPECT_EQ(p.RawPixel(2, 1), 0u);  // transparent black to start with
  p.SetPixel(2, 1, RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(p.RawPixel(2, 1), 0xFF123456u);
  p.SetRawPixel(0, 0, 0x80FF0000u);
  EXPECT_EQ(p.RenderArgb()[0], 0x80FF0000u);
  // Without a bounds check, x = 3 in row 0 would land on (0, 1), the fourth value in the list
  // below.
  p.SetRawPixel(3, 0, 0xFFFFFFFFu);  // outside: nothing changes
  EXPECT_EQ(p.RenderArgb(), (std::vector<std::uint32_t>{0x80FF0000u, 0, 0, 0, 0, 0xFF123456u}));
}

TEST(Picture, AnAlphaBitmapLargerThanItsLimitIsRefused) {
  const int most = Picture::kMaxAlphaSide;
  // The limit itself is allowed. The other side is 1, which keeps the picture small in memory.
  EXPECT_EQ(Picture::AlphaBitmap(most, 1).Width(), most);
  for (const auto& [w, h] : {std::pair{most + 1, 1}, std::pair{1, most + 1}, std::pair{0, 4}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    try {
      Picture::AlphaBitmap(w, h);
      // ADD_FAILURE lets the remaining sizes run, where FAIL would leave the test.
      ADD_FAILURE() << "accepted";
    } catch (const GlyphError& e) {
      EXPECT_STREQ(e.what(), msg::kOutOfResources);
    }
  }
  // Pixels that do not fill the picture are refused too.
  EXPECT_THROW(Picture::AlphaBitmap(2, 2, std::vector<std::uint32_t>(3)), GlyphError);
}

}  // namespace
}  // namespace gw
