/*
 * Checks the BMP decoder and encoder against files made by a separate test builder. A BmpSpec
 * describes a file, BuildBmp turns it into bytes, and Expected works out from the same spec the
 * colour that the decoded Picture must show at each pixel. The encoder tests decode a built file,
 * encode the Picture again and compare the bytes after the headers with the builder's. A wrong
 * decode can therefore fail an encoder test too, so look at the decoder tests first.
 */
#include "platform/bmp_codec.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/errors.h"
#include "platform/messages.h"
#include "support/bmp_builder.h"

namespace gw {
namespace {

using test::BmpSpec;
using test::BuildBmp;

Bytes Span(const std::vector<std::uint8_t>& v) {
  return Bytes(v.data(), v.size());
}

// The colour the builder meant for pixel (x, y).
TColor Expected(const BmpSpec& s, int x, int y) {
  // A spec without a pixel function falls back to the builder's default pattern. Up to 8 bits v is
  // a table index, above that a colour.
  const std::uint32_t v = s.pixel ? s.pixel(x, y) : test::DefaultPixel(x, y, s.bitCount);
  if (s.bitCount <= 8) {
    const auto table = s.colorTable.empty() ? test::DefaultTable(s.bitCount) : s.colorTable;
    // An index past the entries in use must decode as black: with clrUsed 5, index 4 gives
    // table[4] and index 5 gives clBlack.
    const std::size_t used = s.clrUsed.value_or(static_cast<std::uint32_t>(table.size()));
    return v < used ? table[v] : clBlack;
  }
  // The low three bits are lost in the file, so they must be lost here too: a channel of 200 is
  // kept as 25 and comes back as 25 * 255 / 31 = 205.
  if (s.bitCount == 16)  // 5 bits a channel, scaled back up
    return RGB(static_cast<std::uint8_t>((GetRValue(v) >> 3) * 255 / 31),
               static_cast<std::uint8_t>((GetGValue(v) >> 3) * 255 / 31),
               static_cast<std::uint8_t>((GetBValue(v) >> 3) * 255 / 31));
  return v;
}

// A failed ASSERT leaves only this helper, so the caller's loop still goes on to its next case.
void ExpectDecodesAsBuilt(const BmpSpec& s) {
  // The built file is a temporary that ends with this statement; everything checked below comes
  // from the Picture alone.
  const Picture p = DecodeBmp(Span(BuildBmp(s)));
  ASSERT_TRUE(p.IsBitmap());
  ASSERT_EQ(p.Width(), s.width);
  // Height stays positive in the spec for top-down files as well, as row order is a separate flag.
  ASSERT_EQ(p.Height(), s.height);
  EXPECT_EQ(p.BitDepth(), s.bitCount);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      ASSERT_EQ(p.Pixel(x, y), Expected(s, x, y)) << "pixel " << x << "," << y;
}

TEST(BmpDecoder, ReadsEveryUncompressedLayout) {
  struct Case {
    const char* what;
    BmpSpec spec;
  };
  // Each case starts from a fresh 16-colour spec and changes only what it names.
  auto with = [](auto change) {
    BmpSpec s = test::Bmp16();
    change(s);
    return s;
  };
  const Case cases[] = {
      {"16 colours, 40-byte header", test::Bmp16()},
      {"256 colours, 40-byte header", test::Bmp256()},
      {"1 bit, odd width", with([](BmpSpec& s) {
         s.bitCount = 1;
         s.width = 13;
       })},
      {"16 colours, odd width", with([](BmpSpec& s) { s.width = 7; })},
      {"256 colours, width not a multiple of 4", with([](BmpSpec& s) {
         s.bitCount = 8;
         s.width = 5;
       })},
      {"256 colours, top-down rows", with([](BmpSpec& s) {
         s.bitCount = 8;
         s.topDown = true;
       })},
      {"24 bits, width not a multiple of 4", with([](BmpSpec& s) {
         s.bitCount = 24;
         s.width = 7;
       })},
      {"16 bits 5-5-5", with([](BmpSpec& s) {
         s.bitCount = 16;
         s.width = 5;
       })},
      {"32 bits", with([](BmpSpec& s) { s.bitCount = 32; })},
      {"32 bits with bit fields", with([](BmpSpec& s) {
         s.bitCount = 32;
         s.compression = bmp::kBiBitFields;
         // These masks put the channels where plain 32-bit pixels have them, so Expected needs no
         // case for bit fields.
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

TEST(BmpDecoder, AnEmptyFileIsAnEmptyPicture) {
  EXPECT_TRUE(DecodeBmp(Bytes()).IsEmpty());
}

TEST(BmpDecoder, RaisesEachOfItsMessages) {
  // The change is made to bytes already built, so altering the spec here would not reach the file.
  // The run-length case builds its own for that reason.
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
  // The cuts follow from the layout: the file header ends at 14, the information header at 54 and
  // the 16-entry table at 118. A length of 70 leaves four entries of four bytes.
  const Case cases[] = {
      {"cut inside the file header", bytes([](BmpSpec&, auto& f) { f.resize(10); }),
       msg::kStreamReadError},
      {"no BM signature", bytes([](BmpSpec&, auto& f) { f[0] = 'X'; }), msg::kBitmapInvalid},
      {"cut inside the information header", bytes([](BmpSpec&, auto& f) { f.resize(30); }),
       msg::kBitmapInvalid},
      {"cut inside the colour table", bytes([](BmpSpec&, auto& f) { f.resize(70); }),
       msg::kStreamReadError},
      {"run-length compressed",
       [] {
         BmpSpec s = test::Bmp16();
         s.compression = bmp::kBiRle4;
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

TEST(BmpEncoder, WritesTheStandardLayout) {
  struct Case {
    BmpSpec spec;
    // With 16 colours the rows start at 14 + 40 + 16 * 4 = 118, and 32 rows of 16 bytes end the
    // file at 630. With 256 colours they start at 54 + 1024 = 1078.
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
    EXPECT_EQ(U32(Span(out), 14), 40u);
    // kBiBitCount counts from the information header, hence the 14 added; the kBf offsets count
    // from the start of the file.
    EXPECT_EQ(U16(Span(out), 14 + bmp::kBiBitCount), c.spec.bitCount);
    // The builder writes the same standard layout: table and rows must agree byte for byte.
    EXPECT_TRUE(std::equal(out.begin() + 54, out.end(), source.begin() + 54));
    // Bottom row first: the first row in the file is picture row height - 1.
    const std::uint8_t first = out[c.offBits];
    // Two pixels share a byte at 4 bits, the left one in the high half.
    const std::uint32_t index = c.spec.bitCount == 4 ? first >> 4 : first;
    EXPECT_EQ(index, test::DefaultPixel(0, c.spec.height - 1, c.spec.bitCount));
  }
}

TEST(BmpEncoder, WritesEveryDepthRowByRowAsTheBuilderDoes) {
  // Odd widths leave a partly used last byte and padding in every row.
  const struct Case {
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
    // This must stop the test on a mismatch, since std::equal below takes its length from out
    // alone and would run past a shorter source.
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
  // Three 4-bit pixels need 12 bits, so two bytes, padded to four in each of the two rows.
  EXPECT_EQ(out.size(), 118u + 2 * 4);
  const Picture back = DecodeBmp(Span(out));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(back.Pixel(x, y), p.Pixel(x, y));
}

}  // namespace
}  // namespace gw
