// X cursor files: images written grouped by nominal size and read back, the conversions a
// Windows cursor needs on its way in, the checks, and libXcursor reading what is written.

#include "format/xcursor_file.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "format/icon_file.h"
#include "support/bmp_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace gw {
namespace {

using Data = std::vector<std::uint8_t>;

Bytes View(const Data& d) {
  return Bytes(d.data(), d.size());
}

// Premultiplied pixels with clear, half and opaque ones; salt tells images apart.
ArgbPixels Premultiplied(int width, int height, unsigned salt) {
  ArgbPixels p = ArgbPixels::Blank(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t a = static_cast<std::uint32_t>((x + y + salt) % 3 == 0 ? 0
                                                         : (x + salt) % 3 == 1   ? 0x80
                                                                                 : 0xFF);
      const std::uint32_t straight =
          a << 24 | (x * 13 + salt) % 256 << 16 | (y * 29) % 256 << 8 | (salt * 71) % 256;
      p.At(x, y) = Premultiply(straight);
    }
  return p;
}

XcursorImage Image(std::uint32_t nominal, int side, std::uint32_t xhot, std::uint32_t yhot,
                   std::uint32_t delay, unsigned salt) {
  return {nominal, xhot, yhot, delay, Premultiplied(side, side, salt)};
}

TEST(XcursorFile, ImagesComeBackGroupedBySizeWithEveryFrameInItsOrder) {
  // Two animations of three frames, at 32 and 24, given interleaved, and a still 48.
  std::vector<XcursorImage> given;
  for (unsigned f = 0; f < 3; ++f) {
    given.push_back(Image(32, 32, 5, 6, 100 + f, f));
    given.push_back(Image(24, 24, 3, 4, 200 + f, 10 + f));
  }
  given.push_back(Image(48, 48, 47, 0, 0, 20));
  const Data file = WriteXcursorFile(given);
  ASSERT_TRUE(IsXcursorFile(View(file)));
  EXPECT_EQ(U32(View(file), xcur::kHeader), 16u);
  EXPECT_EQ(U32(View(file), xcur::kVersion), 0x10000u);
  EXPECT_EQ(U32(View(file), xcur::kNToc), 7u);
  const std::vector<XcursorImage> read = ReadXcursorFile(View(file));
  const std::vector<XcursorImage> want = {given[1], given[3], given[5], given[0],
                                          given[2], given[4], given[6]};
  EXPECT_EQ(read, want);
  EXPECT_TRUE(CheckXcursorFile(View(file)).faults.empty());
  EXPECT_EQ(DescribeXcursorImage(read[0]), "24x24, nominal 24, hotspot 3,4, 200 ms");
  // One image with its hotspot at the last pixel, and a wide one.
  const std::vector<XcursorImage> edges = {Image(16, 16, 15, 15, 0, 1),
                                           {32, 63, 0, 0, Premultiplied(64, 2, 3)}};
  EXPECT_EQ(ReadXcursorFile(View(WriteXcursorFile(edges))), edges);
}

TEST(XcursorFile, WritingRefusesWhatNoReaderTakes) {
  XcursorImage outside = Image(16, 16, 16, 0, 0, 1);
  XcursorImage empty = {16, 0, 0, 0, ArgbPixels{}};
  XcursorImage wide = {16, 0, 0, 0, ArgbPixels::Blank(0x8000, 1)};
  XcursorImage counted = Image(16, 16, 0, 0, 0, 1);
  counted.pixels.argb.pop_back();
  const struct {
    const char* name;
    XcursorImage image;
    std::string rule;
  } cases[] = {
      {"hotspot outside", outside, "image 0 has its hotspot at 16,0, outside its pixels"},
      {"no pixels", empty, "image 0 is 0 x 0, where each side must be 1 to 32767"},
      {"too wide", wide, "image 0 is 32768 x 1, where each side must be 1 to 32767"},
      {"pixels miscounted", counted, "image 0 has 255 pixels for its 16 x 16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      WriteXcursorFile(std::vector<XcursorImage>{c.image});
      ADD_FAILURE() << "written";
    } catch (const IconFileError& e) {
      EXPECT_STREQ(e.what(), "X cursor file is not valid");
      EXPECT_EQ(e.Rule(), c.rule);
    }
  }
}

TEST(XcursorConvert, JiffiesBecomeMillisecondsAndComeBackExactly) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {0, 0}, {1, 16}, {3, 50}, {6, 100}, {10, 166}, {60, 1000}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const auto& [jiffies, ms] : cases) {
    SCOPED_TRACE(jiffies);
    EXPECT_EQ(JiffiesToMilliseconds(jiffies), ms);
  }
  for (std::uint32_t j = 0; j < 5000; ++j)
    ASSERT_EQ(MillisecondsToJiffies(JiffiesToMilliseconds(j)), j) << j;
  EXPECT_EQ(MillisecondsToJiffies(0xFFFFFFFFu), 257698038u);
}

TEST(XcursorConvert, AlphaIsPremultipliedRoundedAndBackExactWhereOpaqueOrClear) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {0xFF123456u, 0xFF123456u},  // opaque: unchanged
      {0x00FFFFFFu, 0x00000000u},  // clear: nothing left of the colour
      {0x80FF8000u, 0x80804000u},  // 255 * 128 / 255, 128 * 128 / 255 rounded
      {0x01FFFFFFu, 0x01010101u},
  };
  for (const auto& [straight, premultiplied] : cases) {
    SCOPED_TRACE(straight);
    EXPECT_EQ(Premultiply(straight), premultiplied);
  }
  EXPECT_EQ(Unpremultiply(0x80804000u), 0x80FF8000u);
  EXPECT_EQ(Unpremultiply(0x00123456u), 0u);
  for (std::uint32_t c = 0; c < 256; ++c) {
    const std::uint32_t v = 0xFF000000u | c << 16 | (255 - c) << 8 | c / 2;
    ASSERT_EQ(Unpremultiply(Premultiply(v)), v);
    // No colour ever exceeds its alpha, which is what X needs.
    const std::uint32_t p = Premultiply((c << 24) | 0xFFFFFF);
    ASSERT_LE(p & 0xFF, c);
  }
  const ArgbPixels straight{2, 1, {0x80FF8000u, 0xFF010203u}};
  EXPECT_EQ(PremultipliedFromAlpha(straight), (ArgbPixels{2, 1, {0x80804000u, 0xFF010203u}}));
}

TEST(XcursorConvert, TheAndMaskOverBlackIsClearAndOverColourIsOpaqueBlack) {
  // Colour (its top byte ignored) and AND bit, four pixels of a 2 x 2 image.
  const std::vector<std::uint32_t> colors = {0x00FF0000u, 0xAA000000u, 0x00FFFFFFu, 0x00123456u};
  const std::vector<std::uint8_t> andMask = {0, 1, 1, 0};
  EXPECT_EQ(PremultipliedFromMask(2, 2, colors, andMask),
            (ArgbPixels{2, 2, {0xFFFF0000u, 0x00000000u, 0xFF000000u, 0xFF123456u}}));
  EXPECT_THROW(PremultipliedFromMask(2, 2, colors, std::vector<std::uint8_t>(3)), IconFileError);
  EXPECT_THROW(PremultipliedFromMask(-2, -2, colors, andMask), IconFileError);
}

TEST(XcursorCheck, EachBrokenRuleIsFoundOnItsImage) {
  XcursorImage bright = Image(32, 32, 0, 0, 50, 1);
  bright.pixels.At(3, 2) = 0x80FF0000u;  // red above its alpha
  bright.pixels.At(4, 2) = 0x00000001u;
  const struct {
    const char* name;
    std::vector<XcursorImage> images;
    std::size_t image;
    Severity severity;
    std::string rule;
  } cases[] = {
      {"not premultiplied",
       {bright},
       0,
       Severity::Error,
       "2 pixels, the first at 3,2, have a colour above their alpha: X draws premultiplied "
       "pixels, and shows these too bright"},
      {"a frame of no delay",
       {Image(32, 32, 0, 0, 50, 1), Image(32, 32, 0, 0, 0, 2)},
       1,
       Severity::Note,
       "it is a frame of an animation with a delay of 0 ms"},
      {"frames of two sides",
       {Image(32, 32, 0, 0, 50, 1), Image(32, 30, 0, 0, 50, 2)},
       1,
       Severity::Note,
       "it is 30 x 30, where the first image of nominal size 32 is 32 x 32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Data file = WriteXcursorFile(c.images);
    const XcursorReport r = CheckXcursorFile(View(file));
    ASSERT_EQ(r.imageFaults.size(), c.images.size());
    const std::vector<ImageFault>& faults = r.imageFaults[c.image];
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].rule, c.rule);
    EXPECT_EQ(faults[0].severity, c.severity);
  }
  // A file of no image, and one of another version holding a comment and a stranger chunk
  // beside its image, its sizes apart.
  const XcursorReport none = CheckXcursorFile(View(WriteXcursorFile({})));
  ASSERT_EQ(none.faults.size(), 1u);
  EXPECT_EQ(none.faults[0].rule, "it holds no image");

  Data odd = WriteXcursorFile(std::vector<XcursorImage>{Image(16, 16, 0, 0, 40, 1)});
  // Rebuilt with a 20-byte header and a table of four: the image, a comment, a chunk of an
  // unknown type, and the image's twin at 24 after a 16 between.
  const Data chunk(odd.begin() + 28, odd.end());
  Data file = {'X', 'c', 'u', 'r', 20, 0, 0, 0, 0, 0, 2, 0, 5, 0, 0, 0, 0, 0, 0, 0};
  const std::size_t table = file.size(), chunks = table + 5 * xcur::kTocEntrySize;
  file.resize(chunks);
  auto entry = [&](std::size_t i, std::uint32_t type, std::uint32_t subtype, std::size_t at) {
    PutU32(&file[table + i * 12], type);
    PutU32(&file[table + i * 12 + 4], subtype);
    PutU32(&file[table + i * 12 + 8], static_cast<std::uint32_t>(at));
  };
  auto image = [&](std::uint32_t nominal) {
    const std::size_t at = file.size();
    file.insert(file.end(), chunk.begin(), chunk.end());
    PutU32(&file[at + xcur::kChunkSubtype], nominal);
    return at;
  };
  entry(0, xcur::kTypeImage, 16, image(16));
  entry(1, xcur::kTypeComment, 1, file.size());
  file.insert(file.end(), {20, 0, 0, 0, 1, 0, 0xFE, 0xFF, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
  entry(2, 0x12345678, 0, 0);
  entry(3, xcur::kTypeImage, 24, image(24));
  entry(4, xcur::kTypeImage, 16, image(16));
  const XcursorReport r = CheckXcursorFile(View(file));
  ASSERT_EQ(r.images.size(), 3u);
  std::vector<std::string> rules;
  for (const ImageFault& f : r.faults) rules.push_back(f.rule);
  EXPECT_EQ(rules, (std::vector<std::string>{"its version is 2.0, not 1.0",
                                             "its header is 20 bytes, where readers expect 16",
                                             "it has chunks of type 0x12345678, which no reader "
                                             "knows"}));
  ASSERT_EQ(r.imageFaults[2].size(), 1u);
  EXPECT_EQ(r.imageFaults[2][0].rule, "the images of nominal size 16 are not together");
}

#ifndef _WIN32
#ifdef GLYPHWRIGHT_XCURSOR_PROBE
// libXcursor's own reading, through the probe built beside the tests.
std::string ProbeSays(const std::vector<XcursorImage>& images) {
  std::ostringstream out;
  out << "images " << images.size() << "\n";
  for (const XcursorImage& i : images) {
    out << "size " << i.nominalSize << " width " << i.pixels.width << " height " << i.pixels.height
        << " hotspot " << i.xhot << "," << i.yhot << " delay " << i.delay << "\n";
    char hex[10];
    for (std::size_t p = 0; p < i.pixels.argb.size(); ++p) {
      std::snprintf(hex, sizeof hex, "%08x", i.pixels.argb[p]);
      out << hex << (p + 1 < i.pixels.argb.size() ? " " : "");
    }
    out << "\n";
  }
  return out.str();
}

TEST(XcursorReaders, LibXcursorReadsEveryImageWithItsSizeHotspotDelayAndPixels) {
  test::TempDir dir;
  // Images of Windows cursors as they come in: a 32-bit one with its alpha, an AND/XOR one
  // with its mask, and an animation of three frames timed in jiffies.
  ArgbPixels straight = ArgbPixels::Blank(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      straight.At(x, y) = static_cast<std::uint32_t>((x * 8) << 24 | (y * 8) << 16 | 0x40FF);
  std::vector<std::uint32_t> colors(48 * 48);
  std::vector<std::uint8_t> andMask(48 * 48);
  for (std::size_t i = 0; i < colors.size(); ++i) {
    colors[i] = i % 5 == 0 ? 0 : 0xFFFFFF - static_cast<std::uint32_t>(i);
    andMask[i] = i % 3 == 0;
  }
  const std::vector<std::vector<XcursorImage>> files = {
      {{32, 31, 0, 0, PremultipliedFromAlpha(straight)}},
      {{48, 10, 47, 0, PremultipliedFromMask(48, 48, colors, andMask)}},
      {{24, 1, 2, JiffiesToMilliseconds(10), Premultiplied(24, 24, 1)},
       {24, 1, 2, JiffiesToMilliseconds(3), Premultiplied(24, 24, 2)},
       {24, 1, 2, JiffiesToMilliseconds(6), Premultiplied(24, 24, 3)},
       {32, 2, 3, JiffiesToMilliseconds(10), Premultiplied(32, 32, 4)},
       {32, 2, 3, JiffiesToMilliseconds(3), Premultiplied(32, 32, 5)},
       {32, 2, 3, JiffiesToMilliseconds(6), Premultiplied(32, 32, 6)}},
  };
  for (std::size_t f = 0; f < files.size(); ++f) {
    SCOPED_TRACE(f);
    const Data bytes = WriteXcursorFile(files[f]);
    const XcursorReport report = CheckXcursorFile(View(bytes));
    EXPECT_TRUE(report.faults.empty());
    for (const auto& faults : report.imageFaults)
      EXPECT_TRUE(faults.empty()) << faults.front().rule;
    test::WriteFileBytes(dir.File("cursor"), bytes);
    const test::ProcessResult probe =
        test::RunProcess(GLYPHWRIGHT_XCURSOR_PROBE, {dir.File("cursor")});
    ASSERT_EQ(probe.status, 0) << probe.out << probe.err;
    EXPECT_EQ(probe.out, ProbeSays(ReadXcursorFile(View(bytes))));
  }
  // The mask's clear pixels reach libXcursor clear, its colours opaque.
  const ArgbPixels masked = PremultipliedFromMask(48, 48, colors, andMask);
  EXPECT_EQ(masked.argb[0], 0u);
  EXPECT_EQ(masked.argb[3], 0xFF000000u);
  EXPECT_EQ(masked.argb[1], 0xFF000000u | (0xFFFFFF - 1));
}
#else
TEST(XcursorReaders, LibXcursorReadsEveryImageWithItsSizeHotspotDelayAndPixels) {
  GTEST_SKIP() << "libxcursor-dev (pkg-config xcursor) was not found when this was built";
}
#endif
#else
TEST(XcursorReaders, LibXcursorReadsEveryImageWithItsSizeHotspotDelayAndPixels) {
  GTEST_SKIP() << "libXcursor, the independent reader, is a Linux library";
}
#endif

}  // namespace
}  // namespace gw
