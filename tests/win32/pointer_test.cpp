#include <windows.h>

#include <gtest/gtest.h>

#include "form_fixture.h"
#include "platform/errors.h"
#include "support/bmp_builder.h"

namespace gw::test {
namespace {

using win32::TForm1;

// The middle of a cell's block in the 266-pixel view, for a picture size cells wide.
int Mid(int cell, int size) {
  return (2 * cell + 1) * 266 / (2 * size);
}

class PointerTest : public FormTest {
 protected:
  void Load(int size) { ASSERT_NO_FATAL_FAILURE(CreateLoaded(size == 32 ? Bmp16() : Bmp256())); }
  void Paint() { Command(TForm1::Painttotoggletransparency1); }
  void Select() { Command(TForm1::Selectcolor1); }
  HWND View() const { return form->Image2.Handle(); }
  int Marked() const { return form->Core().Mask().MarkedCount(); }
};

TEST_F(PointerTest, StrokesToggleTheCellsUnderTheReportedPoints) {
  struct Point {
    int cx, cy;
  };
  struct Case {
    const char* what;
    std::vector<Point> moves;  // after a press on (3, 4)
    std::vector<Point> marked;
  };
  const Case cases[] = {
      {"a press and a release on one cell", {}, {{3, 4}}},
      {"moving about within one cell toggles it once", {{3, 4}, {3, 4}}, {{3, 4}}},
      {"A, then B, then back to A leaves A as it was", {{4, 4}, {3, 4}}, {{4, 4}}},
      {"a fast stroke skips the cells between its points", {{9, 4}}, {{3, 4}, {9, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Load(32));
    Paint();
    const int rebuilds = form->rebuilds;
    Press(Mid(3, 32), Mid(4, 32));
    EXPECT_EQ(form->Core().EditMode(), EditMode::Painting);
    for (const Point& p : c.moves) Move(Mid(p.cx, 32), Mid(p.cy, 32));
    EXPECT_EQ(form->rebuilds, rebuilds);  // nothing rebuilt during the stroke
    Release(Mid(3, 32), Mid(4, 32));
    EXPECT_EQ(form->Core().EditMode(), EditMode::PaintReady);
    EXPECT_EQ(form->rebuilds, rebuilds + 1);
    EXPECT_EQ(Marked(), static_cast<int>(c.marked.size()));
    for (const Point& p : c.marked)
      EXPECT_TRUE(form->Core().Mask().IsMarked(p.cx, p.cy)) << p.cx << "," << p.cy;
  }
}

TEST_F(PointerTest, ALeftPressHoldsThePointerUntilItsRelease) {
  ASSERT_NO_FATAL_FAILURE(Load(32));
  Paint();
  Press(Mid(2, 32), Mid(2, 32));
  EXPECT_EQ(GetCapture(), View());
  // Moves outside the view reach it while it holds the pointer, and paint nothing.
  Move(-20, 40);
  Move(300, 40);
  EXPECT_EQ(Marked(), 1);
  // Back into the cell of the last point inside: nothing; into another cell: toggled.
  Move(Mid(2, 32), Mid(2, 32));
  EXPECT_EQ(Marked(), 1);
  Move(Mid(5, 32), Mid(2, 32));
  EXPECT_EQ(Marked(), 2);
  Release(-30, -30);
  EXPECT_NE(GetCapture(), View());
  EXPECT_EQ(form->Core().EditMode(), EditMode::PaintReady);
}

TEST_F(PointerTest, OtherButtonsReachTheHandlersButHoldNothing) {
  ASSERT_NO_FATAL_FAILURE(Load(32));
  Paint();
  SendMessageW(View(), WM_RBUTTONDOWN, MK_RBUTTON, At(Mid(1, 32), Mid(1, 32)));
  EXPECT_NE(GetCapture(), View());
  EXPECT_EQ(form->Core().EditMode(), EditMode::Painting);
  EXPECT_TRUE(form->Core().Mask().IsMarked(1, 1));
  SendMessageW(View(), WM_RBUTTONUP, 0, At(Mid(1, 32), Mid(1, 32)));
  EXPECT_EQ(form->Core().EditMode(), EditMode::PaintReady);
}

TEST_F(PointerTest, TheSecondPressOfADoubleClickIsAnotherPress) {
  ASSERT_NO_FATAL_FAILURE(Load(32));
  Paint();
  // Without CS_DBLCLKS the system sends no WM_LBUTTONDBLCLK: the second press of a double
  // click arrives as a press, and the cell is toggled back.
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wchar_t className[64] = {};
  GetClassNameW(View(), className, 64);
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), className, &wc));
  EXPECT_FALSE(wc.style & CS_DBLCLKS);
  for (int i = 0; i < 2; ++i) {
    Press(Mid(6, 32), Mid(6, 32));
    Release(Mid(6, 32), Mid(6, 32));
  }
  EXPECT_FALSE(form->Core().Mask().IsMarked(6, 6));
  EXPECT_EQ(form->Core().EditMode(), EditMode::PaintReady);
}

TEST_F(PointerTest, AColourPickTakesTheCellUnderTheRelease) {
  struct Case {
    const char* what;
    int size;
    int x, y;    // the release, in view pixels
    bool marks;  // whether every cell of cell (0, 0)'s colour becomes transparent
  };
  const Case cases[] = {
      {"on the first cell", 32, Mid(0, 32), Mid(0, 32), true},
      {"8 pixels left of the view, 16 colours", 32, -8, Mid(0, 32), true},
      {"9 pixels left of the view, 16 colours", 32, -9, Mid(0, 32), false},
      {"5 pixels above the view, 256 colours", 48, Mid(0, 48), -5, true},
      {"6 pixels above the view, 256 colours", 48, Mid(0, 48), -6, false},
      {"right of the view", 32, 266, Mid(0, 32), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Load(c.size));
    Select();
    const int rebuilds = form->rebuilds;
    Press(Mid(0, c.size), Mid(0, c.size));  // a press does nothing in this mode
    EXPECT_EQ(Marked(), 0);
    Release(c.x, c.y);
    EXPECT_EQ(form->Core().Mask().IsMarked(0, 0), c.marks);
    EXPECT_EQ(form->rebuilds, rebuilds + 1);
    EXPECT_EQ(form->Core().EditMode(), EditMode::SelectingColour);
  }
}

TEST_F(PointerTest, APickOnATransparentCellChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Load(32));
  Paint();
  Press(Mid(0, 32), Mid(0, 32));
  Release(Mid(0, 32), Mid(0, 32));
  Select();
  const int rebuilds = form->rebuilds;
  const int marked = Marked();
  Press(Mid(0, 32), Mid(0, 32));
  Release(Mid(0, 32), Mid(0, 32));
  EXPECT_EQ(Marked(), marked);
  EXPECT_EQ(form->rebuilds, rebuilds);
}

TEST_F(PointerTest, AMoveDuringAStrokeRedrawsOneCellAndRebuildsNothing) {
  ASSERT_NO_FATAL_FAILURE(Load(48));
  Paint();
  Press(Mid(1, 48), Mid(1, 48));
  const int rebuilds = form->rebuilds, redraws = form->cellRedraws;
  Move(Mid(2, 48), Mid(1, 48));
  EXPECT_EQ(form->cellRedraws, redraws + 1);
  EXPECT_EQ(form->rebuilds, rebuilds);
  // The toggled cell is drawn in the background colour before any rebuild.
  const Picture& copy = form->Core().WorkingCopy();
  EXPECT_EQ(DrawnBy(View()).At(Mid(2, 48), Mid(1, 48)), copy.Pixel(2, 1));
  EXPECT_EQ(copy.Pixel(2, 1),
            copy.ColorTable()[static_cast<std::size_t>(copy.NearestIndex(clWhite))]);
  Release(Mid(2, 48), Mid(1, 48));
}

TEST_F(PointerTest, TheFirstReleaseBeforeAnyPictureHidesTheView) {
  Create();
  Press(10, 10);
  EXPECT_TRUE(GetWindowLongPtrW(View(), GWL_STYLE) & WS_VISIBLE);
  Release(10, 10);
  EXPECT_FALSE(GetWindowLongPtrW(View(), GWL_STYLE) & WS_VISIBLE);
}

TEST_F(PointerTest, AnErrorBoxTakesThePointerAwayFromAStroke) {
  ASSERT_NO_FATAL_FAILURE(Load(32));
  Paint();
  Press(Mid(3, 32), Mid(4, 32));
  ASSERT_EQ(GetCapture(), View());
  form->Dispatch([] { throw GlyphError("Out of system resources"); });
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_EQ(script.errors[0].capture, nullptr);  // given up before the box was shown
  EXPECT_NE(GetCapture(), View());
  // The stroke goes on: a move over the view, no button held, still paints, and the next
  // release on the view ends it.
  Move(Mid(8, 32), Mid(8, 32));
  EXPECT_TRUE(form->Core().Mask().IsMarked(8, 8));
  Release(Mid(8, 32), Mid(8, 32));
  EXPECT_EQ(form->Core().EditMode(), EditMode::PaintReady);
}

// Reads the AND mask of a one-image icon: after the 62-byte header, the colour table and
// the XOR rows; rows bottom first, each padded to 4 bytes, bit 0x80 the leftmost pixel.
bool AndMaskBit(const std::vector<std::uint8_t>& icon, int size, int bitCount, int x, int y) {
  const std::size_t header = 6 + 16 + 40;
  const std::size_t table = (std::size_t{1} << bitCount) * 4;
  const std::size_t xorRow = (static_cast<std::size_t>(size * bitCount) + 31) / 32 * 4;
  const std::size_t andRow = (static_cast<std::size_t>(size) + 31) / 32 * 4;
  const std::size_t at = header + table + xorRow * static_cast<std::size_t>(size) +
                         andRow * static_cast<std::size_t>(size - 1 - y) +
                         static_cast<std::size_t>(x / 8);
  return (icon.at(at) & (0x80 >> (x % 8))) != 0;
}

TEST_F(PointerTest, MarksPaintedAndPickedWithThePointerReachTheSavedMask) {
  ASSERT_NO_FATAL_FAILURE(Load(48));
  Select();
  Press(Mid(0, 48), Mid(0, 48));
  Release(Mid(0, 48), Mid(0, 48));
  Paint();
  Press(Mid(30, 48), Mid(40, 48));
  Release(Mid(30, 48), Mid(40, 48));
  const std::string target = dir.File("out.ico");
  script.saveAnswers.push_back(target);
  Command(TForm1::SaveICO1);
  ASSERT_TRUE(script.errors.empty());
  const std::vector<std::uint8_t> icon = ReadFileBytes(target);
  ASSERT_EQ(icon.size(), 3774u);
  for (int x = 0; x < 48; ++x)
    for (int y = 0; y < 48; ++y)
      ASSERT_EQ(AndMaskBit(icon, 48, 8, x, y), form->Core().Mask().IsMarked(x, y)) << x << "," << y;
  EXPECT_TRUE(AndMaskBit(icon, 48, 8, 30, 40));
  EXPECT_TRUE(AndMaskBit(icon, 48, 8, 0, 0));
  // After the save, presses do nothing until a masking method is chosen again.
  Press(Mid(5, 48), Mid(5, 48));
  Release(Mid(5, 48), Mid(5, 48));
  EXPECT_FALSE(form->Core().Mask().IsMarked(5, 5));
}

}  // namespace
}  // namespace gw::test
