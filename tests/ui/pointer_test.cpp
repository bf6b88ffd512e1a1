/*
 * Drives the form's picture view with synthetic mouse input and checks what reaches the
 * transparency mask, the drawn view, the edit mode and the saved icon. Where a test needs a mode,
 * it loads a block-coloured picture first, then triggers the form's actions, then sends presses,
 * moves and releases at view pixels worked out from cell numbers. Results are read back from the
 * form's core and from its rebuild and redraw counters. The shared script object holds dialog
 * answers, queued before they are needed, and the errors the form has shown.
 */
#include <set>
#include <utility>

#include <gtest/gtest.h>
#include <QAction>
#include <QImage>
#include <QTest>

#include "form_fixture.h"
#include "platform/errors.h"
#include "support/bmp_builder.h"

namespace gw::test {
namespace {

// Side of the view in pixels, used for both directions. Neither 32 nor 48 divides it, so a cell is
// 8.3125 or about 5.54 pixels wide and cell borders fall at uneven pixels.
constexpr int kView = 266;
constexpr int kBlock = 8;  // the fixture's colours come in blocks of 8 x 8 cells

// A picture of one colour per 8 x 8 block, every block a different table entry.
BmpSpec BlockPicture(int size) {
  // The colour table has to hold one entry per block: size 32 gives 4 x 4 blocks with indexes 0 to
  // 15, while size 48 gives 6 x 6 blocks with indexes 0 to 35, too many for 16 colours.
  BmpSpec spec = size == 32 ? Bmp16() : Bmp256();
  const int blocksPerRow = size / kBlock;
  // The block count is captured by value because the function object leaves with spec. At size 32,
  // pixel (10, 10) gets 1 + 4 * 1 = entry 5 and pixel (20, 4) gets entry 2.
  spec.pixel = [blocksPerRow](int x, int y) {
    return static_cast<std::uint32_t>(x / kBlock + blocksPerRow * (y / kBlock));
  };
  return spec;
}

// The view pixel in the middle of a cell's block of pixels.
int Centre(int cell, int cells) {
  // Multiplying before the one division keeps the fraction of a cell: cell 3 of 32 gives 7 * 266 /
  // 64 = 29, inside the pixels 25 to 33 that the cell covers.
  return (2 * cell + 1) * kView / (2 * cells);
}

// The situation a test begins in, reached by Enter after a load. One test traces the number of the
// enumerator, so the order here is what its failure output refers to.
enum class Start { Loaded, Selecting, Painting, Saved };
enum class Act { Press, Move, Release, DoubleClick, RightPress, RightRelease };
struct Event {
  Act act;
  int x, y;  // view pixels
};
// One row of the stroke table: the input, and the state expected once the last event has been
// handled.
struct Stroke {
  const char* what;
  int size;  // 32 or 48
  Start start;
  std::vector<Event> events;
  // This is the net result, not the cells touched: a cell toggled twice is opaque again and must
  // not be listed.
  std::set<std::pair<int, int>> toggled;     // cells made transparent one by one
  std::set<std::pair<int, int>> pickBlocks;  // cells whose whole block was picked
  EditMode mode;
  // Counted from the moment the start state is reached, so the rebuilds made by loading or saving
  // are not included.
  int rebuilds;
};

class PointerTest : public FormTest {
 protected:
  // Both assert fatally: call them under ASSERT_NO_FATAL_FAILURE.
  void Load(int size) {
    ASSERT_NO_FATAL_FAILURE(CreateLoaded(BlockPicture(size), "blocks.bmp"));
    ASSERT_NO_FATAL_FAILURE(Show());
  }
  // Expects a loaded picture. It may be called again later in a test to switch from picking to
  // painting; marks made so far are expected to survive that.
  void Enter(Start start) {
    switch (start) {
      case Start::Loaded:
        break;
      case Start::Selecting:
        form->Selectcolor1->trigger();
        break;
      case Start::Painting:
        form->Painttotoggletransparency1->trigger();
        break;
      case Start::Saved:
        form->Painttotoggletransparency1->trigger();
        // trigger() runs the save before it returns, so the answer to the file dialog must already
        // be queued. The assertion on the mode straight after relies on the same order.
        script.saveAnswers.push_back(dir.File("saved.ico"));
        form->SaveICO1->trigger();
        ASSERT_EQ(form->Core().EditMode(), EditMode::IconSaved);
        break;
    }
  }
  // Positions are passed on unchanged, so an event may lie outside the view, with negative
  // coordinates or with 266 and above. Strokes that leave the view depend on this.
  void Send(const Event& e) {
    QWidget* view = form->Image2;
    const QPoint at(e.x, e.y);
    switch (e.act) {
      case Act::Press:
        QTest::mousePress(view, Qt::LeftButton, {}, at);
        break;
      case Act::Move:
        // A move names no button; whether it paints is decided by the mode the form is in, not by
        // this call.
        QTest::mouseMove(view, at);
        break;
      case Act::Release:
        QTest::mouseRelease(view, Qt::LeftButton, {}, at);
        break;
      case Act::DoubleClick:
        QTest::mouseDClick(view, Qt::LeftButton, {}, at);
        break;
      case Act::RightPress:
        QTest::mousePress(view, Qt::RightButton, {}, at);
        break;
      case Act::RightRelease:
        QTest::mouseRelease(view, Qt::RightButton, {}, at);
        break;
    }
  }
  // Walks the whole mask rather than the picture's part of it, so a mark that lands beyond a 32 x
  // 32 picture is noticed too. The fatal assertion stops at the first marked cell but returns only
  // from this helper.
  void ExpectMaskAllClear() {
    for (int x = 0; x < kMaskSize; ++x)
      for (int y = 0; y < kMaskSize; ++y)
        ASSERT_FALSE(form->Core().Mask().IsMarked(x, y)) << x << "," << y;
  }
};

// A point in the middle of cell (x, y) of a picture of the given size.
Event At(Act act, int size, int x, int y) {
  // The size must be that of the loaded picture, or the point lands in another cell: for (3, 4) at
  // size 32 the view pixel is (29, 37), which in a 48-cell view would be cell (5, 6).
  return {act, Centre(x, size), Centre(y, size)};
}

// Runs the table of strokes, each on a newly loaded picture, and compares mask, mode, number of
// rebuilds, capture and shown pixels with the row. A new pointer case normally needs just another
// row.
TEST_F(PointerTest, StrokesLeaveMaskViewAndModeAsDrawn) {
  // The y of row 20 and the x of column 20; both come to 41 * 266 / 64 = 170.
  const int r20 = Centre(20, 32), c20 = Centre(20, 32);
  // The edge rows fit a mapping of pixel * size / 266 with the fraction cut off towards zero. At
  // size 32, -8 gives -0.96 and so cell 0, while -9 gives -1.08 and so cell -1, outside. At size
  // 48 the same border lies between -5 and -6. On the far side 265 is still in the last cell and
  // 266 is already outside. A stroke toggles a cell on entering it, so going from A to B and back
  // leaves A opaque, and points outside do not make it forget the last cell.
  const std::vector<Stroke> strokes = {
      {"one cell pressed and released",
       32,
       Start::Painting,
       {At(Act::Press, 32, 3, 4), At(Act::Release, 32, 3, 4)},
       {{3, 4}},
       {},
       EditMode::PaintReady,
       1},
      {"a double click toggles twice",
       32,
       Start::Painting,
       {At(Act::DoubleClick, 32, 3, 4)},
       {},
       {},
       EditMode::PaintReady,
       2},
      {"A, then B, then back to A",
       32,
       Start::Painting,
       {At(Act::Press, 32, 3, 4), At(Act::Move, 32, 4, 4), At(Act::Move, 32, 3, 4),
        At(Act::Release, 32, 3, 4)},
       {{4, 4}},
       {},
       EditMode::PaintReady,
       1},
      {"moving about within one cell",
       32,
       Start::Painting,
       {{Act::Press, 26, 26},
        {Act::Move, 27, 28},
        {Act::Move, 32, 25},
        {Act::Move, 26, 26},
        {Act::Release, 31, 31}},
       {{3, 3}},
       {},
       EditMode::PaintReady,
       1},
      {"leaving the view and coming back to the last cell",
       32,
       Start::Painting,
       {At(Act::Press, 32, 3, 4),
        At(Act::Move, 32, 4, 4),
        {Act::Move, -20, 40},
        {Act::Move, 40, -3},
        At(Act::Move, 32, 4, 4),
        At(Act::Release, 32, 4, 4)},
       {{3, 4}, {4, 4}},
       {},
       EditMode::PaintReady,
       1},
      {"leaving the view and coming back to another cell",
       32,
       Start::Painting,
       {At(Act::Press, 32, 3, 4),
        {Act::Move, -20, 40},
        At(Act::Move, 32, 10, 10),
        At(Act::Release, 32, 10, 10)},
       {{3, 4}, {10, 10}},
       {},
       EditMode::PaintReady,
       1},
      {"a fast stroke skips the cells between its points",
       32,
       Start::Painting,
       {At(Act::Press, 32, 0, 5), At(Act::Move, 32, 5, 5), At(Act::Move, 32, 10, 5),
        At(Act::Release, 32, 10, 5)},
       {{0, 5}, {5, 5}, {10, 5}},
       {},
       EditMode::PaintReady,
       1},
      {"a stroke released outside the view still ends",
       32,
       Start::Painting,
       {At(Act::Press, 32, 3, 4), At(Act::Move, 32, 4, 4), {Act::Release, -30, 40}},
       {{3, 4}, {4, 4}},
       {},
       EditMode::PaintReady,
       1},
      {"a right-button stroke paints and ends like a left one",
       32,
       Start::Painting,
       {At(Act::RightPress, 32, 3, 4), At(Act::Move, 32, 4, 4), {Act::RightRelease, -30, 40}},
       {{3, 4}, {4, 4}},
       {},
       EditMode::PaintReady,
       1},
      // The second press comes with a move to its place, which still paints.
      {"the first release of two buttons ends the stroke",
       32,
       Start::Painting,
       {At(Act::Press, 32, 3, 4), At(Act::RightPress, 32, 6, 6), At(Act::RightRelease, 32, 6, 6),
        At(Act::Move, 32, 9, 9), At(Act::Release, 32, 9, 9)},
       {{3, 4}, {6, 6}},
       {},
       EditMode::PaintReady,
       2},
      {"a pick on an opaque cell",
       32,
       Start::Selecting,
       {At(Act::Press, 32, 10, 10), At(Act::Release, 32, 10, 10)},
       {},
       {{10, 10}},
       EditMode::SelectingColour,
       1},
      {"the colour is taken where the button is released",
       32,
       Start::Selecting,
       {At(Act::Press, 32, 2, 2), At(Act::Release, 32, 20, 20)},
       {},
       {{20, 20}},
       EditMode::SelectingColour,
       1},
      {"a pick on a transparent cell does not even rebuild",
       32,
       Start::Selecting,
       {At(Act::Press, 32, 10, 10), At(Act::Release, 32, 10, 10), At(Act::Press, 32, 11, 12),
        At(Act::Release, 32, 11, 12)},
       {},
       {{10, 10}},
       EditMode::SelectingColour,
       1},
      {"a release 8 pixels left of the view picks column 0",
       32,
       Start::Selecting,
       {{Act::Press, 4, r20}, {Act::Release, -8, r20}},
       {},
       {{0, 20}},
       EditMode::SelectingColour,
       1},
      {"a release 8 pixels above the view picks row 0",
       32,
       Start::Selecting,
       {{Act::Press, c20, 4}, {Act::Release, c20, -8}},
       {},
       {{20, 0}},
       EditMode::SelectingColour,
       1},
      {"a release 9 pixels left of the view marks nothing",
       32,
       Start::Selecting,
       {{Act::Press, 4, r20}, {Act::Release, -9, r20}},
       {},
       {},
       EditMode::SelectingColour,
       1},
      {"a release right of the view marks nothing",
       32,
       Start::Selecting,
       {{Act::Press, 260, r20}, {Act::Release, kView, r20}},
       {},
       {},
       EditMode::SelectingColour,
       1},
      {"a release below the view marks nothing",
       32,
       Start::Selecting,
       {{Act::Press, c20, 260}, {Act::Release, c20, kView}},
       {},
       {},
       EditMode::SelectingColour,
       1},
      {"a release 5 pixels left of a 48-cell view picks column 0",
       48,
       Start::Selecting,
       {{Act::Press, 4, Centre(30, 48)}, {Act::Release, -5, Centre(30, 48)}},
       {},
       {{0, 30}},
       EditMode::SelectingColour,
       1},
      {"a release 6 pixels above a 48-cell view marks nothing",
       48,
       Start::Selecting,
       {{Act::Press, Centre(30, 48), 4}, {Act::Release, Centre(30, 48), -6}},
       {},
       {},
       EditMode::SelectingColour,
       1},
      {"a 48-cell stroke over the last column",
       48,
       Start::Painting,
       {{Act::Press, 265, 265}, {Act::Move, 262, 265}, {Act::Release, 262, 265}},
       {{47, 47}},
       {},
       EditMode::PaintReady,
       1},
      {"a release with a picture loaded only rebuilds",
       32,
       Start::Loaded,
       {At(Act::Press, 32, 5, 5), At(Act::Move, 32, 6, 6), At(Act::Release, 32, 6, 6)},
       {},
       {},
       EditMode::PictureLoaded,
       1},
      {"a release after a save only rebuilds",
       32,
       Start::Saved,
       {At(Act::Press, 32, 5, 5), At(Act::Move, 32, 6, 6), At(Act::Release, 32, 6, 6)},
       {},
       {},
       EditMode::IconSaved,
       1},
  };
  for (const Stroke& s : strokes) {
    SCOPED_TRACE(s.what);
    ASSERT_NO_FATAL_FAILURE(Load(s.size));
    ASSERT_NO_FATAL_FAILURE(Enter(s.start));
    // Taken after Load and Enter, which may rebuild the view themselves; the row's number covers
    // the events alone.
    const int rebuilds = form->rebuilds;
    for (const Event& e : s.events) Send(e);

    for (int x = 0; x < kMaskSize; ++x)
      for (int y = 0; y < kMaskSize; ++y) {
        // A cell is expected to be marked if it was toggled singly or shares a block with a picked
        // cell. A pick at (10, 10) covers 8 to 15 both ways, since each of those divides by 8 to
        // give 1.
        bool marked = s.toggled.count({x, y}) > 0;
        for (auto [bx, by] : s.pickBlocks)
          marked = marked || (x < s.size && y < s.size && x / kBlock == bx / kBlock &&
                              y / kBlock == by / kBlock);
        // Fatal on purpose of output: one wrong cell ends the test, with the trace naming the
        // stroke, instead of reporting many cells.
        ASSERT_EQ(form->Core().Mask().IsMarked(x, y), marked) << "cell " << x << "," << y;
      }
    EXPECT_EQ(form->Core().EditMode(), s.mode);
    EXPECT_EQ(form->rebuilds - rebuilds, s.rebuilds);
    // A view that kept the capture after the release would go on receiving mouse input meant for
    // other controls.
    EXPECT_FALSE(form->Image2->HasCapture());
    // The view shows exactly the marks: the source where opaque, the table entry nearest to
    // the white background where transparent.
    const Picture& source = form->Core().Source();
    // The working copy is what the view displays, and the source stays as loaded. Comparing raw
    // table indexes, not colours, also catches a wrong entry that happens to have the same colour.
    const Picture& shown = form->Core().WorkingCopy();
    const auto back = static_cast<std::uint32_t>(shown.NearestIndex(clWhite));
    for (int x = 0; x < s.size; ++x)
      for (int y = 0; y < s.size; ++y)
        ASSERT_EQ(shown.RawPixel(x, y),
                  form->Core().Mask().IsMarked(x, y) ? back : source.RawPixel(x, y))
            << "cell " << x << "," << y;
    EXPECT_TRUE(script.errors.empty());
  }
}

// Outside painting, a press and a move must leave no trace: no mark, no change of mode, no rebuild
// and no redraw.
TEST_F(PointerTest, PressesOutsidePaintReadyDoNothing) {
  for (Start start : {Start::Loaded, Start::Selecting, Start::Saved}) {
    SCOPED_TRACE(static_cast<int>(start));
    ASSERT_NO_FATAL_FAILURE(Load(32));
    ASSERT_NO_FATAL_FAILURE(Enter(start));
    const EditMode mode = form->Core().EditMode();
    // Both counters are sampled after the start state is entered, because loading and saving may
    // already have moved them.
    const int rebuilds = form->rebuilds, redraws = form->redraws;
    Send(At(Act::Press, 32, 5, 5));
    Send(At(Act::Move, 32, 9, 9));
    EXPECT_EQ(form->Core().EditMode(), mode);
    ExpectMaskAllClear();
    EXPECT_EQ(form->rebuilds, rebuilds);
    EXPECT_EQ(form->redraws, redraws);
    // Sent after the checks because a release does rebuild the view, as the stroke table expects.
    // It also leaves no button held for the next round.
    Send(At(Act::Release, 32, 9, 9));
  }
}

// The view starts out visible even with no picture. The rebuild made by a release is what hides
// it, so the press is checked separately first.
TEST_F(PointerTest, TheFirstReleaseBeforeAnyPictureHidesTheView) {
  Create();
  ASSERT_NO_FATAL_FAILURE(Show());
  ASSERT_FALSE(form->Image2->isHidden());
  Send({Act::Press, 100, 100});
  EXPECT_FALSE(form->Image2->isHidden());  // a press alone does nothing
  Send({Act::Release, 100, 100});
  EXPECT_TRUE(form->Image2->isHidden());
  EXPECT_EQ(form->Core().EditMode(), EditMode::NoPicture);
  ExpectMaskAllClear();
}

// Separates the two costs of painting: a redraw for a newly entered cell, and a full rebuild that
// waits for the release.
TEST_F(PointerTest, AMoveDuringAStrokeRedrawsOnceAndRebuildsNothing) {
  ASSERT_NO_FATAL_FAILURE(Load(48));
  ASSERT_NO_FATAL_FAILURE(Enter(Start::Painting));
  const int rebuilds = form->rebuilds;
  Send(At(Act::Press, 48, 0, 0));
  EXPECT_EQ(form->redraws, 1);
  // Each step enters the next cell on the diagonal. The press has drawn once, so after the move to
  // cell x the count is 1 + x, ending at 48 for x = 47.
  for (int x = 1; x < 48; ++x) {
    Send(At(Act::Move, 48, x, x));
    ASSERT_EQ(form->redraws, 1 + x);
  }
  // One pixel further is 264, and 264 * 48 / 266 still gives column 47, so the count must stay at
  // 48.
  Send({Act::Move, Centre(47, 48) + 1, Centre(47, 48)});  // same cell: nothing to draw
  EXPECT_EQ(form->redraws, 48);
  EXPECT_EQ(form->rebuilds, rebuilds);
  Send(At(Act::Release, 48, 47, 47));
  EXPECT_EQ(form->rebuilds, rebuilds + 1);
}

// The view as drawn at the middle of a cell, and the colour a picture gives that cell.
QRgb DrawnCell(ui::ImageControl& view, int x, int y, int cells) {
  // The grab renders the widget as it would appear now. Conversion to RGB32 makes the pixels
  // opaque, so they compare equal to values built with qRgb, whose alpha is 255. The pixel
  // position assumes one image pixel per view pixel.
  const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  return shot.pixel(Centre(x, cells), Centre(y, cells));
}
QRgb CellColour(const Picture& picture, int x, int y) {
  // The colour is taken apart and rebuilt channel by channel because TColor and QRgb keep red and
  // blue in opposite places.
  const TColor c = picture.Pixel(x, y);
  return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Looks at real pixels during the stroke, where the mask alone could not show whether the view had
// kept up.
TEST_F(PointerTest, EachToggledCellIsDrawnBeforeTheReleaseRebuildsTheView) {
  ASSERT_NO_FATAL_FAILURE(Load(32));
  ASSERT_NO_FATAL_FAILURE(Enter(Start::Painting));
  const Picture& source = form->Core().Source();
  const QRgb white = qRgb(255, 255, 255);
  // A first drawing, so that the view holds the picture it then updates cell by cell.
  ASSERT_EQ(DrawnCell(*form->Image2, 3, 4, 32), CellColour(source, 3, 4));
  // The toggles are seen as a change to white, so cells that were white to begin with would prove
  // nothing. The two lie in different blocks, with table entries 0 and 1.
  ASSERT_NE(CellColour(source, 3, 4), white);
  ASSERT_NE(CellColour(source, 12, 4), white);

  Send(At(Act::Press, 32, 3, 4));
  EXPECT_EQ(DrawnCell(*form->Image2, 3, 4, 32), white);
  Send(At(Act::Move, 32, 12, 4));
  EXPECT_EQ(DrawnCell(*form->Image2, 3, 4, 32), white);
  EXPECT_EQ(DrawnCell(*form->Image2, 12, 4, 32), white);
  // A cell the stroke never entered must keep its colour, so drawing one cell may not disturb its
  // neighbours.
  EXPECT_EQ(DrawnCell(*form->Image2, 20, 4, 32), CellColour(source, 20, 4));
  Send(At(Act::Move, 32, 3, 4));  // back onto the first cell: opaque again
  EXPECT_EQ(DrawnCell(*form->Image2, 3, 4, 32), CellColour(source, 3, 4));
  EXPECT_EQ(DrawnCell(*form->Image2, 12, 4, 32), white);
  EXPECT_EQ(form->rebuilds, 1);  // the load's; none during the stroke
  Send(At(Act::Release, 32, 3, 4));
  EXPECT_EQ(DrawnCell(*form->Image2, 3, 4, 32), CellColour(source, 3, 4));
  EXPECT_EQ(DrawnCell(*form->Image2, 12, 4, 32), white);
}

// Here three sizes disagree: the preview has 64 cells a side, the working copy 32, and the mask
// grid lies between 48 and 62. Each index has to be checked against the array it is used on.
TEST_F(PointerTest, CellsOutsideThePictureAreNeverEditedWhateverThePreviewHolds) {
  ASSERT_NO_FATAL_FAILURE(Load(32));
  ASSERT_NO_FATAL_FAILURE(Enter(Start::Painting));
  // A rejected picture larger than the grid, loaded without the rebuild that would hide
  // the view: view points now map to cells beyond the working copy and beyond the mask.
  // Cells of that picture inside the grid take marks (the next accepted load clears
  // them); nothing beyond the grid is touched.
  BmpSpec big = Bmp256();
  big.width = big.height = 64;
  // Calling the core directly skips the form's own opening path and with it the rebuild.
  // PaintReady from the earlier Enter therefore stays in force.
  form->Core().DoLoadBMP(WriteBmp("big.bmp", big));
  ASSERT_FALSE(form->Core().PictureValid());
  ASSERT_FALSE(form->Image2->isHidden());
  // With 64 cells the mapping is pixel * 64 / 266: 260 gives 62, 200 gives 48, 180 gives 43 and 10
  // gives 2.
  Send({Act::Press, 260, 260});  // cell (62, 62)
  Send({Act::Move, 200, 200});   // cell (48, 48): in the grid, beyond the 32 x 32 copy
  Send({Act::Move, 180, 10});    // cell (43, 2)
  Send({Act::Release, 180, 10});
  // The assertion inside returns from the lambda alone, so the test carries on after a failure
  // here.
  const auto ExpectOnlyThoseTwoMarked = [&] {
    for (int x = 0; x < kMaskSize; ++x)
      for (int y = 0; y < kMaskSize; ++y)
        ASSERT_EQ(form->Core().Mask().IsMarked(x, y), (x == 48 && y == 48) || (x == 43 && y == 2))
            << x << "," << y;
  };
  ExpectOnlyThoseTwoMarked();
  EXPECT_EQ(form->Core().EditMode(), EditMode::PaintReady);
  EXPECT_TRUE(form->Image2->isHidden());  // the rebuild hides a view with no valid picture

  form->Selectcolor1->trigger();
  // The rebuild has just hidden the view; it is shown again so that the pick goes through a
  // visible control.
  form->Image2->show();
  Send({Act::Press, 260, 10});
  Send({Act::Release, 260, 10});  // cell (62, 2)
  ExpectOnlyThoseTwoMarked();
  EXPECT_TRUE(script.errors.empty());
}

// Covers the state after a failed load, in which the screen still shows a picture but there is
// none behind it to edit.
TEST_F(PointerTest, AfterAnEmptyPictureFailedToLoadThePointerTouchesNoCell) {
  for (Start start : {Start::Selecting, Start::Painting}) {
    SCOPED_TRACE(start == Start::Selecting ? "a colour pick" : "a stroke");
    ASSERT_NO_FATAL_FAILURE(Load(32));
    // The mode is entered while the picture is still valid, so the failed load happens in the
    // middle of picking or painting.
    ASSERT_NO_FATAL_FAILURE(Enter(start));
    // The picture decodes as nothing, and reading its byte 28 then fails: the view keeps
    // the last working copy on screen while the preview has lost its picture.
    WriteFileBytes(dir.File("empty.bmp"), {});
    Open(dir.File("empty.bmp"));
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_EQ(script.errors[0].text, "Read beyond end of file.");
    EXPECT_TRUE(form->Core().Source().IsEmpty());
    ASSERT_FALSE(form->Image2->isHidden());

    // The expected load error is removed first, so that whatever is found below was caused by the
    // pointer events.
    script.errors.clear();
    Send(At(Act::Press, 32, 3, 4));
    Send(At(Act::Move, 32, 6, 7));
    Send(At(Act::Release, 32, 6, 7));
    // The index in the message is evaluated just when the check fails, which is when the list has
    // at least one entry.
    EXPECT_TRUE(script.errors.empty()) << script.errors[0].text;
    ExpectMaskAllClear();
    EXPECT_TRUE(form->Image2->isHidden());
  }
}

TEST_F(PointerTest, AnErrorBoxTakesThePointerAwayFromAStroke) {
  ASSERT_NO_FATAL_FAILURE(Load(32));
  ASSERT_NO_FATAL_FAILURE(Enter(Start::Painting));
  Send(At(Act::Press, 32, 3, 4));
  ASSERT_TRUE(form->Image2->HasCapture());
  // Throwing inside Dispatch makes the form report the error in a box while the left button is
  // still down.
  form->Dispatch([] { throw GlyphError("Out of system resources"); });
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_FALSE(form->Image2->HasCapture());
  // Without the capture the release outside never reaches the view, so the stroke goes
  // on: a move over the view, no button held, still paints.
  Send({Act::Release, -30, 40});
  EXPECT_EQ(form->Core().EditMode(), EditMode::Painting);
  Send(At(Act::Move, 32, 8, 8));
  EXPECT_TRUE(form->Core().Mask().IsMarked(8, 8));
  // The next release on the view ends it.
  Send(At(Act::Press, 32, 8, 8));
  Send(At(Act::Release, 32, 8, 8));
  EXPECT_EQ(form->Core().EditMode(), EditMode::PaintReady);
  EXPECT_TRUE(form->Core().Mask().IsMarked(3, 4));
  EXPECT_TRUE(form->Core().Mask().IsMarked(8, 8));
}

// Reads the AND mask of a one-image icon: after the 62-byte header, the colour table and
// the XOR rows; rows bottom first, each padded to 4 bytes, bit 0x80 the leftmost pixel.
bool AndMaskBit(const std::vector<std::uint8_t>& icon, int size, int bitCount, int x, int y) {
  // File header, one directory entry and the bitmap header. For a 32 x 32 icon with 4 bits a pixel
  // the table adds 16 * 4 = 64 bytes, so the XOR rows begin at byte 126.
  const std::size_t header = 6 + 16 + 40;
  const std::size_t table = (std::size_t{1} << bitCount) * 4;
  // Rounds the row up to whole 32-bit units: 32 * 4 = 128 bits make 16 bytes, and an AND row of 32
  // bits makes 4.
  const std::size_t xorRow = (static_cast<std::size_t>(size * bitCount) + 31) / 32 * 4;
  const std::size_t andRow = (static_cast<std::size_t>(size) + 31) / 32 * 4;
  // For cell (20, 20) of that icon: 62 + 64 + 16 * 32 + 4 * 11 + 2 = byte 684, and the bit is 0x80
  // >> 4 = 0x08.
  const std::size_t at = header + table + xorRow * static_cast<std::size_t>(size) +
                         andRow * static_cast<std::size_t>(size - 1 - y) +
                         static_cast<std::size_t>(x / 8);
  // at() throws on an offset past the end, so a file that is too short fails the test instead of
  // reading stray memory.
  return (icon.at(at) & (0x80 >> (x % 8))) != 0;
}

// Follows marks from the pointer to the bytes on disk, mixing a pick, a stroke and a single toggle
// in one picture.
TEST_F(PointerTest, MarksPaintedAndPickedWithThePointerReachTheSavedMask) {
  ASSERT_NO_FATAL_FAILURE(Load(32));
  ASSERT_NO_FATAL_FAILURE(Enter(Start::Selecting));
  Send(At(Act::Press, 32, 1, 1));
  Send(At(Act::Release, 32, 1, 1));  // block (0, 0)
  // Switching to painting keeps the 64 marks of the picked block; the strokes then add three and
  // take one away.
  ASSERT_NO_FATAL_FAILURE(Enter(Start::Painting));
  Send(At(Act::Press, 32, 20, 20));
  Send(At(Act::Move, 32, 21, 20));
  Send(At(Act::Move, 32, 21, 21));
  Send(At(Act::Release, 32, 21, 21));
  Send(At(Act::Press, 32, 2, 2));  // back to opaque inside the picked block
  Send(At(Act::Release, 32, 2, 2));

  const std::string path = dir.File("painted.ico");
  script.saveAnswers.push_back(path);
  form->SaveICO1->trigger();
  ASSERT_TRUE(script.errors.empty()) << script.errors[0].text;
  const std::vector<std::uint8_t> icon = ReadFileBytes(path);
  // 62 header bytes + 64 for the table + 512 for the XOR rows + 128 for the AND rows. Checking the
  // size first confirms the layout that AndMaskBit is told to assume.
  ASSERT_EQ(icon.size(), 766u);
  const std::set<std::pair<int, int>> painted = {{20, 20}, {21, 20}, {21, 21}};
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 32; ++y) {
      const bool transparent =
          painted.count({x, y}) || (x < kBlock && y < kBlock && !(x == 2 && y == 2));
      ASSERT_EQ(AndMaskBit(icon, 32, 4, x, y), transparent) << x << "," << y;
    }
}

}  // namespace
}  // namespace gw::test
