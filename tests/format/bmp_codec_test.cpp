/*
 * Checks the BMP decoder, encoder and DIB reader and writer against files made in memory from a
 * BmpSpec. A spec goes through BuildBmp to bytes, the bytes through DecodeBmp to a Picture, and
 * the result is compared with pixels computed from the same spec, with spelt-out index rows or
 * with words of known ARGB value. Refusals are tested by the exact text of the GlyphError thrown.
 * One group runs external readers over the same run-length files, and the last ones measure and
 * write headerless DIBs, including icon images whose stated height covers two pixel blocks. Most
 * tests are tables of cases that start from a fresh spec, so a case can be added without touching
 * its neighbours.
 */
#include "format/bmp_codec.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "platform/errors.h"
#include "platform/messages.h"
#include "support/bmp_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace gw {
namespace {

using test::BmpSpec;
using test::BuildBmp;

// The pointer is good only as long as the vector is. In Span(BuildBmp(s)) the temporary lives to
// the end of the full expression, so it outlasts the DecodeBmp call around it, but the result must
// not be kept beyond that statement.
Bytes Span(const std::vector<std::uint8_t>& v) {
  return Bytes(v.data(), v.size());
}

// The colour the builder meant for pixel (x, y).
TColor Expected(const BmpSpec& s, int x, int y) {
  const std::uint32_t v = s.pixel ? s.pixel(x, y) : test::DefaultPixel(x, y, s.bitCount);
  // Up to 8 bits the builder's pixel value is an index into the colour table. An index at or past
  // the entries in use is expected as black: with clrUsed 5, index 7 gives clBlack even though the
  // spec's table may be longer.
  if (s.bitCount <= 8) {
    const auto table = s.colorTable.empty() ? test::DefaultTable(s.bitCount) : s.colorTable;
    const std::size_t used = s.clrUsed.value_or(static_cast<std::uint32_t>(table.size()));
    return v < used ? table[v] : clBlack;
  }
  // Integer division truncates, so a channel rarely comes back as it went in: 200 >> 3 is 25, and
  // 25 * 255 / 31 is 205. The decoder has to round the same way for the comparison to hold.
  if (s.bitCount == 16)  // 5 bits a channel, scaled back up
    return RGB(static_cast<std::uint8_t>((GetRValue(v) >> 3) * 255 / 31),
               static_cast<std::uint8_t>((GetGValue(v) >> 3) * 255 / 31),
               static_cast<std::uint8_t>((GetBValue(v) >> 3) * 255 / 31));
  // At 24 and 32 bits a channel has a whole byte, so the colour is expected back unchanged.
  return v;
}

// The size assertions come first because the loop below reads pixels by the spec's size. An ASSERT
// here leaves only this helper, so a caller's loop still goes on to its next case, and one wrong
// pixel ends the scan instead of filling the log with thousands.
void ExpectDecodesAsBuilt(const BmpSpec& s) {
  const Picture p = DecodeBmp(Span(BuildBmp(s)));
  ASSERT_TRUE(p.IsBitmap());
  ASSERT_EQ(p.Width(), s.width);
  ASSERT_EQ(p.Height(), s.height);
  EXPECT_EQ(p.BitDepth(), s.bitCount);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      ASSERT_EQ(p.Pixel(x, y), Expected(s, x, y)) << "pixel " << x << "," << y;
}

// Compares colours only, through Expected. Whether a 32-bit picture counts as having alpha is the
// business of ReadsTrueColourWithTheAlphaItsHeaderGives.
TEST(BmpDecoder, ReadsEveryUncompressedLayout) {
  struct Case {
    const char* what;
    BmpSpec spec;
  };
  // Starts each case from a new Bmp16 spec, so a change made for one case cannot leak into
  // another.
  auto with = [](auto change) {
    BmpSpec s = test::Bmp16();
    change(s);
    return s;
  };
  const Case cases[] = {
      {"16 colours, 40-byte header", test::Bmp16()},
      {"256 colours, 40-byte header", test::Bmp256()},
      {"1 bit, odd width", with([](BmpSpec& s) {
         // 13 pixels at 1 bit take 2 bytes, the second partly used, and the row is then padded to
         // 4.
         s.bitCount = 1;
         s.width = 13;
       })},
      {"16 colours, odd width", with([](BmpSpec& s) { s.width = 7; })},
      {"256 colours, width not a multiple of 4", with([](BmpSpec& s) {
         // A row of 5 bytes is padded to 8, so a decoder that skips the padding rule drifts by 3
         // bytes with each row.
         s.bitCount = 8;
         s.width = 5;
       })},
      {"256 colours, top-down rows", with([](BmpSpec& s) {
         s.bitCount = 8;
         s.topDown = true;
       })},
      {"24 bits, width not a multiple of 4", with([](BmpSpec& s) {
         // 7 pixels of 3 bytes make 21, padded to 24.
         s.bitCount = 24;
         s.width = 7;
       })},
      {"16 bits 5-5-5", with([](BmpSpec& s) {
         s.bitCount = 16;
         s.width = 5;
       })},
      {"32 bits", with([](BmpSpec& s) { s.bitCount = 32; })},
      {"32 bits with bit fields", with([](BmpSpec& s) {
         // These masks describe the same byte order that plain 32-bit pixels have, which is why
         // Expected needs no branch for bit fields.
         s.bitCount = 32;
         s.compression = bmp::kBiBitFields;
         s.bitFieldMasks = {0xFF0000, 0x00FF00, 0x0000FF};
       })},
      {"top-down rows", with([](BmpSpec& s) { s.topDown = true; })},
      {"12-byte core header", with([](BmpSpec& s) { s.headerSize = 12; })},
      {"52-byte header", with([](BmpSpec& s) { s.headerSize = 52; })},
      {"56-byte header", with([](BmpSpec& s) { s.headerSize = 56; })},
      {"108-byte header", with([](BmpSpec& s) { s.headerSize = 108; })},
      {"124-byte header", with([](BmpSpec& s) { s.headerSize = 124; })},
      {"a colour table of 5 entries", with([](BmpSpec& s) { s.clrUsed = 5; })},
      {"a gap between table and rows", with([](BmpSpec& s) { s.gapBeforePixels = 10; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectDecodesAsBuilt(c.spec);
  }
}

// A true-colour picture given as its stored words and what each must decode to.
struct TrueColourCase {
  const char* what;
  BmpSpec spec;
  bool alpha;  // an alpha bitmap, or an opaque direct-colour one
  std::function<std::uint32_t(int x, int y)> argb;  // 0xAARRGGBB expected
};

// Masks are listed red, green, blue and then, where the case has one, alpha. The word function
// gives the stored pixel itself rather than a colour, so a case can place bits freely. At this
// width a 16-bit row has 14 bytes padded to 16, and a 24-bit row 21 padded to 24.
BmpSpec TrueColour(int bitCount, std::uint32_t headerSize, std::uint32_t compression,
                   std::vector<std::uint32_t> masks,
                   std::function<std::uint32_t(int x, int y)> word) {
  BmpSpec s = test::Bmp16();
  s.width = 7;  // rows of 16 and 24 bits that need padding
  s.height = 5;
  s.bitCount = bitCount;
  s.headerSize = headerSize;
  s.compression = compression;
  s.bitFieldMasks = std::move(masks);
  s.word = std::move(word);
  return s;
}

// Every alpha from 0 to 255 appears across the cases' pixels.
std::uint8_t A(int x, int y) {
  return static_cast<std::uint8_t>((x * 37 + y * 71) % 256);
}
// The colour channels do not wrap on the 7 by 5 picture: R ends at 6 * 30 + 4 = 184, G stays
// between 40 and 206, and B ends at 6 * 4 * 9 = 216. On a larger picture the casts would start to
// cut values off.
std::uint8_t R(int x, int y) {
  return static_cast<std::uint8_t>(x * 30 + y);
}
std::uint8_t G(int x, int y) {
  return static_cast<std::uint8_t>(200 - y * 40 + x);
}
std::uint8_t B(int x, int y) {
  return static_cast<std::uint8_t>(x * y * 9);
}
// The parameters are 32 bits wide and unsigned so that an alpha of 255 shifted by 24 never passes
// through a signed int. Nothing is masked, so each argument must already be at most 255 or it
// spills into the channel above.
std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// Covers where alpha comes from. With BI_RGB at 32 bits it is the fourth byte; with bit fields it
// is the alpha mask, and a mask of 0 means the top byte is ignored. If the alpha of every pixel is
// 0 the picture is taken as opaque, and each pixel is expected with alpha 255.
TEST(BmpDecoder, ReadsTrueColourWithTheAlphaItsHeaderGives) {
  using bmp::kBiBitFields;
  using bmp::kBiRgb;
  // Scales a 5-bit field to a byte, truncating: 31 gives 255, but 3 gives 765 / 31 = 24.
  const auto five = [](std::uint32_t v) { return v * 255 / 31; };
  // Multiplying by 17 repeats the nibble, so 15 becomes 255 and 10 becomes 170 with no rounding.
  const auto four = [](std::uint32_t v) { return v * 17; };
  const TrueColourCase cases[] = {
      {"32 bits BI_RGB, the fourth byte alpha",
       TrueColour(32, 40, kBiRgb, {},
                  [](int x, int y) { return Argb(A(x, y), R(x, y), G(x, y), B(x, y)); }),
       true, [](int x, int y) { return Argb(A(x, y), R(x, y), G(x, y), B(x, y)); }},
      {"32 bits BI_RGB whose alpha is all zero is opaque",
       TrueColour(32, 40, kBiRgb, {},
                  [](int x, int y) { return Argb(0, R(x, y), G(x, y), B(x, y)); }),
       false, [](int x, int y) { return Argb(255, R(x, y), G(x, y), B(x, y)); }},
      {"32 bits BI_RGB in a 124-byte header",
       TrueColour(32, 124, kBiRgb, {},
                  [](int x, int y) { return Argb(A(x, y), R(x, y), G(x, y), B(x, y)); }),
       true, [](int x, int y) { return Argb(A(x, y), R(x, y), G(x, y), B(x, y)); }},
      {"32 bits RGBA bit fields in a 108-byte header",
       TrueColour(32, 108, kBiBitFields, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
                  [](int x, int y) { return Argb(A(x, y), B(x, y), G(x, y), R(x, y)); }),
       true, [](int x, int y) { return Argb(A(x, y), R(x, y), G(x, y), B(x, y)); }},
      {"32 bits bit fields in a 124-byte header with alpha all zero",
       TrueColour(32, 124, kBiBitFields, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                  [](int x, int y) { return Argb(0, R(x, y), G(x, y), B(x, y)); }),
       false, [](int x, int y) { return Argb(255, R(x, y), G(x, y), B(x, y)); }},
      {"32 bits bit fields in a 124-byte header with no alpha mask",
       TrueColour(32, 124, kBiBitFields, {0x00FF0000, 0x0000FF00, 0x000000FF, 0},
                  [](int x, int y) { return Argb(A(x, y), R(x, y), G(x, y), B(x, y)); }),
       false, [](int x, int y) { return Argb(255, R(x, y), G(x, y), B(x, y)); }},
      {"32 bits of 10-bit fields, 2 bits of alpha",
       TrueColour(32, 124, kBiBitFields, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
                  [](int x, int y) {
                    // Each byte lands in the upper 8 bits of a 10-bit field: the red field begins
                    // at bit 20, so a shift by 22 stores four times the value. The two lowest bits
                    // of each field stay 0. Alpha takes the top 2 bits and runs from 0 to 3.
                    return std::uint32_t(x % 4) << 30 | std::uint32_t{R(x, y)} << 22 |
                           std::uint32_t{G(x, y)} << 12 | std::uint32_t{B(x, y)} << 2;
                  }),
       true,
       [](int x, int y) {
         // Each field scaled down as the 5-bit ones are, truncating.
         const auto ten = [](std::uint32_t v) { return v * 4 * 255 / 1023; };
         // 2-bit alpha has steps of 85, so 3 gives 255. The colour does not survive exactly: 30 is
         // stored as 120, and 120 * 255 / 1023 truncates to 29.
         return Argb(std::uint32_t(x % 4) * 85, ten(R(x, y)), ten(G(x, y)), ten(B(x, y)));
       }},
      {"16 bits 5-6-5 bit fields after a 40-byte header",
       TrueColour(
           16, 40, kBiBitFields, {0xF800, 0x07E0, 0x001F},
           [](int x, int y) { return std::uint32_t(x) << 11 | std::uint32_t(y * 12) << 5 | 31; }),
       false,
       [&](int x, int y) {
         // Green has 6 bits and so is divided by 63 rather than 31: at y = 4 the field is 48 and
         // 48 * 255 / 63 gives 194. Blue is stored as 31, the full field, and must reach 255.
         return Argb(255, five(std::uint32_t(x)), std::uint32_t(y * 12) * 255 / 63, 255);
       }},
      {"16 bits 1-5-5-5 with an alpha mask in a 108-byte header",
       TrueColour(16, 108, kBiBitFields, {0x7C00, 0x03E0, 0x001F, 0x8000},
                  [](int x, int y) {
                    // The alpha bit alternates like a chessboard, so both values occur and the
                    // picture cannot fall under the rule for alpha that is zero everywhere.
                    return std::uint32_t((x + y) % 2) << 15 | std::uint32_t(x) << 10 |
                           std::uint32_t(y) << 5 | 7;
                  }),
       true,
       [&](int x, int y) {
         // A single alpha bit can only mean 0 or 255. The constant blue field of 7 is expected as
         // 7 * 255 / 31 = 57.
         return Argb((x + y) % 2 ? 255 : 0, five(std::uint32_t(x)), five(std::uint32_t(y)),
                     five(7));
       }},
      {"16 bits 4-4-4-4 in a 124-byte header",
       TrueColour(16, 124, kBiBitFields, {0x0F00, 0x00F0, 0x000F, 0xF000},
                  [](int x, int y) {
                    // On this picture x + y is at most 10, so the alpha fits its nibble and does
                    // not run out of the 16-bit word.
                    return std::uint32_t(x + y) << 12 | std::uint32_t(x) << 8 |
                           std::uint32_t(y) << 4 | 15;
                  }),
       true,
       [&](int x, int y) {
         return Argb(four(std::uint32_t(x + y)), four(std::uint32_t(x)), four(std::uint32_t(y)),
                     255);
       }},
  };
  for (const TrueColourCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Picture p = DecodeBmp(Span(BuildBmp(c.spec)));
    ASSERT_TRUE(p.IsBitmap());
    ASSERT_EQ(p.Width(), c.spec.width);
    ASSERT_EQ(p.Height(), c.spec.height);
    // An EXPECT, so the pixels are still compared when only the alpha flag is wrong, and the log
    // shows both.
    EXPECT_EQ(p.HasAlpha(), c.alpha);
    // The array holds one word per pixel, top row first, found at y * width + x. Colours are
    // expected unscaled by alpha: pixel (0, 0) of the first case has alpha 0 and still keeps its
    // green of 200.
    const std::vector<std::uint32_t> argb = p.RenderArgb();
    for (int y = 0; y < p.Height(); ++y)
      for (int x = 0; x < p.Width(); ++x)
        ASSERT_EQ(argb[static_cast<std::size_t>(y * p.Width() + x)], c.argb(x, y))
            << "pixel " << x << "," << y;
  }
}

TEST(BmpDecoder, RefusesBitFieldsThatOverlapOrLeaveNoBits) {
  using bmp::kBiBitFields;
  // Any pixel value will do, because the masks or the depth alone must make the file invalid.
  const auto word = [](int, int) { return 0x12345678u; };
  // Each case breaks one rule. 0xFF0000 and 0x01FF00 share bit 16, a mask of 0 gives blue no bits,
  // and 0x1FF covers all of blue's 0xFF. 0x1F0000 and 0x10000 begin at bit 16, which a 16-bit
  // pixel does not have. The last set of masks would be valid, but 24 bits admits no bit fields.
  const struct {
    const char* what;
    BmpSpec spec;
  } cases[] = {
      {"red and green overlap", TrueColour(32, 40, kBiBitFields, {0xFF0000, 0x01FF00, 0xFF}, word)},
      {"blue leaves no bits", TrueColour(32, 40, kBiBitFields, {0xFF0000, 0xFF00, 0}, word)},
      {"alpha overlaps blue",
       TrueColour(32, 124, kBiBitFields, {0xFF0000, 0xFF00, 0xFF, 0x1FF}, word)},
      {"a 16-bit field past 16 bits",
       TrueColour(16, 40, kBiBitFields, {0x1F0000, 0x7E0, 0x1F}, word)},
      {"a 16-bit alpha past 16 bits",
       TrueColour(16, 108, kBiBitFields, {0x7C00, 0x3E0, 0x1F, 0x10000}, word)},
      {"bit fields at 24 bits", TrueColour(24, 40, kBiBitFields, {0xFF0000, 0xFF00, 0xFF}, word)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      DecodeBmp(Span(BuildBmp(c.spec)));
      // Reached only when DecodeBmp returns instead of throwing; without it a file wrongly
      // accepted would pass unnoticed.
      ADD_FAILURE() << "decoded";
    } catch (const GlyphError& e) {
      // Compares the text, not the pointer, so the exact message is part of what the test fixes.
      EXPECT_STREQ(e.what(), msg::kBitmapInvalid);
    }
  }
}

TEST(BmpDecoder, HoldsTrueColourUpToItsLimitAndRefusesMore) {
  const int most = Picture::kMaxAlphaSide;
  // Tries the limit along each side in turn. The other side is only 2, so the files stay small and
  // it is the side, not the area, that is being tested.
  for (const auto& [w, h] : {std::pair{most, 2}, std::pair{2, most}}) {
    BmpSpec s = TrueColour(24, 40, bmp::kBiRgb, {}, nullptr);
    s.width = w;
    s.height = h;
    EXPECT_EQ(DecodeBmp(Span(BuildBmp(s))).Width(), w);
    // One more pixel on the longer side must tip the picture from accepted to refused. The copy
    // leaves the spec that just decoded as it was.
    BmpSpec wider = s;
    (w > h ? wider.width : wider.height) += 1;
    SCOPED_TRACE(std::to_string(wider.width) + " x " + std::to_string(wider.height));
    try {
      DecodeBmp(Span(BuildBmp(wider)));
      ADD_FAILURE() << "decoded";
    } catch (const GlyphError& e) {
      // A picture that is too large is reported as a lack of resources, not as an invalid bitmap,
      // since nothing in the file is malformed.
      EXPECT_STREQ(e.what(), msg::kOutOfResources);
    }
  }
  // A 32-bit picture cut inside its rows is a short read, as every bitmap's is.
  std::vector<std::uint8_t> cut = BuildBmp(TrueColour(
      32, 124, bmp::kBiRgb, {}, [](int x, int) { return 0x80000000u | std::uint32_t(x); }));
  // Takes 3 of the 4 bytes of the last stored pixel. The header still promises the full 7 by 5
  // picture, so the shortage shows only when the rows are read.
  cut.resize(cut.size() - 3);
  try {
    DecodeBmp(Span(cut));
    ADD_FAILURE() << "decoded";
  } catch (const GlyphError& e) {
    EXPECT_STREQ(e.what(), msg::kStreamReadError);
  }
}

// Zero bytes is a case of its own: it gives an empty picture without an error, whereas the 10-byte
// file in RaisesEachOfItsMessages fails as a short read.
TEST(BmpDecoder, AnEmptyFileIsAnEmptyPicture) {
  EXPECT_TRUE(DecodeBmp(Bytes()).IsEmpty());
}

TEST(BmpDecoder, RaisesEachOfItsMessages) {
  // The file is built before change runs, so a change has to be made to the bytes; altering the
  // spec at that point would have no effect on them. The JPEG case below sets its compression
  // before building and so does not use this helper.
  auto bytes = [](auto change) {
    BmpSpec s = test::Bmp16();
    std::vector<std::uint8_t> f = BuildBmp(s);
    change(s, f);
    return f;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    const char* message;
  };
  // The cut lengths follow from the layout: the file header ends at 14, the information header at
  // 54 and the 16-entry table at 118. So 10, 30 and 70 each fall inside a different part. A cut in
  // the information header counts as an invalid bitmap, the other two as a failed read.
  const Case cases[] = {
      {"cut inside the file header", bytes([](BmpSpec&, auto& f) { f.resize(10); }),
       msg::kStreamReadError},
      {"no BM signature", bytes([](BmpSpec&, auto& f) { f[0] = 'X'; }), msg::kBitmapInvalid},
      {"cut inside the information header", bytes([](BmpSpec&, auto& f) { f.resize(30); }),
       msg::kBitmapInvalid},
      {"cut inside the colour table", bytes([](BmpSpec&, auto& f) { f.resize(70); }),
       msg::kStreamReadError},
      {"JPEG compressed",
       [] {
         BmpSpec s = test::Bmp16();
         s.compression = bmp::kBiJpeg;
         return BuildBmp(s);
       }(),
       msg::kOutOfResources},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      DecodeBmp(Span(c.file));
      ADD_FAILURE() << "decoded";
    } catch (const GlyphError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// Run-length pictures, spelt out escape by escape. Rows of the expected picture are
// listed top row first; the streams run bottom row first.
namespace rle = test::rle;
using Rows = std::vector<std::vector<int>>;

// Takes the stream as it stands and checks nothing, so broken streams can be passed too. It sets
// no compression; a case that wants a form not matching its depth sets that itself afterwards.
BmpSpec RleSpec(int bitCount, int width, int height, rle::Stream stream) {
  BmpSpec s = test::Bmp16();
  s.bitCount = bitCount;
  s.width = width;
  s.height = height;
  s.rleStream = std::move(stream);
  return s;
}

// Compares raw indices rather than colours, since two table entries of the same colour would hide
// a wrong index. The height assertion keeps rows[y] in range and the width assertion keeps
// rows[y][x] in range, so both must stay ahead of the pixel loop.
void ExpectIndices(const Picture& p, const Rows& rows) {
  ASSERT_TRUE(p.IsBitmap());
  ASSERT_EQ(p.Height(), static_cast<int>(rows.size()));
  for (int y = 0; y < p.Height(); ++y) {
    ASSERT_EQ(p.Width(), static_cast<int>(rows[y].size()));
    for (int x = 0; x < p.Width(); ++x)
      ASSERT_EQ(p.RawPixel(x, y), static_cast<std::uint32_t>(rows[y][x]))
          << "pixel " << x << "," << y;
  }
}

// Holds the streams that must be accepted, including those that end early between two codes.
// Pixels a stream never reaches are expected as index 0.
TEST(BmpRunLength, DecodesEveryEscape) {
  struct Case {
    const char* what;
    BmpSpec spec;
    Rows expected;
  };
  auto sized = [](BmpSpec s, std::optional<std::uint32_t> sizeImage) {
    // With a size of 4, only the first run and the end of line, two bytes each, belong to the
    // stream; the bottom row is filled and the top one stays 0.
    s.sizeImage = sizeImage;
    return s;
  };
  // The delta case shows how the position moves. Run(1, 4) fills x 0 of the bottom row, and
  // Delta(2, 1) moves to x 3 one row up, where Run(2, 9) fills x 3 and 4. Delta(0, 0) moves
  // nothing and the end of line goes to the start of the top row. Delta(1, 0) then skips x 0, and
  // Run(1, 2) fills x 1.
  const Case cases[] = {
      // RLE8.
      {"RLE8 encoded runs, end of line, end of bitmap",
       RleSpec(8, 4, 2, rle::Join({rle::Run(4, 7), rle::EndOfLine(), rle::Run(1, 1), rle::Run(3, 200),
                                   rle::EndOfBitmap()})),
       {{1, 200, 200, 200}, {7, 7, 7, 7}}},
      {"RLE8 absolute runs: odd ones padded to 16 bits, even ones not",
       RleSpec(8, 12, 1, rle::Join({rle::Absolute8({1, 2, 3}), rle::Absolute8({4, 5, 6, 7}),
                                    rle::Absolute8({8, 9, 10, 11, 12}), rle::EndOfBitmap()})),
       {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}},
      {"RLE8 an early end of line leaves the rest of the row 0",
       RleSpec(8, 5, 2, rle::Join({rle::Run(2, 5), rle::EndOfLine(), rle::Run(5, 6), rle::EndOfBitmap()})),
       {{6, 6, 6, 6, 6}, {5, 5, 0, 0, 0}}},
      {"RLE8 two ends of line leave a row 0",
       RleSpec(8, 2, 3, rle::Join({rle::Run(2, 5), rle::EndOfLine(), rle::EndOfLine(), rle::Run(2, 6),
                                   rle::EndOfBitmap()})),
       {{6, 6}, {0, 0}, {5, 5}}},
      {"RLE8 an early end of bitmap leaves the rest of the picture 0",
       RleSpec(8, 4, 3, rle::Join({rle::Run(4, 3), rle::EndOfLine(), rle::Run(1, 8), rle::EndOfBitmap()})),
       {{0, 0, 0, 0}, {8, 0, 0, 0}, {3, 3, 3, 3}}},
      {"RLE8 a delta skips pixels, which stay 0",
       RleSpec(8, 5, 3, rle::Join({rle::Run(1, 4), rle::Delta(2, 1), rle::Run(2, 9), rle::Delta(0, 0),
                                   rle::EndOfLine(), rle::Delta(1, 0), rle::Run(1, 2), rle::EndOfBitmap()})),
       {{0, 2, 0, 0, 0}, {0, 0, 0, 9, 9}, {4, 0, 0, 0, 0}}},
      {"RLE8 a delta along the row to its end, then an end of line",
       RleSpec(8, 4, 2, rle::Join({rle::Run(1, 4), rle::Delta(3, 0), rle::EndOfLine(), rle::Delta(2, 0),
                                   rle::Run(2, 1), rle::EndOfBitmap()})),
       {{0, 0, 1, 1}, {4, 0, 0, 0}}},
      {"RLE8 a delta to just above the top row, then the end",
       RleSpec(8, 2, 2, rle::Join({rle::Run(2, 4), rle::EndOfLine(), rle::Delta(0, 1), rle::EndOfBitmap()})),
       {{0, 0}, {4, 4}}},
      {"RLE8 an end of line after the top row, then the end of bitmap",
       RleSpec(8, 2, 2, rle::Join({rle::Run(2, 4), rle::EndOfLine(), rle::Run(2, 5), rle::EndOfLine(),
                                   rle::EndOfBitmap()})),
       {{5, 5}, {4, 4}}},
      {"RLE8 no end of bitmap after the last row",
       RleSpec(8, 2, 2, rle::Join({rle::Run(2, 4), rle::EndOfLine(), rle::Run(2, 5)})),
       {{5, 5}, {4, 4}}},
      {"RLE8 no end of bitmap: the rows done so far",
       RleSpec(8, 3, 3, rle::Join({rle::Run(3, 4), rle::EndOfLine(), rle::Run(1, 5)})),
       {{0, 0, 0}, {5, 0, 0}, {4, 4, 4}}},
      {"RLE8 no end of bitmap, and the last run's pad byte left out",
       RleSpec(8, 3, 1, rle::Stream{0, 3, 1, 2, 3}), {{1, 2, 3}}},
      {"RLE8 runs of 255 pixels",
       RleSpec(8, 510, 1, rle::Join({rle::Run(255, 1), rle::Absolute8(std::vector<std::uint8_t>(255, 2))})),
       {[] {
         // A count is one byte, so 255 is the longest run there is. The row is exactly two of
         // them, one encoded and one absolute, which makes 510 pixels.
         std::vector<int> row(510, 1);
         std::fill(row.begin() + 255, row.end(), 2);
         return row;
       }()}},
      // Up to 2^20 pixels a stream may be as short as it likes; beyond, a byte for every
      // 256 pixels.
      {"RLE8 1024 x 1024 from an end of bitmap alone",
       RleSpec(8, 1024, 1024, rle::EndOfBitmap()), Rows(1024, std::vector<int>(1024, 0))},
      {"RLE4 2048 x 1024 from 8192 bytes of empty deltas",
       RleSpec(4, 2048, 1024,
               [] {
                 rle::Stream s;
                 // A delta takes four bytes, so 2048 of them make 8192. That is exactly one byte
                 // for every 256 of the 2048 * 1024 pixels, the shortest stream still accepted at
                 // this size. Delta(0, 0) moves nowhere, so every pixel stays 0.
                 for (int i = 0; i < 2048; ++i) s = rle::Join({s, rle::Delta(0, 0)});
                 return s;
               }()),
       Rows(1024, std::vector<int>(2048, 0))},
      {"RLE8 in a 124-byte header",
       [] {
         BmpSpec s = RleSpec(8, 2, 1, rle::Join({rle::Run(2, 9), rle::EndOfBitmap()}));
         // The larger header moves the table and the stream further into the file, so neither may
         // be looked for at a fixed offset.
         s.headerSize = 124;
         return s;
       }(),
       {{9, 9}}},
      // biSizeImage: 0 means the stream runs to the end of the file; a size past the end is
      // not believed; a smaller one ends the stream there.
      {"biSizeImage 0", sized(RleSpec(8, 2, 1, rle::Join({rle::Run(2, 9), rle::EndOfBitmap()})), 0),
       {{9, 9}}},
      {"biSizeImage past the end of the file",
       sized(RleSpec(8, 2, 1, rle::Join({rle::Run(2, 9), rle::EndOfBitmap()})), 0xFFFFFFFF), {{9, 9}}},
      {"biSizeImage shorter than the stream",
       sized(RleSpec(8, 2, 2, rle::Join({rle::Run(2, 9), rle::EndOfLine(), rle::Run(2, 8), rle::EndOfBitmap()})),
             4),
       {{0, 0}, {9, 9}}},
      // RLE4.
      {"RLE4 an encoded run alternates its two nibbles, high first",
       RleSpec(4, 7, 2, rle::Join({rle::Run(5, 0x12), rle::Run(2, 0xF0), rle::EndOfLine(), rle::Run(7, 0x33),
                                   rle::EndOfBitmap()})),
       {{3, 3, 3, 3, 3, 3, 3}, {1, 2, 1, 2, 1, 15, 0}}},
      {"RLE4 absolute runs of odd and even lengths and their padding",
       // 3 pixels in 2 bytes, 5 in 3 and a pad, 4 in 2, 6 in 3 and a pad, 7 in 4.
       RleSpec(4, 25, 1, rle::Join({rle::Absolute4({1, 2, 3}), rle::Absolute4({4, 5, 6, 7, 8}),
                                    rle::Absolute4({9, 10, 11, 12}), rle::Absolute4({13, 14, 15, 1, 2, 3}),
                                    rle::Absolute4({4, 5, 6, 7, 8, 9, 10}), rle::EndOfBitmap()})),
       {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}},
      {"RLE4 an odd absolute run ignores the last byte's low nibble",
       RleSpec(4, 3, 1, rle::Stream{0, 3, 0x12, 0x3F, 0, 1}), {{1, 2, 3}}},
      {"RLE4 an early end of line, a delta and an early end of bitmap leave 0",
       RleSpec(4, 6, 4, rle::Join({rle::Run(2, 0x55), rle::EndOfLine(), rle::Run(1, 0x70), rle::Delta(3, 1),
                                   rle::Run(2, 0x9A), rle::EndOfBitmap()})),
       {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 9, 10}, {7, 0, 0, 0, 0, 0}, {5, 5, 0, 0, 0, 0}}},
      {"RLE4 no end of bitmap: the rows done so far",
       RleSpec(4, 2, 2, rle::Join({rle::Run(2, 0x11)})), {{0, 0}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared outside the try block so that the checks after it can use the result.
    Picture p;
    try {
      p = DecodeBmp(Span(BuildBmp(c.spec)));
    } catch (const GlyphError& e) {
      ADD_FAILURE() << e.what();
      // Goes on to the next case: an exception left to escape would end the whole test and hide
      // the results of the cases that follow.
      continue;
    }
    EXPECT_EQ(p.BitDepth(), c.spec.bitCount);
    // Run-length pixels mean nothing without their palette, so the table must come through
    // complete as well.
    EXPECT_EQ(p.ColorTable(), test::DefaultTable(c.spec.bitCount));
    ExpectIndices(p, c.expected);
  }
}

// A packed picture has to match its spec and also be indistinguishable from the plain one once
// decoded.
TEST(BmpRunLength, DecodesTheAcceptedKindsAsTheirUncompressedTwins) {
  for (const BmpSpec& plain : {test::Bmp16(), test::Bmp256()}) {
    SCOPED_TRACE(plain.bitCount);
    const BmpSpec packed = test::RunLength(plain);
    const auto file = BuildBmp(packed);
    ExpectDecodesAsBuilt(packed);
    const Picture a = DecodeBmp(Span(BuildBmp(plain))), b = DecodeBmp(Span(file));
    // The encoder writes uncompressed rows, so equal output shows that the two pictures agree in
    // size, depth, table and indices, and that nothing of the packed form is left to reach a saved
    // file.
    EXPECT_EQ(EncodeBmp(a), EncodeBmp(b));
  }
}

// The counterpart of DecodesEveryEscape, with two kinds of failure. A stream that goes outside the
// picture, or a form that does not fit the header, is an invalid bitmap; one that stops in the
// middle of a code or run is a short read.
TEST(BmpRunLength, RaisesEachOfItsMessages) {
  struct Case {
    const char* what;
    BmpSpec spec;
    const char* message;
  };
  auto changed = [](BmpSpec s, auto change) {
    change(s);
    return s;
  };
  // Both base streams are valid on their own: they fill the bottom row and end early, which is
  // allowed. A refusal of a changed copy therefore comes from the change.
  const BmpSpec ok8 = RleSpec(8, 4, 2, rle::Join({rle::Run(4, 1), rle::EndOfBitmap()}));
  const BmpSpec ok4 = RleSpec(4, 4, 2, rle::Join({rle::Run(4, 0x12), rle::EndOfBitmap()}));
  // The limits are tested one step past what is accepted. Run(3) and Run(2) make 5 pixels in a row
  // of 4. In a picture one row high the first end of line may come to rest just above the top row,
  // and it is the second that fails. Likewise Delta(0, 2) is allowed at height 2 until a run
  // follows it, while Delta(0, 3) is not allowed at all.
  const Case cases[] = {
      // A run past the end of its row or the top row; rows never wrap.
      {"RLE8 encoded run past the row",
       RleSpec(8, 4, 2, rle::Join({rle::Run(3, 1), rle::Run(2, 1)})), msg::kBitmapInvalid},
      {"RLE4 encoded run past the row", RleSpec(4, 4, 2, rle::Join({rle::Run(5, 0x11)})),
       msg::kBitmapInvalid},
      {"RLE8 absolute run past the row",
       RleSpec(8, 4, 2, rle::Join({rle::Run(2, 1), rle::Absolute8({1, 2, 3})})),
       msg::kBitmapInvalid},
      {"RLE4 absolute run past the row",
       RleSpec(4, 4, 2, rle::Join({rle::Absolute4({1, 2, 3, 4, 5})})), msg::kBitmapInvalid},
      {"a run above the top row",
       RleSpec(8, 4, 1, rle::Join({rle::Run(4, 1), rle::EndOfLine(), rle::Run(1, 1)})),
       msg::kBitmapInvalid},
      {"an end of line above the top row",
       RleSpec(8, 4, 1, rle::Join({rle::EndOfLine(), rle::EndOfLine(), rle::EndOfBitmap()})),
       msg::kBitmapInvalid},
      {"a delta past the row", RleSpec(8, 4, 2, rle::Join({rle::Run(2, 1), rle::Delta(3, 0)})),
       msg::kBitmapInvalid},
      {"a delta past the top", RleSpec(8, 4, 2, rle::Join({rle::Delta(0, 3)})),
       msg::kBitmapInvalid},
      {"a run after a delta to above the top",
       RleSpec(8, 4, 2, rle::Join({rle::Delta(0, 2), rle::Run(1, 1)})), msg::kBitmapInvalid},
      // The form does not fit the depth or the row order.
      {"RLE8 top-down", changed(ok8, [](BmpSpec& s) { s.topDown = true; }), msg::kBitmapInvalid},
      {"RLE4 top-down", changed(ok4, [](BmpSpec& s) { s.topDown = true; }), msg::kBitmapInvalid},
      {"RLE4 at 8 bits", changed(ok8, [](BmpSpec& s) { s.compression = bmp::kBiRle4; }),
       msg::kBitmapInvalid},
      {"RLE8 at 4 bits", changed(ok4, [](BmpSpec& s) { s.compression = bmp::kBiRle8; }),
       msg::kBitmapInvalid},
      {"RLE8 at 1 bit",
       changed(ok4,
               [](BmpSpec& s) {
                 s.bitCount = 1;
                 s.compression = bmp::kBiRle8;
               }),
       msg::kBitmapInvalid},
      {"RLE8 at 24 bits",
       changed(ok8,
               [](BmpSpec& s) {
                 s.bitCount = 24;
                 s.compression = bmp::kBiRle8;
               }),
       msg::kBitmapInvalid},
      // Cut inside a code or a run: a truncated file.
      {"no stream at all", RleSpec(8, 4, 2, {}), msg::kStreamReadError},
      {"cut inside a code", RleSpec(8, 4, 2, rle::Stream{4, 1, 0}), msg::kStreamReadError},
      {"cut inside a delta", RleSpec(8, 4, 2, rle::Stream{0, 2, 1}), msg::kStreamReadError},
      {"RLE8 absolute run past the data", RleSpec(8, 4, 2, rle::Stream{0, 4, 1, 2, 3}),
       msg::kStreamReadError},
      {"RLE4 absolute run past the data", RleSpec(4, 8, 2, rle::Stream{0, 5, 0x12, 0x34}),
       msg::kStreamReadError},
      {"biSizeImage cuts a run", changed(ok8, [](BmpSpec& s) { s.sizeImage = 1; }),
       msg::kStreamReadError},
  };
  // Each stream is decoded on its own, and a mismatch is recorded without stopping, so one run of
  // the test lists every message that differs.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      DecodeBmp(Span(BuildBmp(c.spec)));
      ADD_FAILURE() << "decoded";
    } catch (const GlyphError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// ImageMagick and Pillow read the same run-length files: every pixel's colour must be ours.
class BmpRunLengthInterop : public ::testing::Test {
 protected:
  struct Reader {
    std::string name;
    // The RGB bytes of a BMP file, top row first, or an error on stderr.
    std::function<test::ProcessResult(const std::string& path)> read;
  };

  // Returns the readers that work on this machine and adds the names of the others to missing, so
  // that the test can say what it did not compare.
  static std::vector<Reader> Readers(std::vector<std::string>& missing) {
    std::vector<Reader> readers;
    // scripts/deps installs ImageMagick; a stand-in convert without it says so and fails.
    const test::ProcessResult version = test::RunProcess("/bin/sh", {"-c", "convert -version"});
    // Needs both a zero status and the program's name in its output, since a different program
    // called convert might also exit with 0.
    if (version.status == 0 && version.out.find("ImageMagick") != std::string::npos)
      readers.push_back({"ImageMagick", [](const std::string& path) {
                           // The path is placed between single quotes in a shell command, so it
                           // must contain none itself. The BMP: prefix fixes the input format, and
                           // rgb:- with a depth of 8 sends bare bytes to standard output, three
                           // per pixel, with no header to skip.
                           return test::RunProcess(
                               "/bin/sh", {"-c", "convert 'BMP:" + path + "' -depth 8 rgb:-"});
                         }});
    else
      missing.push_back("ImageMagick's convert");
    // The interpreter being there is not enough; importing PIL shows that the library is installed
    // too.
    if (access(kPillow, X_OK) == 0 && test::RunProcess(kPillow, {"-c", "import PIL"}).status == 0)
      readers.push_back({"Pillow", [](const std::string& path) {
                           return test::RunProcess(
                               kPillow, {"-c",
                                         "import sys\nfrom PIL import Image\n"
                                         "sys.stdout.buffer.write(Image.open(sys.argv[1])"
                                         ".convert('RGB').tobytes())\n",
                                         path});
                         }});
    else
      missing.push_back("Pillow for /usr/bin/python3");
    return readers;
  }

  static constexpr char kPillow[] = "/usr/bin/python3";  // Debian's Pillow
  test::TempDir dir;
};

TEST_F(BmpRunLengthInterop, ImageMagickAndPillowSeeOurPixels) {
#ifdef _WIN32
  GTEST_SKIP() << "ImageMagick and Pillow are Linux programs; the Linux build runs them";
#endif
  // One reader is enough for the test to run. It is skipped only when both are absent, and a
  // single absent one is named at the end.
  std::vector<std::string> missing;
  const std::vector<Reader> readers = Readers(missing);
  if (readers.empty()) GTEST_SKIP() << "neither ImageMagick nor Pillow is installed";

  // Where a reader is known to be wrong its result is not taken for the truth. Both of them
  // were checked against the format's definition (Microsoft's BITMAPINFOHEADER page) and
  // the versions Debian 12 ships, ImageMagick 6.9.11 and Pillow 9.4:
  //  - Pillow reads a delta's two offset bytes and then two more, which it takes for the
  //    offsets, so the codes after every delta are lost and the rest of the picture is 0
  //    (BmpRleDecoder: `bytes_read = self.fd.read(2)` then `right, up = self.fd.read(2)`).
  //  - Pillow reads an RLE4 absolute run of n pixels as n // 2 bytes instead of (n + 1) / 2:
  //    the last pixel of every odd run is lost and the stream falls out of step after runs
  //    of 5, 9, ... pixels.
  //  - Pillow's end of line pads the current row only, so a second one in a row leaves no
  //    blank row; and it takes an end of bitmap before the last pixel for missing data
  //    ("not enough image data"), though the format says the rest of the picture is 0.
  //  - A stream that ends early (an end of bitmap before the last pixel, or none at all) is
  //    damaged, and how a reader treats damage is its own choice, which changes between
  //    its releases: ImageMagick 6.9.11 of Debian 12 has both kept the rows done so far
  //    and printed nothing, exiting 1 with "unexpected end-of-file" either way. For such a
  //    file either is taken, but pixels it does print must be ours.
  enum Verdict { kRight, kDamaged, kWrong };
  // Both verdicts default to kRight, so a case that says nothing demands success and identical
  // pixels from both readers. kDamaged accepts a refusal or our pixels, and kWrong leaves the
  // reader out for that case.
  struct Case {
    const char* what;
    BmpSpec spec;
    Verdict imageMagick = kRight;
    Verdict pillow = kRight;
  };
  const Case cases[] = {
      {"RLE8 encoded and absolute runs, ends of line",
       RleSpec(8, 8, 2,
               rle::Join({rle::Run(3, 10), rle::Absolute8({1, 2, 3}), rle::Run(2, 20),
                          rle::EndOfLine(), rle::Absolute8({4, 5, 6, 7}),
                          rle::Absolute8({8, 9, 250, 251}), rle::EndOfBitmap()}))},
      {"RLE8 early end of line",
       RleSpec(8, 6, 2,
               rle::Join({rle::Run(2, 5), rle::EndOfLine(), rle::Run(6, 6), rle::EndOfBitmap()}))},
      {"RLE8 two ends of line",
       RleSpec(8, 2, 3,
               rle::Join({rle::Run(2, 5), rle::EndOfLine(), rle::EndOfLine(), rle::Run(2, 6),
                          rle::EndOfBitmap()})),
       kRight, kWrong},
      {"RLE8 delta",
       RleSpec(8, 6, 3,
               rle::Join({rle::Run(1, 4), rle::Delta(2, 1), rle::Run(2, 9), rle::EndOfLine(),
                          rle::Run(6, 7), rle::EndOfBitmap()})),
       kRight, kWrong},
      {"RLE8 early end of bitmap",
       RleSpec(8, 4, 3,
               rle::Join({rle::Run(4, 3), rle::EndOfLine(), rle::Run(1, 8), rle::EndOfBitmap()})),
       kDamaged, kWrong},
      {"RLE8 no end of bitmap",
       RleSpec(8, 3, 2, rle::Join({rle::Run(3, 4), rle::EndOfLine(), rle::Run(3, 5)})), kDamaged},
      {"RLE8 the 48 x 48 picture", test::RunLength(test::Bmp256())},
      {"RLE4 encoded and absolute runs, ends of line",
       RleSpec(4, 12, 2,
               rle::Join({rle::Run(5, 0x12), rle::Absolute4({3, 4, 5, 6}), rle::Run(3, 0xEF),
                          rle::EndOfLine(), rle::Absolute4({7, 8, 9, 10, 11, 12}),
                          rle::Absolute4({13, 14, 15, 1, 2, 3}), rle::EndOfBitmap()}))},
      {"RLE4 absolute runs of odd length",
       RleSpec(4, 15, 1,
               rle::Join({rle::Absolute4({1, 2, 3}), rle::Absolute4({4, 5, 6, 7, 8}),
                          rle::Absolute4({9, 10, 11, 12, 13, 14, 15}), rle::EndOfBitmap()})),
       kRight, kWrong},
      {"RLE4 early end of line", RleSpec(4, 6, 2,
                                         rle::Join({rle::Run(2, 0x55), rle::EndOfLine(),
                                                    rle::Run(6, 0x66), rle::EndOfBitmap()}))},
      {"RLE4 two ends of line",
       RleSpec(4, 2, 3,
               rle::Join({rle::Run(2, 0x55), rle::EndOfLine(), rle::EndOfLine(), rle::Run(2, 0x66),
                          rle::EndOfBitmap()})),
       kRight, kWrong},
      {"RLE4 delta",
       RleSpec(4, 6, 3,
               rle::Join({rle::Run(1, 0x40), rle::Delta(2, 1), rle::Run(2, 0x9A), rle::EndOfLine(),
                          rle::Run(6, 0x77), rle::EndOfBitmap()})),
       kRight, kWrong},
      {"RLE4 early end of bitmap",
       RleSpec(
           4, 4, 3,
           rle::Join({rle::Run(4, 0x33), rle::EndOfLine(), rle::Run(1, 0x80), rle::EndOfBitmap()})),
       kDamaged, kWrong},
      {"RLE4 no end of bitmap",
       RleSpec(4, 3, 2, rle::Join({rle::Run(3, 0x44), rle::EndOfLine(), rle::Run(3, 0x55)})),
       kDamaged},
      {"RLE4 the 32 x 32 picture", test::RunLength(test::Bmp16())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> file = BuildBmp(c.spec);
    // The name is relative and is used again for the readers below, so writing and reading depend
    // on the same working directory. Each case overwrites the file of the one before.
    test::WriteFileBytes("p.bmp", file);
    const Picture ours = DecodeBmp(Span(file));
    std::string expected;
    for (int y = 0; y < ours.Height(); ++y)
      for (int x = 0; x < ours.Width(); ++x) {
        const TColor color = ours.Pixel(x, y);
        // Three bytes a pixel in red, green, blue order, top row first, which is the order both
        // readers print, so the two strings can be compared directly.
        expected += {static_cast<char>(GetRValue(color)), static_cast<char>(GetGValue(color)),
                     static_cast<char>(GetBValue(color))};
      }
    for (const Reader& reader : readers) {
      SCOPED_TRACE(reader.name);
      // The choice goes by name: anything not called Pillow gets the ImageMagick verdict, so a
      // third reader would need a column and a branch of its own.
      const Verdict verdict = reader.name == "Pillow" ? c.pillow : c.imageMagick;
      if (verdict == kWrong) continue;
      const test::ProcessResult r = reader.read("p.bmp");
      // A valid file must be read with status 0. For a damaged one the status matters only when
      // nothing was printed; if there is output, it goes on to the pixel comparison whatever the
      // status.
      if (verdict == kRight) {
        ASSERT_EQ(r.status, 0) << r.err;
      } else if (r.out.empty()) {
        // Refused: it must say so, not print nothing and claim success.
        EXPECT_NE(r.status, 0) << r.err;
        continue;
      }
      // Equal sizes are asserted first so that both substr calls in the loop stay inside their
      // strings.
      ASSERT_EQ(r.out.size(), expected.size());
      // Goes pixel by pixel so that a failure can name its place: in a picture 6 wide, byte 24 is
      // pixel 8, reported as 2,1.
      for (std::size_t i = 0; i < expected.size(); i += 3)
        ASSERT_EQ(r.out.substr(i, 3), expected.substr(i, 3))
            << "pixel " << i / 3 % static_cast<std::size_t>(ours.Width()) << ","
            << i / 3 / static_cast<std::size_t>(ours.Width());
    }
  }
  // An absent reader is only noted in the output, so the test still passes with what the other one
  // showed.
  for (const std::string& m : missing)
    std::printf("not compared with %s: not installed\n", m.c_str());
}

TEST(BmpEncoder, WritesTheStandardLayout) {
  struct Case {
    BmpSpec spec;
    // The values follow from the layout. For the 32 by 32 picture the headers and 16 table entries
    // take 14 + 40 + 64 = 118 bytes, and 32 rows of 16 bytes bring the file to 630. For the 48 by
    // 48 one they take 54 + 1024 = 1078, and 48 rows of 48 bytes make 3382.
    std::uint32_t offBits, fileSize, stride;
  } cases[] = {{test::Bmp16(), 118, 630, 16}, {test::Bmp256(), 1078, 3382, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec.bitCount);
    const auto source = BuildBmp(c.spec);
    const Picture p = DecodeBmp(Span(source));
    const auto out = EncodeBmp(p);
    ASSERT_EQ(out.size(), c.fileSize);
    EXPECT_EQ(out[0], 'B');
    EXPECT_EQ(out[1], 'M');
    EXPECT_EQ(U32(Span(out), bmp::kBfSize), c.fileSize);
    EXPECT_EQ(U32(Span(out), bmp::kBfOffBits), c.offBits);
    // The information header follows the 14-byte file header and begins with its own size, so this
    // fixes the 40-byte form for output.
    EXPECT_EQ(U32(Span(out), 14), 40u);
    EXPECT_EQ(U16(Span(out), 14 + bmp::kBiBitCount), c.spec.bitCount);
    // The builder writes the same standard layout: table and rows must agree byte for byte.
    EXPECT_TRUE(std::equal(out.begin() + 54, out.end(), source.begin() + 54));
    // Bottom row first: the first row in the file is picture row height - 1.
    const std::uint8_t first = out[c.offBits];
    // At 4 bits the left pixel of a pair is in the high nibble; at 8 bits the byte is the index
    // itself.
    const std::uint32_t index = c.spec.bitCount == 4 ? first >> 4 : first;
    EXPECT_EQ(index, test::DefaultPixel(0, c.spec.height - 1, c.spec.bitCount));
  }
}

TEST(BmpEncoder, WritesEveryDepthRowByRowAsTheBuilderDoes) {
  // Odd widths leave a partly used last byte and padding in every row.
  const struct Case {
    // The last bytes of a row differ by depth: 13 pixels at 1 bit use 2 bytes of 4, 5 pixels at 8
    // bits use 5 of 8, and 3 pixels at 24 bits use 9 of 12.
    int bitCount, width, height;
  } cases[] = {{1, 13, 3}, {4, 7, 5}, {8, 5, 4}, {24, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitCount);
    BmpSpec s = test::Bmp16();
    s.bitCount = c.bitCount;
    s.width = c.width;
    s.height = c.height;
    const auto source = BuildBmp(s);
    const auto out = EncodeBmp(DecodeBmp(Span(source)));
    // Must come before std::equal, which takes no end for its second range and would read past a
    // source shorter than the output. The comparison starts at 54, after both headers; at 24 bits
    // there is no table, so the rows begin right there.
    ASSERT_EQ(out.size(), source.size());
    EXPECT_TRUE(std::equal(out.begin() + 54, out.end(), source.begin() + 54));
  }
}

TEST(BmpEncoder, PadsRowsToWholeWords) {
  BmpSpec s = test::Bmp16();
  s.width = 3;
  s.height = 2;
  const Picture p = DecodeBmp(Span(BuildBmp(s)));
  const auto out = EncodeBmp(p);
  // 3 pixels at 4 bits need 2 bytes, rounded up to 4, so the two rows add 8 bytes to the 118 of
  // headers and table.
  EXPECT_EQ(out.size(), 118u + 2 * 4);
  const Picture back = DecodeBmp(Span(out));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(back.Pixel(x, y), p.Pixel(x, y));
}

// The DIB of a bitmap file: what follows its 14-byte file header.
std::vector<std::uint8_t> DibOf(const BmpSpec& spec, std::size_t keep = SIZE_MAX) {
  const std::vector<std::uint8_t> file = BuildBmp(spec);
  std::vector<std::uint8_t> dib(file.begin() + bmp::kFileHeaderSize, file.end());
  if (keep < dib.size()) dib.resize(keep);
  return dib;
}

// An icon's image: the stated height covers the XOR rows and the AND mask, which the rows
// the builder writes for the whole height cover too.
BmpSpec IconImage(int side, int bitCount) {
  BmpSpec s = test::Bmp16();
  s.width = side;
  // At 32 by 32 and 4 bits the builder writes 64 rows of 16 bytes, 1024 in all, while the XOR rows
  // and the mask need only 512 + 128 = 640.
  s.height = 2 * side;
  s.bitCount = bitCount;
  return s;
}

// A geometry is measured from the header and the number of bytes at hand, without decoding any
// pixels. Faults come back in the result rather than as exceptions, so a check can also look at
// what was measured before the fault.
TEST(DibGeometry, MeasuresEachLayoutAndNamesTheRuleItBreaks) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> dib;
    // Passed on to ReadDibGeometry, which then takes the stated height as covering both blocks and
    // looks for a mask after the rows.
    bool iconImage;
    DibFault fault;
    std::function<void(const DibGeometry&)> check;
  };
  BmpSpec fields565 = test::Bmp16();
  fields565.bitCount = 16;
  fields565.compression = bmp::kBiBitFields;
  fields565.bitFieldMasks = {0xF800, 0x07E0, 0x001F};
  BmpSpec noPlanes = IconImage(32, 4);
  noPlanes.planes = 0;
  BmpSpec runLength = IconImage(48, 8);
  runLength.compression = bmp::kBiRle8;
  BmpSpec shortTable = test::Bmp256();
  // States fewer entries than the 256 that 8 bits allow; the case below then keeps only 100 of
  // them.
  shortTable.clrUsed = 200;
  // 20 pixels a row at 1 bit: XOR and AND rows of 3 bytes, padded to 4.
  const std::size_t tightMaskEnd = 40 + 2 * 4 + 20 * 4 + 20 * 3;
  Case cases[] = {
      {"bit fields after the 40-byte header", DibOf(fields565), false, DibFault::None,
       [](const DibGeometry& g) {
         EXPECT_EQ(g.redMask, 0xF800u);
         EXPECT_EQ(g.greenMask, 0x07E0u);
         EXPECT_EQ(g.blueMask, 0x001Fu);
         // Three 4-byte masks stand between the 40-byte header and whatever follows it.
         EXPECT_EQ(g.tableOffset, 52u);
         EXPECT_EQ(g.rowBytes, 64u);
       }},
      {"an icon's image in our layout", DibOf(IconImage(32, 4)), true, DibFault::None,
       [](const DibGeometry& g) {
         // The header says 64, and the picture is half of that.
         EXPECT_EQ(g.height, 32);
         EXPECT_EQ(g.pixelsAt, 40u + 64u);
         EXPECT_EQ(g.XorBytes(), 512u);
         // A mask row of 32 pixels at 1 bit is 4 bytes, whatever the depth of the colours, and
         // there are 32 of them.
         EXPECT_EQ(g.MaskBytes(), 128u);
         EXPECT_TRUE(g.plainHeader && g.fullTable && g.wholeMask && !g.tightMask);
         // The sum is 744, though the DIB passed in has 1128 bytes: length is what the image
         // itself needs, not the size of the buffer.
         EXPECT_EQ(g.length, 40u + 64u + 512u + 128u);
       }},
      {"an icon's image with unpadded mask rows", DibOf(IconImage(20, 1), tightMaskEnd), true,
       DibFault::None,
       [&](const DibGeometry& g) {
         // 20 bits fill 3 bytes, and rowBytes is the same row padded to 4. The two have to differ
         // for a tight mask to be told from a whole one.
         EXPECT_EQ(g.tightRowBytes, 3u);
         EXPECT_EQ(g.rowBytes, 4u);
         EXPECT_TRUE(g.tightMask && !g.wholeMask);
         EXPECT_EQ(g.length, tightMaskEnd);
       }},
      {"no planes", DibOf(noPlanes), true, DibFault::Invalid,
       [](const DibGeometry& g) { EXPECT_EQ(g.rule, "biPlanes 0, not 1"); }},
      {"a run-length icon image", DibOf(runLength), true, DibFault::TooLarge,
       [](const DibGeometry& g) { EXPECT_EQ(g.rule, "compressed DIB (biCompression 1)"); }},
      {"a table cut short", DibOf(shortTable, 40 + 4 * 100), false, DibFault::Truncated,
       [](const DibGeometry& g) {
         // The entry count is the one the header states, even though the bytes end after 100
         // entries.
         EXPECT_EQ(g.tableEntries, 200u);
         EXPECT_TRUE(g.rule.empty()) << "a bitmap's fault needs no rule";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DibGeometry g = ReadDibGeometry(c.dib, c.iconImage);
    // Not an ASSERT, so the case's own check still runs when the fault is wrong and gives more to
    // go on.
    EXPECT_EQ(g.fault, c.fault);
    c.check(g);
  }
}

// Takes an icon image round the full circle: written by WriteDib, measured by ReadDibGeometry,
// then decoded by DecodeIconDib and compared with the picture it came from.
TEST(DibWriter, WritesAnIconImageTheReaderTakesBack) {
  const std::vector<std::uint8_t> file = BuildBmp(test::Bmp16());
  const Picture picture = DecodeBmp(Bytes(file.data(), file.size()));
  // The 3 is the colour-table entry given up for black, as the check of ColorTable()[3] below
  // shows.
  DibImage dib{picture, true, std::size_t{3}, {}};
  // Rows are stored bottom first and the high bit is the leftmost pixel, so this bit of byte 0 is
  // the left end of the lowest row. Nothing else is set here, and the count below relies on the
  // rest of the mask being 0.
  dib.andMask = [](std::span<std::uint8_t> mask) { mask[0] = 0x80; };  // bottom-left cell
  // The buffer has to have its full size before WriteDib is called, since it is handed over as
  // ready storage to fill.
  std::vector<std::uint8_t> written(DibSize(dib));
  WriteDib(dib, written);
  const DibGeometry g = ReadDibGeometry(written, true);
  ASSERT_EQ(g.fault, DibFault::None);
  EXPECT_TRUE(g.plainHeader && g.fullTable && g.wholeMask);
  // The length measured must account for every byte written, with no gap and nothing left over at
  // the end.
  EXPECT_EQ(g.length, written.size());
  std::vector<std::uint8_t> mask;
  const Picture back = DecodeIconDib(written, mask);
  // The decoded mask has one element per pixel, top row first, so the bottom-left cell that was
  // bit 7 of byte 0 in the file is now element 31 * 32 = 992.
  EXPECT_EQ(mask[31 * 32], 1);
  EXPECT_EQ(std::count(mask.begin(), mask.end(), 1), 1);
  EXPECT_EQ(back.ColorTable()[3], clBlack) << "the entry freed for black";
  std::vector<TColor> kept = back.ColorTable(), given = picture.ColorTable();
  // Entry 3 is dropped from both tables because it is meant to differ; the remaining 15 must match
  // in order.
  kept.erase(kept.begin() + 3);
  given.erase(given.begin() + 3);
  EXPECT_EQ(kept, given) << "every other entry as the picture has it";
  // Raw indices are compared because colours could differ where a pixel uses entry 3. Giving that
  // entry to black must not renumber any pixel.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(back.RawPixel(x, y), picture.RawPixel(x, y));
}

}  // namespace
}  // namespace gw
