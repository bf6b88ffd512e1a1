// An icon reopened to go on editing: what it saves back, and what its marks hide.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/icon_layout.h"
#include "support/bmp_builder.h"
#include "support/icon_builder.h"
#include "support/process.h"
#include "support/saved_icon.h"
#include "support/temp_dir.h"
#include "support/test_core.h"

namespace gw {
namespace {

using File = std::vector<std::uint8_t>;

bool Scattered(int x, int y) {
  return (x * 7 + y * 3) % 5 == 0 || y == 0;
}

class ReopenIconTest : public ::testing::Test {
 protected:
  // Opens file as name, as "Open BMP" does, and requires it accepted.
  void Open(const File& file, const std::string& name = "in.ico") {
    test::WriteFileBytes(dir.File(name), file);
    core.StartEditing();
    core.DoLoadBMP(dir.File(name));
    ASSERT_TRUE(core.PictureValid()) << core.StatusText();
  }
  File Save(const std::string& name = "out.ico") {
    core.FinishSave(dir.File(name));
    return test::ReadFileBytes(dir.File(name));
  }

  test::TempDir dir;
  test::TestCore core;
};

// No pure black, and every entry used by the pixels in column x mod 16.
test::BmpSpec NoBlackEveryEntryUsed() {
  test::BmpSpec spec = test::Bmp16();
  spec.colorTable = test::DefaultTable(4);
  spec.colorTable[0] = RGB(250, 250, 250);
  spec.pixel = [](int x, int) { return static_cast<std::uint32_t>(x % 16); };
  return spec;
}
// No pure black, and entries 8 to 15 unused.
test::BmpSpec NoBlackHalfUsed() {
  test::BmpSpec spec = NoBlackEveryEntryUsed();
  spec.pixel = [](int x, int) { return static_cast<std::uint32_t>(x % 8); };
  return spec;
}
// Every cell of entry 3 and a few others: in the icon, entry 3 is used by no opaque pixel.
bool ColumnsThree(int x, int y) {
  return x % 16 == 3 || (x == 0 && y < 4);
}

TEST_F(ReopenIconTest, OursSavesBackTheBytesItWasOpenedFrom) {
  struct Case {
    const char* what;
    test::BmpSpec spec;
    bool (*marked)(int, int);
  } cases[] = {
      {"16 colours", test::Bmp16(), Scattered},
      {"256 colours", test::Bmp256(), Scattered},
      {"256 colours, no marks", test::Bmp256(), [](int, int) { return false; }},
      {"16 colours, every cell marked", test::Bmp16(), [](int, int) { return true; }},
      // Saved with the entry nearest to black; reopened, entry 3 looks free but stays.
      {"no black, no entry to spare", NoBlackEveryEntryUsed(), ColumnsThree},
      // Saved with entry 8 given up for black, which the reopened icon then holds.
      {"no black, an entry to spare", NoBlackHalfUsed(), ColumnsThree},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const File ours = test::SavedIcon(c.spec, c.marked);
    ASSERT_EQ(ours.size(), VariantFor(static_cast<std::uint8_t>(c.spec.bitCount)).fileSize);
    ASSERT_NO_FATAL_FAILURE(Open(ours));
    EXPECT_EQ(Save(), ours);
    // Saved over the very file it was opened from, too.
    EXPECT_EQ(Save("in.ico"), ours);
  }
}

// An icon of these kinds from another tool comes back as it came with no edit, and after one
// in our layout with its own table, indices and mask: exactly what we write from the same
// picture with the same marks, behind its own wPlanes and wBitCount.
TEST_F(ReopenIconTest, AnotherToolsIconSavesItsTableIndicesAndMaskInOurLayout) {
  for (const test::BmpSpec& spec : {test::Bmp16(), test::Bmp256()}) {
    SCOPED_TRACE(spec.bitCount);
    // Marked cells keep their colours in the other tool's file, and in ours after a save:
    // our icon of the unmarked picture, with the marks' AND mask.
    File others = test::BuildIcoFrom(spec, Scattered);
    // The reserved byte of a colour-table entry carries nothing: we write it 0.
    others[22 + 40 + 3] = 0x7F;
    ASSERT_NO_FATAL_FAILURE(Open(others));
    EXPECT_EQ(Save(), others);
    const auto added = [](int x, int y) { return x == 2 && y == 1; };  // not Scattered
    core.ToggleCell(2, 1);
    const File saved = Save();
    File expected = test::SavedIcon(spec, added);
    const File marked =
        test::SavedIcon(spec, [&](int x, int y) { return Scattered(x, y) || added(x, y); });
    const IconKind& k = VariantFor(static_cast<std::uint8_t>(spec.bitCount));
    std::copy(marked.begin() + static_cast<std::ptrdiff_t>(k.maskAt), marked.end(),
              expected.begin() + static_cast<std::ptrdiff_t>(k.maskAt));
    std::copy(others.begin() + 10, others.begin() + 14, expected.begin() + 10);
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(saved[62 + 3], 0);
  }
}

TEST_F(ReopenIconTest, ImageMagicksSixteenColourIconSavesItsTableIndicesAndMask) {
#ifdef _WIN32
  GTEST_SKIP() << "ImageMagick is a Linux program here; the Linux build runs it";
#endif
  if (test::RunProcess("/bin/sh", {"-c", "command -v convert"}).status != 0)
    GTEST_SKIP() << "ImageMagick's convert is not installed";
  const test::BmpSpec spec = test::Bmp16();
  test::WriteFileBytes(dir.File("p.bmp"), test::BuildBmp(spec));
  const test::ProcessResult r = test::RunProcess(
      "/bin/sh", {"-c", "convert " + dir.File("p.bmp") + " " + dir.File("im.ico")});
  ASSERT_EQ(r.status, 0) << r.err;
  const File im = test::ReadFileBytes(dir.File("im.ico"));
  ASSERT_EQ(im.size(), kIcon16.fileSize) << "ImageMagick wrote another kind of icon";
  ASSERT_NO_FATAL_FAILURE(Open(im));
  EXPECT_EQ(core.BitCount(), 4);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(core.Source().Pixel(x, y), test::DefaultTable(4)[test::DefaultPixel(x, y, 4)]);

  // With no edit it comes back as ImageMagick wrote it, headers and all.
  EXPECT_EQ(Save(), im);
}

// Another tool's icon keeps its colour table even where an entry could be given up for
// black: a cell the user marks takes the entry nearest to black, and the cells that came
// marked keep their own.
TEST_F(ReopenIconTest, AnotherToolsIconGivesUpNoEntryForBlack) {
  const test::BmpSpec spec = NoBlackHalfUsed();
  const File others = test::BuildIcoFrom(spec, ColumnsThree);
  ASSERT_NO_FATAL_FAILURE(Open(others));
  core.ToggleCell(1, 5);
  const File saved = Save();
  ASSERT_EQ(saved.size(), kIcon16.fileSize);
  EXPECT_EQ(File(saved.begin() + 62, saved.begin() + 126),
            File(others.begin() + 62, others.begin() + 126));
  const std::uint8_t nearest = static_cast<std::uint8_t>(core.Source().NearestIndex(clBlack));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const std::uint8_t byte = saved[126 + static_cast<std::size_t>(31 - y) * 16 + x / 2];
      const int index = x % 2 ? byte & 0xF : byte >> 4;
      ASSERT_EQ(index, x == 1 && y == 5 ? nearest : x % 8) << x << "," << y;
    }
}

// The colour under a mark is not kept in our icons: unmarking a cell shows the colour
// stored there, the entry nearest to black.
TEST_F(ReopenIconTest, UnmarkingACellOfOursShowsTheBlackItWasStoredAs) {
  for (const test::BmpSpec& spec : {test::Bmp16(), test::Bmp256()}) {
    SCOPED_TRACE(spec.bitCount);
    ASSERT_NO_FATAL_FAILURE(Open(test::SavedIcon(spec, Scattered)));
    core.ApplyBackgroundColor(RGB(255, 0, 255));
    const Picture& source = core.Source();
    const TColor nearestBlack = source.ColorTable()[source.NearestIndex(clBlack)];
    if (spec.bitCount == 4) {
      EXPECT_EQ(nearestBlack, clBlack);
    }
    ASSERT_TRUE(core.Mask().IsMarked(5, 0));
    const TColor before = core.WorkingCopy().Pixel(6, 0);
    core.ToggleCell(5, 0);
    EXPECT_FALSE(core.Mask().IsMarked(5, 0));
    EXPECT_EQ(core.WorkingCopy().Pixel(5, 0), nearestBlack);
    EXPECT_NE(test::DefaultTable(spec.bitCount)[test::DefaultPixel(5, 0, spec.bitCount)],
              nearestBlack);
    EXPECT_EQ(core.WorkingCopy().Pixel(6, 0), before);
  }
}

// The index an icon stores for cell (x, y), and whether its AND bit is set.
std::uint32_t XorIndex(const File& icon, const IconKind& k, int x, int y) {
  const std::size_t stride = k.pixelBytes / static_cast<std::size_t>(k.size);
  const std::uint8_t byte = icon.at(k.pixelsAt + static_cast<std::size_t>(k.size - 1 - y) * stride +
                                    static_cast<std::size_t>(k.bitCount == 4 ? x / 2 : x));
  return k.bitCount == 4 ? (x % 2 ? byte & 0x0F : byte >> 4) : byte;
}
bool AndBit(const File& icon, const IconKind& k, int x, int y) {
  const std::size_t rowBytes = k.maskRowBytes + k.maskRowPadding;
  return (icon.at(k.maskAt + static_cast<std::size_t>(k.size - 1 - y) * rowBytes +
                  static_cast<std::size_t>(x / 8)) >>
          (7 - x % 8)) &
         1;
}

// An outline of marks over white: Windows draws those pixels as the inverted screen.
bool Outline(int x, int y) {
  return x == 4 || x == 27 || y == 4 || y == 27;
}
test::BmpSpec WhiteUnderOutline(test::BmpSpec spec) {
  const std::uint32_t white =
      static_cast<std::uint32_t>(test::DefaultTable(spec.bitCount).size()) - 1;
  spec.colorTable = test::DefaultTable(spec.bitCount);
  spec.colorTable[white] = RGB(255, 255, 255);
  const int bitCount = spec.bitCount;
  spec.pixel = [white, bitCount](int x, int y) {
    const std::uint32_t index = test::DefaultPixel(x, y, bitCount);
    return Outline(x, y) ? white : index == white ? 1u : index;
  };
  return spec;
}

TEST_F(ReopenIconTest, AnIconWithMarksOverWhiteKeepsWhiteUnderThemWithNoEdit) {
  for (const test::BmpSpec& plain : {test::Bmp16(), test::Bmp256()}) {
    SCOPED_TRACE(plain.bitCount);
    const test::BmpSpec spec = WhiteUnderOutline(plain);
    const IconKind& k = VariantFor(static_cast<std::uint8_t>(spec.bitCount));
    const File others = test::BuildIcoFrom(spec, Outline);
    ASSERT_NO_FATAL_FAILURE(Open(others));
    const File saved = Save();
    ASSERT_EQ(saved.size(), k.fileSize);
    // Behind our header, the other tool's table, rows and mask as they came.
    EXPECT_EQ(File(saved.begin() + 62, saved.end()), File(others.begin() + 62, others.end()));
    EXPECT_FALSE(core.LastSaveBlackEntry().has_value());
    // Reopened, our icon saves back its own bytes.
    ASSERT_NO_FATAL_FAILURE(Open(saved, "ours.ico"));
    EXPECT_EQ(Save(), saved);
  }
}

// A cell that came marked keeps its colour while it is marked, through any number of
// toggles; a cell the user marks is stored black, as in a bitmap's icon.
TEST_F(ReopenIconTest, UnmarkedAndRemarkedCellsKeepTheirColourNewMarksAreBlack) {
  const test::BmpSpec spec = WhiteUnderOutline(test::Bmp16());
  const IconKind& k = kIcon16;
  ASSERT_NO_FATAL_FAILURE(Open(test::BuildIcoFrom(spec, Outline)));
  const std::uint32_t white = 15, black = 0;
  struct Step {
    const char* what;
    int x, y;
    bool marked;
    std::uint32_t index;
  } steps[] = {
      {"a mark it came with, unmarked: opaque white", 4, 10, false, white},
      {"the same cell marked again: white under the mark", 4, 10, true, white},
      {"an opaque cell marked: black under the mark", 10, 10, true, black},
      {"that cell unmarked: its own colour again", 10, 10, false, 0xFF},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    core.ToggleCell(s.x, s.y);
    const File saved = Save();
    EXPECT_EQ(AndBit(saved, k, s.x, s.y), s.marked);
    EXPECT_EQ(XorIndex(saved, k, s.x, s.y),
              s.index == 0xFF ? core.Source().RawPixel(s.x, s.y) : s.index);
    // Every other cell is as the icon came.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        if ((x == 4 && y == 10) || (x == 10 && y == 10)) continue;
        ASSERT_EQ(AndBit(saved, k, x, y), Outline(x, y)) << x << "," << y;
        ASSERT_EQ(XorIndex(saved, k, x, y), core.Source().RawPixel(x, y)) << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace gw
