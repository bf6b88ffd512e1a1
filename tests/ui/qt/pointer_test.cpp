// The view's hold of the pointer and its drawing during a stroke, on Qt. What the form does
// with the points it is given is the form's tests' business.
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMenu>
#include <QTest>

#include "form_fixture.h"
#include "platform/errors.h"
#include "support/bmp_builder.h"

namespace gw::test {
namespace {

// The view pixel at the middle of a cell of the 32-cell picture.
int Mid(int cell) {
  return (2 * cell + 1) * 266 / 64;
}

class PointerTest : public WindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CreateLoaded(BlockPicture(32), "blocks.bmp"));
    ASSERT_NO_FATAL_FAILURE(Show());
    window->Painttotoggletransparency1->trigger();
  }
  QWidget* View() const { return window->Image2; }
  bool Marked(int x, int y) const { return window->Core().Mask().IsMarked(x, y); }
  std::set<std::pair<int, int>> MarkedCells() const {
    std::set<std::pair<int, int>> cells;
    for (int x = 0; x < 32; ++x)
      for (int y = 0; y < 32; ++y)
        if (Marked(x, y)) cells.insert({x, y});
    return cells;
  }
};

TEST_F(PointerTest, AReleaseOutsideTheViewStillReachesItAfterALeftPress) {
  QTest::mousePress(View(), Qt::LeftButton, {}, QPoint(Mid(3), Mid(4)));
  EXPECT_TRUE(window->Image2->HasCapture());
  QTest::mouseMove(View(), QPoint(Mid(4), Mid(4)));
  QTest::mouseRelease(View(), Qt::LeftButton, {}, QPoint(-30, 40));
  EXPECT_EQ(window->Core().EditMode(), EditMode::PaintReady);
  EXPECT_FALSE(window->Image2->HasCapture());
  // The release comes with a move to its place: the captured path left the view across
  // the row, toggling the first cell back and those beyond it.
  EXPECT_EQ(MarkedCells(), (std::set<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}, {4, 4}}));
}

TEST_F(PointerTest, OtherButtonsReachTheSameHandlers) {
  // A right-button stroke paints and ends like a left one.
  QTest::mousePress(View(), Qt::RightButton, {}, QPoint(Mid(3), Mid(4)));
  QTest::mouseMove(View(), QPoint(Mid(4), Mid(4)));
  QTest::mouseRelease(View(), Qt::RightButton, {}, QPoint(-30, 40));
  EXPECT_EQ(window->Core().EditMode(), EditMode::PaintReady);
  // With two buttons down, the first release ends the stroke; the second press comes
  // with a move to its place, which still paints.
  QTest::mousePress(View(), Qt::LeftButton, {}, QPoint(Mid(10), Mid(10)));
  QTest::mousePress(View(), Qt::RightButton, {}, QPoint(Mid(12), Mid(12)));
  QTest::mouseRelease(View(), Qt::RightButton, {}, QPoint(Mid(12), Mid(12)));
  QTest::mouseMove(View(), QPoint(Mid(15), Mid(15)));
  QTest::mouseRelease(View(), Qt::LeftButton, {}, QPoint(Mid(15), Mid(15)));
  EXPECT_EQ(MarkedCells(), (std::set<std::pair<int, int>>{
                               {0, 4}, {1, 4}, {2, 4}, {4, 4}, {10, 10}, {11, 11}, {12, 12}}));
  EXPECT_FALSE(window->Image2->HasCapture());
}

TEST_F(PointerTest, TheSecondPressOfADoubleClickArrivesAsAPress) {
  QTest::mouseDClick(View(), Qt::LeftButton, {}, QPoint(Mid(3), Mid(4)));
  EXPECT_FALSE(Marked(3, 4));  // toggled twice
  EXPECT_EQ(window->Core().EditMode(), EditMode::PaintReady);
}

TEST_F(PointerTest, ACapturedReleaseLeftOfTheViewPicksThere) {
  window->Selectcolor1->trigger();
  QTest::mousePress(View(), Qt::LeftButton, {}, QPoint(4, Mid(20)));
  QTest::mouseRelease(View(), Qt::LeftButton, {}, QPoint(-8, Mid(20)));
  EXPECT_TRUE(Marked(0, 20));  // and its whole block
  EXPECT_TRUE(Marked(7, 23));
  EXPECT_FALSE(window->Image2->HasCapture());
}

// The colour the view shows at the middle of a cell, and the one a picture gives it.
QRgb DrawnCell(QWidget* view, int x, int y) {
  return view->grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(Mid(x), Mid(y));
}
QRgb CellColour(const Picture& picture, int x, int y) {
  const TColor c = picture.Pixel(x, y);
  return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

TEST_F(PointerTest, EachToggledCellIsDrawnBeforeTheReleaseRebuildsTheView) {
  const Picture& source = window->Core().Source();
  const QRgb white = qRgb(255, 255, 255);
  // A first drawing, so that the view holds the picture it then updates cell by cell.
  ASSERT_EQ(DrawnCell(View(), 3, 4), CellColour(source, 3, 4));
  ASSERT_NE(CellColour(source, 3, 4), white);
  ASSERT_NE(CellColour(source, 12, 4), white);

  QTest::mousePress(View(), Qt::LeftButton, {}, QPoint(Mid(3), Mid(4)));
  EXPECT_EQ(DrawnCell(View(), 3, 4), white);
  QTest::mouseMove(View(), QPoint(Mid(12), Mid(4)));
  EXPECT_EQ(DrawnCell(View(), 3, 4), white);
  EXPECT_EQ(DrawnCell(View(), 12, 4), white);
  EXPECT_EQ(DrawnCell(View(), 20, 4), CellColour(source, 20, 4));
  QTest::mouseMove(View(), QPoint(Mid(3), Mid(4)));  // back onto the first cell: opaque again
  EXPECT_EQ(DrawnCell(View(), 3, 4), CellColour(source, 3, 4));
  EXPECT_EQ(DrawnCell(View(), 12, 4), white);
  QTest::mouseRelease(View(), Qt::LeftButton, {}, QPoint(Mid(3), Mid(4)));
  EXPECT_EQ(DrawnCell(View(), 3, 4), CellColour(source, 3, 4));
  EXPECT_EQ(DrawnCell(View(), 12, 4), white);
}

TEST_F(PointerTest, AnErrorBoxTakesThePointerAwayFromAStroke) {
  QTest::mousePress(View(), Qt::LeftButton, {}, QPoint(Mid(3), Mid(4)));
  ASSERT_TRUE(window->Image2->HasCapture());
  window->Form().Dispatch([] { throw GlyphError("Out of system resources"); });
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_FALSE(script.errors[0].viewHeldThePointer);
  EXPECT_FALSE(window->Image2->HasCapture());
  // The box ended the stroke; without the capture the release outside never reaches the
  // view, and a move over it with no button held paints nothing.
  EXPECT_EQ(window->Core().EditMode(), EditMode::PaintReady);
  QTest::mouseRelease(View(), Qt::LeftButton, {}, QPoint(-30, 40));
  QTest::mouseMove(View(), QPoint(Mid(9), Mid(9)));
  EXPECT_FALSE(window->Core().Mask().IsMarked(9, 9));
  EXPECT_TRUE(window->Core().Mask().IsMarked(3, 4));
}

// The menu opened during a stroke (by Alt+M as by a click) grabs the pointer, and the
// release goes to it; a lost focus does the same. Either ends the stroke, so the moves that
// follow with no button held paint nothing.
TEST_F(PointerTest, AMenuOrALostFocusEndsAStroke) {
  struct Case {
    const char* what;
    std::function<void()> takeAway;
  };
  const Case cases[] = {
      {"the Mask Icon menu",
       [this] {
         window->MaskIcon1Menu->popup(window->mapToGlobal(QPoint(40, 0)));
         window->MaskIcon1Menu->close();
       }},
      {"the window losing the focus",
       [this] {
         ASSERT_FALSE(window->isActiveWindow());  // the offscreen window is never active
         QEvent change(QEvent::ActivationChange);
         QApplication::sendEvent(window.get(), &change);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTest::mousePress(View(), Qt::LeftButton, {}, QPoint(Mid(3), Mid(4)));
    QTest::mouseMove(View(), QPoint(Mid(12), Mid(4)));
    ASSERT_EQ(window->Core().EditMode(), EditMode::Painting);
    c.takeAway();
    EXPECT_EQ(window->Core().EditMode(), EditMode::PaintReady);
    EXPECT_FALSE(window->Image2->HasCapture());
    QTest::mouseMove(View(), QPoint(Mid(20), Mid(20)));
    std::set<std::pair<int, int>> crossed;
    for (int x = 3; x <= 12; ++x) crossed.insert({x, 4});
    EXPECT_EQ(MarkedCells(), crossed);
    window->Form().Dispatch(&ui::TForm1::Undo1Execute);  // one step
    EXPECT_TRUE(MarkedCells().empty());
  }
}

}  // namespace
}  // namespace gw::test
