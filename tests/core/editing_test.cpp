/*
 * Exercises how marking cells, picking a colour and changing the background act on the picture
 * being edited. A test loads a bitmap through the fixture, which keeps its own copy of the
 * accepted source, then drives the core and compares the working copy with that source and the
 * mask. The source must come through edits unchanged, because the working copy is derived from it
 * again. Counters in the test core tell a single cell's redraw from a full rebuild.
 */
#include <gtest/gtest.h>

#include "support/bmp_builder.h"
#include "support/temp_dir.h"
#include "support/test_core.h"

namespace gw {
namespace {

// A core with an accepted picture whose table holds one colour at entries 2 and 5.
class EditingTest : public ::testing::Test {
 protected:
  // The assertion in here ends only this helper, so tests wrap the call in ASSERT_NO_FATAL_FAILURE
  // to stop as well. The caller's colour table is replaced, and entry 5 is made equal to entry 2
  // so that a pick by colour can be told from a pick by index.
  void Load(test::BmpSpec spec) {
    spec.colorTable = test::DefaultTable(spec.bitCount);
    spec.colorTable[5] = spec.colorTable[2];
    test::WriteFileBytes(dir.File("p.bmp"), test::BuildBmp(spec));
    core.StartEditing();
    core.DoLoadBMP(dir.File("p.bmp"));
    ASSERT_TRUE(core.PictureValid());
    source = core.Source();
  }
  void ExpectSourceUnchanged() {
    for (int x = 0; x < source.Width(); ++x)
      for (int y = 0; y < source.Height(); ++y)
        ASSERT_EQ(core.Source().RawPixel(x, y), source.RawPixel(x, y));
    EXPECT_EQ(core.Source().ColorTable(), source.ColorTable());
  }
  // Every opaque cell has the source's entry, every transparent one the entry nearest to
  // BackColor.
  void ExpectWorkingCopyFollowsTheMask() {
    const Picture& copy = core.WorkingCopy();
    // Looked up by colour because BackColor need not be in the table.
    const std::uint32_t back = static_cast<std::uint32_t>(copy.NearestIndex(core.BackColor()));
    for (int x = 0; x < source.Width(); ++x)
      for (int y = 0; y < source.Height(); ++y)
        ASSERT_EQ(copy.RawPixel(x, y), core.Mask().IsMarked(x, y) ? back : source.RawPixel(x, y))
            << x << "," << y;
  }

  test::TempDir dir;
  test::TestCore core;
  Picture source;
};

TEST_F(EditingTest, AnEmptyMaskRebuildsTheSourceExactly) {
  for (const test::BmpSpec& spec : {test::Bmp16(), test::Bmp256()}) {
    SCOPED_TRACE(spec.bitCount);
    ASSERT_NO_FATAL_FAILURE(Load(spec));
    core.RefreshImage();
    EXPECT_EQ(core.WorkingCopy().BitDepth(), spec.bitCount);
    EXPECT_EQ(core.WorkingCopy().ColorTable(), source.ColorTable());
    ExpectWorkingCopyFollowsTheMask();
  }
}

TEST_F(EditingTest, TogglingTwiceRestoresMaskAndColour) {
  ASSERT_NO_FATAL_FAILURE(Load(test::Bmp256()));
  core.ToggleCell(10, 20);
  EXPECT_TRUE(core.Mask().IsMarked(10, 20));
  ExpectWorkingCopyFollowsTheMask();
  core.ToggleCell(10, 20);
  EXPECT_FALSE(core.Mask().IsMarked(10, 20));
  ExpectWorkingCopyFollowsTheMask();
  ExpectSourceUnchanged();
}

TEST_F(EditingTest, ToggleAsksForOneRedrawAndNoRebuild) {
  ASSERT_NO_FATAL_FAILURE(Load(test::Bmp16()));
  // Taken after loading, so rebuilds caused by the load itself do not count.
  const int rebuilds = core.rebuilds;
  core.ToggleCell(1, 1);
  EXPECT_EQ(core.cellChanges, 1);
  EXPECT_EQ(core.rebuilds, rebuilds);
}

TEST_F(EditingTest, CellsOutsideThePictureAreNeverTouched) {
  ASSERT_NO_FATAL_FAILURE(Load(test::Bmp16()));
  // Cells run from 0 to 31, so -1 and 32 are the first ones outside on either side.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {32, 0}, {0, 32}, {50, 50}, {51, 0}}) {
    SCOPED_TRACE(::testing::Message() << x << "," << y);
    core.ToggleCell(x, y);
    core.MarkMatchingCells(x, y);
    EXPECT_FALSE(core.IsEditableCell(x, y));
  }
  EXPECT_FALSE(core.Mask().Any());
  EXPECT_EQ(core.cellChanges, 0);
}

TEST_F(EditingTest, APickMarksEveryEntryOfTheColourAndNeverUnmarks) {
  ASSERT_NO_FATAL_FAILURE(Load(test::Bmp16()));
  // Find a cell of entry 2 and keep one other cell marked beforehand.
  int px = -1, py = -1;
  // The inner break leaves only the column loop; the test on px ends the outer one.
  for (int x = 0; x < 32 && px < 0; ++x)
    for (int y = 0; y < 32; ++y)
      if (source.RawPixel(x, y) == 2) {
        px = x, py = y;
        break;
      }
  ASSERT_GE(px, 0);
  core.ToggleCell(0, 0);
  // Were this cell of entry 2, the pick would mark it anyway and prove nothing about earlier marks
  // being kept.
  ASSERT_NE(source.RawPixel(0, 0), 2u);
  core.MarkMatchingCells(px, py);
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 32; ++y) {
      const std::uint32_t e = source.RawPixel(x, y);
      // Entry 5 is expected although the picked cell has entry 2, since both hold the same colour.
      const bool expected = e == 2 || e == 5 || (x == 0 && y == 0);
      ASSERT_EQ(core.Mask().IsMarked(x, y), expected) << x << "," << y;
    }
  core.RefreshImage();
  ExpectWorkingCopyFollowsTheMask();
  ExpectSourceUnchanged();
}

TEST_F(EditingTest, ABackgroundColourShowsAsTheNearestEntry) {
  ASSERT_NO_FATAL_FAILURE(Load(test::Bmp16()));
  core.ToggleCell(3, 3);
  const TColor odd = RGB(250, 10, 10);  // not in the table; nearest is pure red
  core.ApplyBackgroundColor(odd);
  EXPECT_EQ(core.SwatchColor(), odd);
  EXPECT_EQ(core.BackColor(), odd);
  EXPECT_EQ(core.WorkingCopy().Pixel(3, 3), RGB(255, 0, 0));
  ExpectWorkingCopyFollowsTheMask();
}

TEST_F(EditingTest, ARebuildWithoutAValidPictureOnlyHidesTheView) {
  ASSERT_NO_FATAL_FAILURE(Load(test::Bmp16()));
  core.ToggleCell(2, 2);
  test::BmpSpec big = test::Bmp16();
  big.width = big.height = 64;  // rejected
  test::WriteFileBytes(dir.File("big.bmp"), test::BuildBmp(big));
  core.DoLoadBMP(dir.File("big.bmp"));
  ASSERT_FALSE(core.PictureValid());
  // Counted after the rejected load, so any later rise could come only from the background change.
  const int rebuilds = core.rebuilds;
  core.ApplyBackgroundColor(RGB(0, 0, 255));
  EXPECT_FALSE(core.ViewShown());
  EXPECT_EQ(core.SwatchColor(), RGB(0, 0, 255));
  EXPECT_EQ(core.BackColor(), clWhite);  // taken only at the next valid rebuild
  EXPECT_EQ(core.rebuilds, rebuilds);
  // The mark set on the earlier picture outlives both the rejected load and the new background.
  EXPECT_TRUE(core.Mask().IsMarked(2, 2));
}

TEST_F(EditingTest, ViewPointsMapToCells) {
  ASSERT_NO_FATAL_FAILURE(Load(test::Bmp16()));
  // X and Y are a point in the view, x and y the cell expected for it. At 32 cells, -8 still
  // belongs to cell 0 while -9 must give -1 and not round towards 0, or a point beside the picture
  // would hit its first column.
  struct Case {
    int X, Y, x, y;
  } small[] = {{0, 0, 0, 0},   {265, 265, 31, 31}, {-8, -8, 0, 0},
               {-9, 0, -1, 0}, {266, 0, 32, 0},    {133, 9, 16, 1}};
  for (const Case& c : small) {
    SCOPED_TRACE(::testing::Message() << c.X << "," << c.Y);
    const auto cell = core.ViewToCell(c.X, c.Y);
    EXPECT_EQ(cell.x, c.x);
    EXPECT_EQ(cell.y, c.y);
  }
  ASSERT_NO_FATAL_FAILURE(Load(test::Bmp256()));
  // With 48 cells the margin before the first cell is narrower: -5 is still in cell 0 and -6 is
  // outside, where 32 cells reach to -8.
  EXPECT_EQ(core.ViewToCell(265, -5).x, 47);
  EXPECT_EQ(core.ViewToCell(265, -5).y, 0);
  EXPECT_EQ(core.ViewToCell(0, -6).y, -1);
}

}  // namespace
}  // namespace gw
