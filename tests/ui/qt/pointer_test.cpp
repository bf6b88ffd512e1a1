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

constexpr int kView = 266;
constexpr int kBlock = 8;  // the fixture's colours come in blocks of 8 x 8 cells

// A picture of one colour per 8 x 8 block, every block a different table entry.
BmpSpec BlockPicture(int size) {
  BmpSpec spec = size == 32 ? Bmp16() : Bmp256();
  const int blocksPerRow = size / kBlock;
  spec.pixel = [blocksPerRow](int x, int y) {
    return static_cast<std::uint32_t>(x / kBlock + blocksPerRow * (y / kBlock));
  };
  return spec;
}

// The view pixel in the middle of a cell's block of pixels.
int Centre(int cell, int cells) {
  return (2 * cell + 1) * kView / (2 * cells);
}

enum class Start { Selecting, Painting };
enum class Act { Press, Move, Release, DoubleClick, RightPress, RightRelease };
struct Event {
  Act act;
  int x, y;  // view pixels
};
struct Stroke {
  const char* what;
  int size;  // 32 or 48
  Start start;
  std::vector<Event> events;
  std::set<std::pair<int, int>> toggled;  // cells made transparent one by one
  int rebuilds;
};

class PointerTest : public WindowTest {
 protected:
  // Both assert fatally: call them under ASSERT_NO_FATAL_FAILURE.
  void Load(int size) {
    ASSERT_NO_FATAL_FAILURE(CreateLoaded(BlockPicture(size), "blocks.bmp"));
    ASSERT_NO_FATAL_FAILURE(Show());
  }
  void Enter(Start start) {
    switch (start) {
      case Start::Selecting:
        window->Selectcolor1->trigger();
        break;
      case Start::Painting:
        window->Painttotoggletransparency1->trigger();
        break;
    }
  }
  void Send(const Event& e) {
    QWidget* view = window->Image2;
    const QPoint at(e.x, e.y);
    switch (e.act) {
      case Act::Press:
        QTest::mousePress(view, Qt::LeftButton, {}, at);
        break;
      case Act::Move:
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
};

// A point in the middle of cell (x, y) of a picture of the given size.
Event At(Act act, int size, int x, int y) {
  return {act, Centre(x, size), Centre(y, size)};
}

// What the view's hold of the pointer does to the points the form is given; what the
// form then does with them is the form's tests' business.
TEST_F(PointerTest, ALeftPressHoldsThePointerAndOtherButtonsDoNot) {
  const std::vector<Stroke> strokes = {
      {"a release outside the view still reaches it",
       32,
       Start::Painting,
       {At(Act::Press, 32, 3, 4), At(Act::Move, 32, 4, 4), {Act::Release, -30, 40}},
       {{3, 4}, {4, 4}},
       1},
      {"the second press of a double click arrives as a press",
       32,
       Start::Painting,
       {At(Act::DoubleClick, 32, 3, 4)},
       {},
       2},
      {"a right-button stroke paints and ends like a left one",
       32,
       Start::Painting,
       {At(Act::RightPress, 32, 3, 4), At(Act::Move, 32, 4, 4), {Act::RightRelease, -30, 40}},
       {{3, 4}, {4, 4}},
       1},
      // The second press comes with a move to its place, which still paints.
      {"the first release of two buttons ends the stroke",
       32,
       Start::Painting,
       {At(Act::Press, 32, 3, 4), At(Act::RightPress, 32, 6, 6), At(Act::RightRelease, 32, 6, 6),
        At(Act::Move, 32, 9, 9), At(Act::Release, 32, 9, 9)},
       {{3, 4}, {6, 6}},
       2},
      {"a captured release left of the view picks there",
       32,
       Start::Selecting,
       {{Act::Press, 4, Centre(20, 32)}, {Act::Release, -8, Centre(20, 32)}},
       {},
       1},
  };
  for (const Stroke& s : strokes) {
    SCOPED_TRACE(s.what);
    ASSERT_NO_FATAL_FAILURE(Load(s.size));
    ASSERT_NO_FATAL_FAILURE(Enter(s.start));
    const int rebuilds = window->rebuilds;
    for (const Event& e : s.events) Send(e);
    if (s.start == Start::Painting) {
      for (int x = 0; x < s.size; ++x)
        for (int y = 0; y < s.size; ++y)
          ASSERT_EQ(window->Core().Mask[x][y] != 0, s.toggled.count({x, y}) > 0) << x << "," << y;
      EXPECT_EQ(window->Core().EditMode, EditMode::PaintReady);
    } else {
      EXPECT_NE(window->Core().Mask[0][20], 0);  // the block of cell (0, 20) was picked
    }
    EXPECT_EQ(window->rebuilds - rebuilds, s.rebuilds);
    EXPECT_FALSE(window->Image2->HasCapture());
    EXPECT_TRUE(script.errors.empty());
  }
}

// The view as drawn at the middle of a cell, and the colour a picture gives that cell.
QRgb DrawnCell(qt::ImageControl& view, int x, int y, int cells) {
  const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  return shot.pixel(Centre(x, cells), Centre(y, cells));
}
QRgb CellColour(const Picture& picture, int x, int y) {
  const TColor c = picture.Pixel(x, y);
  return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

TEST_F(PointerTest, EachToggledCellIsDrawnBeforeTheReleaseRebuildsTheView) {
  ASSERT_NO_FATAL_FAILURE(Load(32));
  ASSERT_NO_FATAL_FAILURE(Enter(Start::Painting));
  const Picture& source = window->Core().Source();
  const QRgb white = qRgb(255, 255, 255);
  // A first drawing, so that the view holds the picture it then updates cell by cell.
  ASSERT_EQ(DrawnCell(*window->Image2, 3, 4, 32), CellColour(source, 3, 4));
  ASSERT_NE(CellColour(source, 3, 4), white);
  ASSERT_NE(CellColour(source, 12, 4), white);

  Send(At(Act::Press, 32, 3, 4));
  EXPECT_EQ(DrawnCell(*window->Image2, 3, 4, 32), white);
  Send(At(Act::Move, 32, 12, 4));
  EXPECT_EQ(DrawnCell(*window->Image2, 3, 4, 32), white);
  EXPECT_EQ(DrawnCell(*window->Image2, 12, 4, 32), white);
  EXPECT_EQ(DrawnCell(*window->Image2, 20, 4, 32), CellColour(source, 20, 4));
  Send(At(Act::Move, 32, 3, 4));  // back onto the first cell: opaque again
  EXPECT_EQ(DrawnCell(*window->Image2, 3, 4, 32), CellColour(source, 3, 4));
  EXPECT_EQ(DrawnCell(*window->Image2, 12, 4, 32), white);
  EXPECT_EQ(window->rebuilds, 1);  // the load's; none during the stroke
  Send(At(Act::Release, 32, 3, 4));
  EXPECT_EQ(DrawnCell(*window->Image2, 3, 4, 32), CellColour(source, 3, 4));
  EXPECT_EQ(DrawnCell(*window->Image2, 12, 4, 32), white);
}

TEST_F(PointerTest, AnErrorBoxTakesThePointerAwayFromAStroke) {
  ASSERT_NO_FATAL_FAILURE(Load(32));
  ASSERT_NO_FATAL_FAILURE(Enter(Start::Painting));
  Send(At(Act::Press, 32, 3, 4));
  ASSERT_TRUE(window->Image2->HasCapture());
  window->Form().Dispatch([] { throw GlyphError("Out of system resources"); });
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_FALSE(window->Image2->HasCapture());
  // Without the capture the release outside never reaches the view, so the stroke goes
  // on: a move over the view, no button held, still paints.
  Send({Act::Release, -30, 40});
  EXPECT_EQ(window->Core().EditMode, EditMode::Painting);
  Send(At(Act::Move, 32, 8, 8));
  EXPECT_EQ(window->Core().Mask[8][8], 1);
  // The next release on the view ends it.
  Send(At(Act::Press, 32, 8, 8));
  Send(At(Act::Release, 32, 8, 8));
  EXPECT_EQ(window->Core().EditMode, EditMode::PaintReady);
  EXPECT_EQ(window->Core().Mask[3][4], 1);
  EXPECT_EQ(window->Core().Mask[8][8], 1);
}

}  // namespace
}  // namespace gw::test
