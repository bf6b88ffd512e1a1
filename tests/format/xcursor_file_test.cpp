// X cursor files: images written grouped by nominal size and read back, the conversions a
// Windows cursor needs on its way in, the checks, and libXcursor reading what is written.

#include "format/xcursor_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "format/icon_file.h"
#include "platform/errors.h"
#include "support/bmp_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace gw {
namespace {

using Data = std::vector<std::uint8_t>;

Bytes View(const Data& d) {
  return Bytes(d.data(), d.size());
}

// Pixels with clear, half and opaque ones; salt tells images apart. Each is what its
// premultiplied word reads back as, so that a file keeps it exactly.
Picture Pixels(int width, int height, unsigned salt) {
  Picture p = Picture::AlphaBitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t a = static_cast<std::uint32_t>((x + y + salt) % 3 == 0 ? 0
                                                         : (x + salt) % 3 == 1   ? 0x80
                                                                                 : 0xFF);
      const std::uint32_t straight =
          a << 24 | (x * 13 + salt) % 256 << 16 | (y * 29) % 256 << 8 | (salt * 71) % 256;
      p.ArgbRow(y)[x] = Unpremultiply(Premultiply(straight));
    }
  return p;
}

XcursorImage Image(std::uint32_t nominal, int side, std::uint32_t xhot, std::uint32_t yhot,
                   std::uint32_t delay, unsigned salt) {
  return {nominal, xhot, yhot, delay, Pixels(side, side, salt)};
}

// The word the file holds for pixel x,y of the image whose chunk starts at chunk.
std::size_t WordAt(std::size_t chunk, const Picture& p, int x, int y) {
  return chunk + xcur::kImageHeaderSize + 4 * static_cast<std::size_t>(y * p.Width() + x);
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
                                           {32, 63, 0, 0, Pixels(64, 2, 3)}};
  EXPECT_EQ(ReadXcursorFile(View(WriteXcursorFile(edges))), edges);
}

TEST(XcursorFile, PixelsAreWrittenPremultipliedAndReadBackStraight) {
  Picture p = Picture::AlphaBitmap(4, 1);
  const std::uint32_t straight[] = {0x80FF8000u, 0x00FFFFFFu, 0xFF123456u, 0x01FFFFFFu};
  std::copy(std::begin(straight), std::end(straight), p.ArgbWords().begin());
  const Data file = WriteXcursorFile(std::vector<XcursorImage>{{16, 0, 0, 0, p}});
  const std::size_t chunk = xcur::kHeaderSize + xcur::kTocEntrySize;
  const std::uint32_t words[] = {0x80804000u, 0u, 0xFF123456u, 0x01010101u};
  for (int x = 0; x < 4; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(U32(View(file), WordAt(chunk, p, x, 0)), words[x]);
  }
  // The clear pixel loses its colour, the faint one its shade; the rest come back as given.
  const Picture read = ReadXcursorFile(View(file)).at(0).pixels;
  ASSERT_TRUE(read.HasAlpha());
  EXPECT_EQ(std::vector<std::uint32_t>(read.ArgbWords().begin(), read.ArgbWords().end()),
            (std::vector<std::uint32_t>{0x80FF8000u, 0u, 0xFF123456u, 0x01FFFFFFu}));
}

TEST(XcursorFile, TheLargestSideAPictureHoldsReadsEitherWay) {
  // One side more is refused (the hostile layouts' tests), though libXcursor reads it.
  const XcursorImage widest = {16, 0, 0, 0, Picture::AlphaBitmap(Picture::kMaxAlphaSide, 1)};
  Data file = WriteXcursorFile(std::vector<XcursorImage>{widest});
  EXPECT_EQ(ReadXcursorFile(View(file)), std::vector<XcursorImage>{widest});
  const std::size_t chunk = xcur::kHeaderSize + xcur::kTocEntrySize;
  PutU32(&file[chunk + xcur::kWidth], 1);
  PutU32(&file[chunk + xcur::kHeight], Picture::kMaxAlphaSide);
  EXPECT_EQ(ReadXcursorFile(View(file)).at(0).pixels.Height(), Picture::kMaxAlphaSide);
}

TEST(XcursorFile, WritingRefusesWhatNoReaderTakes) {
  XcursorImage outside = Image(16, 16, 16, 0, 0, 1);
  XcursorImage empty = {16, 0, 0, 0, Picture{}};
  XcursorImage palette = {16, 0, 0, 0, Picture::Bitmap(16, 16, 8)};
  XcursorImage opaque = {16, 0, 0, 0, Picture::Bitmap(16, 16, 32)};
  const char kNotAlpha[] = "image 0 is not an alpha bitmap, whose 32-bit pixels a cursor holds";
  const struct {
    const char* name;
    XcursorImage image;
    std::string rule;
  } cases[] = {
      {"hotspot outside", outside, "image 0 has its hotspot at 16,0, outside its pixels"},
      {"no pixels", empty, kNotAlpha},
      {"a palette bitmap", palette, kNotAlpha},
      {"a 32-bit bitmap with no alpha", opaque, kNotAlpha},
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
  // Colour above its alpha, which only a broken file holds, reads as full.
  EXPECT_EQ(Unpremultiply(0x80FF0081u), 0x80FF00FFu);
}

TEST(XcursorConvert, A32BitImageKeepsItsAlphaAndOneWithoutIsOpaque) {
  const Picture straight = Picture::AlphaBitmap(2, 1, {0x80FF8000u, 0x00010203u});
  EXPECT_EQ(XcursorPixelsFromAlpha(straight), straight);
  Picture plain = Picture::Bitmap(2, 1, 32);
  plain.SetPixel(0, 0, RGB(0xFF, 0x80, 0x00));
  plain.SetPixel(1, 0, RGB(0x01, 0x02, 0x03));
  EXPECT_EQ(XcursorPixelsFromAlpha(plain), Picture::AlphaBitmap(2, 1, {0xFFFF8000u, 0xFF010203u}));
  EXPECT_THROW(XcursorPixelsFromAlpha(Picture::NonBitmap(Picture::Kind::Icon, 2, 1)), GlyphError);
}

TEST(XcursorConvert, TheAndMaskOverBlackIsClearAndOverColourIsOpaqueBlack) {
  // A palette image's colour and AND bit, four pixels of a 2 x 2 image.
  Picture colors = Picture::Bitmap(
      2, 2, 4, {RGB(0xFF, 0, 0), clBlack, RGB(0xFF, 0xFF, 0xFF), RGB(0x12, 0x34, 0x56)});
  for (int i = 0; i < 4; ++i) colors.SetRawPixel(i % 2, i / 2, static_cast<std::uint32_t>(i));
  const std::vector<std::uint8_t> andMask = {0, 1, 1, 0};
  EXPECT_EQ(XcursorPixelsFromMask(colors, andMask),
            Picture::AlphaBitmap(2, 2, {0xFFFF0000u, 0x00000000u, 0xFF000000u, 0xFF123456u}));
  // An alpha bitmap's alpha does not count: the mask alone says what is clear.
  const Picture alpha = Picture::AlphaBitmap(2, 2, {0x00FF0000u, 0x80000000u, 0, 0x10123456u});
  EXPECT_EQ(XcursorPixelsFromMask(alpha, andMask),
            Picture::AlphaBitmap(2, 2, {0xFFFF0000u, 0x00000000u, 0x00000000u, 0xFF123456u}));
  EXPECT_THROW(XcursorPixelsFromMask(colors, std::vector<std::uint8_t>(3)), IconFileError);
  EXPECT_THROW(XcursorPixelsFromMask(Picture{}, {}), GlyphError);
}

TEST(XcursorCheck, EachBrokenRuleIsFoundOnItsImage) {
  // A file whose writer forgot to premultiply: the fault is in its words, which the
  // pixels read from it cannot show.
  const XcursorImage bright = Image(32, 32, 0, 0, 50, 1);
  const auto unpremultiplied = [&](Data file) {
    const std::size_t chunk = xcur::kHeaderSize + xcur::kTocEntrySize;
    PutU32(&file[WordAt(chunk, bright.pixels, 3, 2)], 0x80FF0000u);  // red above its alpha
    PutU32(&file[WordAt(chunk, bright.pixels, 4, 2)], 0x00000001u);
    return file;
  };
  const auto asWritten = [](Data file) { return file; };
  const struct {
    const char* name;
    std::vector<XcursorImage> images;
    std::function<Data(Data)> damage;
    std::size_t image;
    Severity severity;
    std::string rule;
  } cases[] = {
      {"not premultiplied",
       {bright},
       unpremultiplied,
       0,
       Severity::Error,
       "2 pixels, the first at 3,2, have a colour above their alpha: X draws premultiplied "
       "pixels, and shows these too bright"},
      {"a frame of no delay",
       {Image(32, 32, 0, 0, 50, 1), Image(32, 32, 0, 0, 0, 2)},
       asWritten,
       1,
       Severity::Note,
       "it is a frame of an animation with a delay of 0 ms"},
      {"frames of two sides",
       {Image(32, 32, 0, 0, 50, 1), Image(32, 30, 0, 0, 50, 2)},
       asWritten,
       1,
       Severity::Note,
       "it is 30 x 30, where the first image of nominal size 32 is 32 x 32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Data file = c.damage(WriteXcursorFile(c.images));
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
// libXcursor's own reading, through the probe built beside the tests; it gives the
// premultiplied pixels X draws.
std::string ProbeSays(const std::vector<XcursorImage>& images) {
  std::ostringstream out;
  out << "images " << images.size() << "\n";
  for (const XcursorImage& i : images) {
    const int w = i.pixels.Width(), h = i.pixels.Height();
    out << "size " << i.nominalSize << " width " << w << " height " << h << " hotspot " << i.xhot
        << "," << i.yhot << " delay " << i.delay << "\n";
    char hex[10];
    const std::span<const std::uint32_t> pixels = i.pixels.ArgbWords();
    for (std::size_t p = 0; p < pixels.size(); ++p) {
      std::snprintf(hex, sizeof hex, "%08x", Premultiply(pixels[p]));
      out << hex << (p + 1 < pixels.size() ? " " : "");
    }
    out << "\n";
  }
  return out.str();
}

TEST(XcursorReaders, LibXcursorReadsEveryImageWithItsSizeHotspotDelayAndPixels) {
  test::TempDir dir;
  // Images of Windows cursors as they come in: a 32-bit one with its alpha, an AND/XOR one
  // with its mask, and an animation of three frames timed in jiffies.
  Picture straight = Picture::AlphaBitmap(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      straight.ArgbRow(y)[x] = static_cast<std::uint32_t>((x * 8) << 24 | (y * 8) << 16 | 0x40FF);
  // A palette image of 256 greys, each pixel naming a grey of its own.
  std::vector<TColor> greys(256);
  for (std::size_t g = 0; g < greys.size(); ++g) {
    const auto v = static_cast<std::uint8_t>(g);
    greys[g] = RGB(v, v, v);
  }
  Picture colors = Picture::Bitmap(48, 48, 8, greys);
  std::vector<std::uint8_t> andMask(48 * 48);
  for (std::size_t i = 0; i < andMask.size(); ++i) {
    colors.SetRawPixel(static_cast<int>(i % 48), static_cast<int>(i / 48),
                       i % 5 == 0 ? 0 : static_cast<std::uint32_t>(255 - i % 256));
    andMask[i] = i % 3 == 0;
  }
  const std::vector<std::vector<XcursorImage>> files = {
      {{32, 31, 0, 0, XcursorPixelsFromAlpha(straight)}},
      {{48, 10, 47, 0, XcursorPixelsFromMask(colors, andMask)}},
      {{24, 1, 2, JiffiesToMilliseconds(10), Pixels(24, 24, 1)},
       {24, 1, 2, JiffiesToMilliseconds(3), Pixels(24, 24, 2)},
       {24, 1, 2, JiffiesToMilliseconds(6), Pixels(24, 24, 3)},
       {32, 2, 3, JiffiesToMilliseconds(10), Pixels(32, 32, 4)},
       {32, 2, 3, JiffiesToMilliseconds(3), Pixels(32, 32, 5)},
       {32, 2, 3, JiffiesToMilliseconds(6), Pixels(32, 32, 6)}},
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
    // What libXcursor reads is what was written, not only what this reader makes of it.
    EXPECT_EQ(probe.out, ProbeSays(files[f]));
  }
  // The mask's clear pixels reach libXcursor clear, its colours opaque.
  const Picture masked = XcursorPixelsFromMask(colors, andMask);
  EXPECT_EQ(masked.ArgbWords()[0], 0u);
  EXPECT_EQ(masked.ArgbWords()[3], 0xFF000000u);
  EXPECT_EQ(masked.ArgbWords()[1], 0xFFFEFEFEu);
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
