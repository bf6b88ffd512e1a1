#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/status_texts.h"
#include "platform/messages.h"
#include "platform/tcolor.h"
#include "support/bmp_builder.h"
#include "support/icon_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace gw {
namespace {

using test::ProcessResult;
using test::RunProcess;

const std::string kConvert = GLYPHWRIGHT_CONVERT;
constexpr char kPillow[] = "/usr/bin/python3";  // Debian's Pillow lives with the system Python

bool Installed(const std::string& program) {
  return RunProcess("/bin/sh", {"-c", "command -v " + program}).status == 0;
}

ProcessResult Convert(const std::vector<std::string>& args) {
  return RunProcess(kConvert, args);
}

// A picture of every kind the converter accepts, written into the current folder.
struct Source {
  test::BmpSpec spec;
  std::string name;
};
Source Write(test::BmpSpec spec, const std::string& name) {
  test::WriteFileBytes(name, test::BuildBmp(spec));
  return {std::move(spec), name};
}

TColor SourceColor(const test::BmpSpec& spec, int x, int y) {
  return test::DefaultTable(spec.bitCount)[test::DefaultPixel(x, y, spec.bitCount)];
}

bool MaskBit(const std::vector<std::uint8_t>& icon, int size, int x, int y) {
  const std::size_t rowBytes = size == 32 ? 4 : 8, maskAt = size == 32 ? 638 : 3390;
  const std::uint8_t byte = icon.at(maskAt + static_cast<std::size_t>(size - 1 - y) * rowBytes +
                                    static_cast<std::size_t>(x / 8));
  return (byte >> (7 - x % 8)) & 1;
}

TEST(ConvertUsage, MistakesExitTwoWithAReasonAndTheUsage) {
  test::TempDir dir;
  Write(test::Bmp16(), "p.bmp");
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  const Case cases[] = {
      {{}, "SOURCE and ICON are both needed"},
      {{"p.bmp"}, "SOURCE and ICON are both needed"},
      {{"p.bmp", "o.ico", "extra"}, "unexpected argument 'extra'"},
      {{"p.bmp", "o.ico", "--frobnicate"}, "unknown option '--frobnicate'"},
      {{"p.bmp", "o.ico", "--pick"}, "--pick needs a value"},
      {{"p.bmp", "o.ico", "--pick", "3"}, "--pick needs a cell X,Y, not '3'"},
      {{"p.bmp", "o.ico", "--toggle", "a,b"}, "--toggle needs a cell X,Y, not 'a,b'"},
      {{"p.bmp", "o.ico", "--toggle", "1,2,3"}, "--toggle needs a cell X,Y, not '1,2,3'"},
      {{"p.bmp", "o.ico", "--toggle=99999999999,0"},
       "--toggle needs a cell X,Y, not '99999999999,0'"},
      {{"p.bmp", "o.ico", "--color", "12345"}, "--color needs a colour RRGGBB, not '12345'"},
      {{"p.bmp", "o.ico", "--color", "GG0000"}, "--color needs a colour RRGGBB, not 'GG0000'"},
      {{"p.bmp", "o.ico", "--pick", "32,0"}, "cell 32,0 is outside the 32x32 picture"},
      {{"p.bmp", "o.ico", "--toggle", "5,32"}, "cell 5,32 is outside the 32x32 picture"},
      // Cells count from 0, so a sign is a malformed cell rather than one outside.
      {{"p.bmp", "o.ico", "--toggle", "-1,5"}, "--toggle needs a cell X,Y, not '-1,5'"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const ProcessResult r = Convert(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // The error and one line pointing at --help, so that it stays on screen.
    EXPECT_EQ(r.err, "glyphwright-convert: " + c.reason + test::kLineEnd +
                         "Try 'glyphwright-convert --help' for more information." + test::kLineEnd);
    EXPECT_EQ(dir.Listing(), "p.bmp");
  }
}

TEST(ConvertUsage, HelpAndVersionExitZero) {
  const ProcessResult help = Convert({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: glyphwright-convert SOURCE ICON", 0), 0u);
  EXPECT_EQ(help.err, "");
  const ProcessResult version = Convert({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out,
            std::string("1.1.00") + test::kLineEnd +
                "Licence: GPL-3.0-or-later (https://www.gnu.org/licenses/gpl-3.0.html)" +
                test::kLineEnd + "There is no warranty, as far as the law allows." +
                test::kLineEnd);
}

TEST(ConvertOutcome, RejectedPicturesAndErrorsExitOneWithTheirText) {
  test::TempDir dir;
  test::BmpSpec small = test::Bmp16();
  small.width = small.height = 16;
  Write(small, "small.bmp");
  test::WriteFileBytes("empty.bmp", {});
  test::WriteFileBytes("p.png", {1, 2, 3});
  // A broken icon or cursor: the window's words, then the rule the file breaks.
  std::vector<std::uint8_t> none = test::BuildIco(32, 32, 4), cut = none, cursor = none;
  none[4] = 0;         // idCount
  cut[6 + 15] = 0xFF;  // dwImageOffset's high byte
  cursor[2] = 2;
  cursor.resize(4);
  test::WriteFileBytes("none.ico", none);
  test::WriteFileBytes("cut.ico", cut);
  test::WriteFileBytes("short.cur", cursor);
  struct Case {
    std::string source;
    std::string err;
  };
  const Case cases[] = {
      {"small.bmp", std::string(msg::kStatusInvalid)},
      {"p.png", "Unknown picture file extension (.png)."},
      {"empty.bmp", std::string(msg::kReadBeyondEnd) + "."},
      {"none.ico", "Icon image is not valid: idCount 0: no images."},
      // An image that cannot be read is named with its source and the rule --info finds.
      {"cut.ico",
       "cut.ico: image 0 cannot be read: Stream read error: image leaves the file (offset "
       "4278190102, 744 bytes, "
       "file 766)."},
      {"short.cur", "Stream read error: the file of 4 bytes ends inside the 6-byte header."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const ProcessResult r = Convert({c.source, "o.ico"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "glyphwright-convert: " + c.err + test::kLineEnd);
    EXPECT_EQ(access("o.ico", F_OK), -1);
  }
  EXPECT_EQ(dir.Listing(), "cut.ico empty.bmp none.ico p.png short.cur small.bmp");
}

TEST(ConvertOutcome, EditsApplyInTheOrderGiven) {
  test::TempDir dir;
  const Source s = Write(test::Bmp16(), "p.bmp");
  const TColor c00 = SourceColor(s.spec, 0, 0);
  std::set<std::pair<int, int>> sameColour;
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 32; ++y)
      if (SourceColor(s.spec, x, y) == c00) sameColour.insert({x, y});
  ASSERT_GT(sameColour.size(), 1u);

  struct Case {
    std::vector<std::string> edits;
    std::set<std::pair<int, int>> marked;
  };
  std::set<std::pair<int, int>> pickedThenToggled = sameColour;
  pickedThenToggled.erase({0, 0});
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02X%02X%02X", GetRValue(c00), GetGValue(c00), GetBValue(c00));
  const Case cases[] = {
      {{"--pick", "0,0"}, sameColour},
      {{"--pick", "0,0", "--toggle", "0,0"}, pickedThenToggled},
      // A pick on a cell already transparent does nothing, as in the window.
      {{"--toggle", "0,0", "--pick", "0,0"}, {{0, 0}}},
      {{"--color", hex}, sameColour},
      {{"--toggle", "31,0", "--toggle", "31,0"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"p.bmp", "o.ico"};
    args.insert(args.end(), c.edits.begin(), c.edits.end());
    SCOPED_TRACE(args[2] + " " + args[3]);
    const ProcessResult r = Convert(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::uint8_t> icon = test::ReadFileBytes("o.ico");
    ASSERT_EQ(icon.size(), 766u);
    for (int x = 0; x < 32; ++x)
      for (int y = 0; y < 32; ++y)
        ASSERT_EQ(MaskBit(icon, 32, x, y), c.marked.count({x, y}) == 1) << x << "," << y;
  }
}

TEST(ConvertOutcome, AColourThePictureLacksMarksNothingAndSaysSo) {
  test::TempDir dir;
  Write(test::Bmp256(), "p.bmp");
  const ProcessResult r = Convert({"p.bmp", "o.ico", "--color=123456"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, std::string("glyphwright-convert: colour 123456 is not in the picture; nothing "
                               "marked") +
                       test::kLineEnd);
  const std::vector<std::uint8_t> icon = test::ReadFileBytes("o.ico");
  ASSERT_EQ(icon.size(), 3774u);
  EXPECT_EQ(std::vector<std::uint8_t>(icon.begin() + 3390, icon.end()),
            std::vector<std::uint8_t>(384, 0));
}

TEST(ConvertOutcome, AnIconOfOursConvertsBackToItsOwnBytesAndTakesFurtherEdits) {
  test::TempDir dir;
  for (const test::BmpSpec& spec : {test::Bmp16(), test::Bmp256()}) {
    const int size = spec.width;
    const std::string last = std::to_string(size - 1) + "," + std::to_string(size - 1);
    SCOPED_TRACE(size);
    Write(spec, "p.bmp");
    ASSERT_EQ(Convert({"p.bmp", "a.ico", "--pick", "0,0", "--toggle", last}).status, 0);
    const std::vector<std::uint8_t> a = test::ReadFileBytes("a.ico");
    ASSERT_TRUE(MaskBit(a, size, size - 1, size - 1));

    const ProcessResult same = Convert({"a.ico", "b.ico"});
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.err, "");
    EXPECT_EQ(test::ReadFileBytes("b.ico"), a);

    // Going on from the icon: the edits start from its marks.
    const ProcessResult more = Convert({"a.ico", "c.ico", "--toggle", last, "--toggle", "1,0"});
    ASSERT_EQ(more.status, 0) << more.err;
    const std::vector<std::uint8_t> c = test::ReadFileBytes("c.ico");
    ASSERT_EQ(c.size(), a.size());
    for (int x = 0; x < size; ++x)
      for (int y = 0; y < size; ++y) {
        const bool flipped = (x == size - 1 && y == size - 1) || (x == 1 && y == 0);
        ASSERT_EQ(MaskBit(c, size, x, y), MaskBit(a, size, x, y) != flipped) << x << "," << y;
      }
  }
  EXPECT_EQ(dir.Listing(), "a.ico b.ico c.ico p.bmp");
}

// A run-length picture of either accepted kind is accepted and saved exactly as the same
// picture uncompressed: same table, same indices, same mask.
TEST(ConvertOutcome, RunLengthPicturesSaveAsTheirUncompressedTwins) {
  test::TempDir dir;
  for (test::BmpSpec plain : {test::Bmp16(), test::Bmp256()}) {
    SCOPED_TRACE(plain.bitCount);
    // Blocks of one colour on the left, every pixel different on the right: encoded and
    // absolute runs both.
    const int entries = 1 << plain.bitCount;
    plain.pixel = [entries](int x, int y) {
      return static_cast<std::uint32_t>(x < 24 ? x / 12 + y / 4 : x * 5 + y) %
             static_cast<std::uint32_t>(entries);
    };
    test::WriteFileBytes("plain.bmp", test::BuildBmp(plain));
    test::WriteFileBytes("packed.bmp", test::BuildBmp(test::RunLength(plain)));
    ASSERT_LT(test::ReadFileBytes("packed.bmp").size(), test::ReadFileBytes("plain.bmp").size());
    for (const char* source : {"plain.bmp", "packed.bmp"}) {
      const ProcessResult r =
          Convert({source, std::string(source) + ".ico", "--pick", "0,0", "--toggle", "5,9"});
      ASSERT_EQ(r.status, 0) << source << ": " << r.err;
    }
    const std::vector<std::uint8_t> icon = test::ReadFileBytes("plain.bmp.ico");
    EXPECT_EQ(icon.size(), plain.bitCount == 4 ? 766u : 3774u);
    EXPECT_EQ(test::ReadFileBytes("packed.bmp.ico"), icon);
  }
}

// The converter saves what the window would: the window rebuilds its working copy at every
// release, so a cell toggled twice keeps its own entry even where its colour is in the table
// twice (writing a colour stores the first entry of it).
TEST(ConvertOutcome, ACellToggledTwiceKeepsItsOwnEntryWhenItsColourIsInTheTableTwice) {
  test::TempDir dir;
  test::BmpSpec spec = test::Bmp16();
  spec.colorTable = test::DefaultTable(4);
  spec.colorTable[9] = spec.colorTable[5];
  spec.pixel = [](int x, int) { return static_cast<std::uint32_t>(x % 16); };
  const std::vector<std::uint8_t> source = test::BuildBmp(spec);
  test::WriteFileBytes("p.bmp", source);
  const ProcessResult r = Convert({"p.bmp", "o.ico", "--toggle", "9,0", "--toggle", "9,0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::uint8_t> icon = test::ReadFileBytes("o.ico");
  ASSERT_EQ(icon.size(), 766u);
  EXPECT_EQ(std::vector<std::uint8_t>(icon.begin() + 126, icon.begin() + 638),
            std::vector<std::uint8_t>(source.begin() + 118, source.end()));
}

// Where the table has no black to spare, transparent pixels show the background tinted on
// Windows; the converter says so once, and still saves.
TEST(ConvertOutcome, ATableWithNoBlackToSpareIsReportedOnce) {
  test::TempDir dir;
  test::BmpSpec noBlack = test::Bmp16();
  noBlack.colorTable = test::DefaultTable(4);
  noBlack.colorTable[0] = RGB(250, 250, 250);  // every entry is used, none black
  Write(noBlack, "full.bmp");
  test::BmpSpec spare = noBlack;
  spare.pixel = [](int, int) { return 4u; };
  Write(spare, "spare.bmp");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      // Cell (0, 0)'s entry is used by opaque cells too.
      {{"full.bmp", "o.ico", "--toggle", "0,0"},
       "glyphwright-convert: the colour table has no black and no unused entry; transparent "
       "pixels keep the entry nearest to black" +
           std::string(test::kLineEnd)},
      // After a pick only marked cells use the picked entry: it is given up for black.
      {{"full.bmp", "o.ico", "--pick", "0,0"}, ""},
      // Nothing transparent, nothing to say.
      {{"full.bmp", "o.ico"}, ""},
      {{"spare.bmp", "o.ico", "--pick", "0,0"}, ""},
      {{"p16.bmp", "o.ico", "--pick", "0,0"}, ""},
      // An icon keeps its own table, spare entries and all.
      {{"spare.ico", "o.ico", "--pick", "0,0"},
       "glyphwright-convert: the icon's colour table has no black; transparent pixels keep the "
       "entry nearest to black" +
           std::string(test::kLineEnd)},
  };
  Write(test::Bmp16(), "p16.bmp");
  test::WriteFileBytes("spare.ico", test::BuildIcoFrom(spare, [](int, int) { return false; }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + std::to_string(c.args.size()));
    const ProcessResult r = Convert(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(test::ReadFileBytes("o.ico").size(), 766u);
  }
}

// Independent readers must see the picture's size and colours, and exactly the marked
// pixels as transparent.
class ConvertInterop : public ::testing::Test {
 protected:
  struct Rgba {
    std::string reader;
    std::string bytes;  // width * height * 4, top row first
  };

  std::vector<Rgba> ReadBack(const std::string& icon) {
    std::vector<Rgba> all;
    if (Installed("convert")) {
      const ProcessResult r = RunProcess("/bin/sh", {"-c", "convert " + icon + " -depth 8 rgba:-"});
      EXPECT_EQ(r.status, 0) << r.err;
      all.push_back({"ImageMagick", r.out});
    }
    const std::string pillow =
        "import sys\nfrom PIL import Image\n"
        "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGBA').tobytes())\n";
    if (access(kPillow, X_OK) == 0 && RunProcess(kPillow, {"-c", "import PIL"}).status == 0) {
      const ProcessResult r = RunProcess(kPillow, {"-c", pillow, icon});
      EXPECT_EQ(r.status, 0) << r.err;
      all.push_back({"Pillow", r.out});
      if (Installed("icotool")) {
        // icotool's own reading of the mask, handed over as a PNG.
        const ProcessResult x =
            RunProcess("/bin/sh", {"-c", "icotool -x -o extracted.png " + icon});
        EXPECT_EQ(x.status, 0) << x.err;
        const ProcessResult png = RunProcess(kPillow, {"-c", pillow, "extracted.png"});
        EXPECT_EQ(png.status, 0) << png.err;
        all.push_back({"icotool", png.out});
        std::remove("extracted.png");
      }
    }
    return all;
  }

  void Check(const test::BmpSpec& spec, const std::vector<std::string>& edits,
             const std::string& listing) {
#ifdef _WIN32
    GTEST_SKIP() << "the independent readers are Linux programs; the Windows converter's icons "
                    "are compared byte for byte with the Linux converter's instead";
#endif
    const int size = spec.width;
    Write(spec, "p.bmp");
    std::vector<std::string> args = {"p.bmp", "o.ico"};
    args.insert(args.end(), edits.begin(), edits.end());
    const ProcessResult r = Convert(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::uint8_t> icon = test::ReadFileBytes("o.ico");

    if (Installed("icotool")) {
      const ProcessResult l = RunProcess("/bin/sh", {"-c", "icotool -l o.ico"});
      EXPECT_EQ(l.out, listing);
    }
    if (Installed("identify")) {
      const ProcessResult id = RunProcess("/bin/sh", {"-c", "identify -format '%m %w %h' o.ico"});
      EXPECT_EQ(id.out, "ICO " + std::to_string(size) + " " + std::to_string(size));
    }
    const std::vector<Rgba> readers = ReadBack("o.ico");
    if (readers.empty()) GTEST_SKIP() << "no independent icon reader is installed";
    int transparent = 0;
    for (const Rgba& rgba : readers) {
      SCOPED_TRACE(rgba.reader);
      ASSERT_EQ(rgba.bytes.size(), static_cast<std::size_t>(size * size * 4));
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
          const auto* p = reinterpret_cast<const std::uint8_t*>(rgba.bytes.data()) +
                          (static_cast<std::size_t>(y) * size + x) * 4;
          const bool marked = MaskBit(icon, size, x, y);
          transparent += marked;
          ASSERT_EQ(p[3], marked ? 0 : 255) << x << "," << y;
          if (marked) continue;
          const TColor c = SourceColor(spec, x, y);
          ASSERT_EQ(RGB(p[0], p[1], p[2]), c) << x << "," << y;
        }
    }
    EXPECT_GT(transparent, 0);
  }

  test::TempDir dir;
};

TEST_F(ConvertInterop, SixteenColours) {
  Check(test::Bmp16(), {"--pick", "0,0", "--toggle", "31,31", "--toggle", "7,0"},
        "--icon --index=1 --width=32 --height=32 --bit-depth=4 --palette-size=16\n");
}

TEST_F(ConvertInterop, TwoHundredFiftySixColours) {
  Check(test::Bmp256(), {"--pick", "10,3", "--toggle", "47,0", "--toggle", "0,47"},
        "--icon --index=1 --width=48 --height=48 --bit-depth=8 --palette-size=256\n");
}

// What Pillow reads of an icon: each pixel's colour as its XOR image holds it, under the
// AND mask as alpha, so it shows what lies under a mark.
class ConvertUnderMarks : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "Pillow is a Linux program; the Linux build reads its icons back with it";
#endif
    if (access(kPillow, X_OK) != 0 || RunProcess(kPillow, {"-c", "import PIL"}).status != 0)
      GTEST_SKIP() << "Pillow is not installed";
  }
  // Converts with args, then gives each pixel's colour and whether it is transparent.
  void ConvertAndRead(const std::vector<std::string>& args, int size) {
    const ProcessResult r = Convert(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const ProcessResult p = RunProcess(
        kPillow, {"-c",
                  "import sys\nfrom PIL import Image\n"
                  "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGBA').tobytes())\n",
                  args[1]});
    ASSERT_EQ(p.status, 0) << p.err;
    ASSERT_EQ(p.out.size(), static_cast<std::size_t>(size * size * 4));
    rgba = p.out;
    this->size = size;
  }
  TColor Colour(int x, int y) const {
    const auto* p = Pixel(x, y);
    return RGB(p[0], p[1], p[2]);
  }
  bool Transparent(int x, int y) const {
    return Pixel(x, y)[3] == 0;
  }

  test::TempDir dir;
  std::string rgba;
  int size = 0;

 private:
  const std::uint8_t* Pixel(int x, int y) const {
    return reinterpret_cast<const std::uint8_t*>(rgba.data()) +
           (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
            static_cast<std::size_t>(x)) *
               4;
  }
};

// An outline of marks over white, as icons drawing on the inverted screen carry it.
bool Outline(int x, int y) {
  return x == 4 || x == 27 || y == 4 || y == 27;
}

TEST_F(ConvertUnderMarks, AReopenedIconKeepsWhiteUnderItsMarksAndNewMarksAreBlack) {
  test::BmpSpec spec = test::Bmp16();
  spec.pixel = [](int x, int y) {
    const std::uint32_t index = test::DefaultPixel(x, y, 4);
    return Outline(x, y) ? 15u : index == 15 ? 1u : index;
  };
  test::WriteFileBytes("outline.ico", test::BuildIcoFrom(spec, Outline));
  const TColor white = RGB(255, 255, 255);
  struct Case {
    const char* what;
    std::vector<std::string> edits;
  } cases[] = {
      {"no edit", {}},
      {"a cell newly marked", {"--toggle", "10,10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"outline.ico", "o.ico"};
    args.insert(args.end(), c.edits.begin(), c.edits.end());
    ASSERT_NO_FATAL_FAILURE(ConvertAndRead(args, 32));
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const bool added = !c.edits.empty() && x == 10 && y == 10;
        ASSERT_EQ(Transparent(x, y), Outline(x, y) || added) << x << "," << y;
        const TColor expected = Outline(x, y) ? white
                                : added       ? clBlack
                                              : test::DefaultTable(4)[spec.pixel(x, y)];
        ASSERT_EQ(Colour(x, y), expected) << x << "," << y;
      }
  }
}

// A table with no black and every entry used: the picked colour's entry is used by marked
// cells only, so it is given up for black and the marked pixels are truly transparent on
// Windows, while every opaque pixel keeps its colour.
TEST_F(ConvertUnderMarks, APickedColoursOwnEntryIsGivenUpForBlackAndNoOpaquePixelChanges) {
  for (test::BmpSpec spec : {test::Bmp16(), test::Bmp256()}) {
    SCOPED_TRACE(spec.bitCount);
    spec.colorTable = test::DefaultTable(spec.bitCount);
    spec.colorTable[0] = RGB(250, 250, 250);
    Write(spec, "p.bmp");
    ASSERT_NO_FATAL_FAILURE(ConvertAndRead({"p.bmp", "o.ico", "--pick", "5,5"}, spec.width));
    const TColor picked = spec.colorTable[test::DefaultPixel(5, 5, spec.bitCount)];
    int marked = 0;
    for (int y = 0; y < spec.width; ++y)
      for (int x = 0; x < spec.width; ++x) {
        const TColor own = spec.colorTable[test::DefaultPixel(x, y, spec.bitCount)];
        ASSERT_EQ(Transparent(x, y), own == picked) << x << "," << y;
        marked += own == picked;
        ASSERT_EQ(Colour(x, y), own == picked ? clBlack : own) << x << "," << y;
      }
    EXPECT_GT(marked, 1);
  }
}

}  // namespace
}  // namespace gw
