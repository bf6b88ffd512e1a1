#include "platform/windows_api.h"

#include <functional>

#include <gtest/gtest.h>

#include "form_fixture.h"
#include "platform/errors.h"
#include "support/bmp_builder.h"

namespace gw::test {
namespace {

using win32::MainWindow;

// The middle of a cell's block in the 266-pixel view, for a picture size cells wide.
int Mid(int cell, int size) {
  return (2 * cell + 1) * 266 / (2 * size);
}

class PointerTest : public WindowTest {
 protected:
  void Load(int size) { ASSERT_NO_FATAL_FAILURE(CreateLoaded(size == 32 ? Bmp16() : Bmp256())); }
  void Paint() { Command(MainWindow::Painttotoggletransparency1); }
  void Select() { Command(MainWindow::Selectcolor1); }
  HWND View() const { return form->Image2.Handle(); }
  int Marked() const { return form->Core().Mask().MarkedCount(); }
};

TEST_F(PointerTest, ALeftPressHoldsThePointerUntilItsRelease) {
  ASSERT_NO_FATAL_FAILURE(Load(32));
  Paint();
  Press(Mid(0, 32), Mid(2, 32));
  EXPECT_EQ(GetCapture(), View());
  // Moves outside the view reach it while it holds the pointer; a path that stays outside
  // paints nothing.
  Move(-20, Mid(2, 32));
  Move(-40, Mid(2, 32));
  EXPECT_EQ(Marked(), 1);
  // Back into the cell of the last point inside: nothing; on into the row: each cell.
  Move(Mid(0, 32), Mid(2, 32));
  EXPECT_EQ(Marked(), 1);
  Move(Mid(5, 32), Mid(2, 32));
  EXPECT_EQ(Marked(), 6);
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

TEST_F(PointerTest, AMoveDuringAStrokeRedrawsOneCellAndRebuildsNothing) {
  ASSERT_NO_FATAL_FAILURE(Load(48));
  Paint();
  Press(Mid(1, 48), Mid(1, 48));
  const int rebuilds = form->rebuilds, redraws = form->cellRedraws;
  Move(Mid(2, 48), Mid(1, 48));
  EXPECT_EQ(form->cellRedraws, redraws + 1);
  EXPECT_EQ(form->rebuilds, rebuilds);
  // The toggled cell is drawn in the background colour itself before any rebuild, though
  // the picture's table has no white.
  EXPECT_EQ(DrawnBy(View()).At(Mid(2, 48), Mid(1, 48)), clWhite);
  const Picture& copy = form->Core().WorkingCopy();
  EXPECT_NE(copy.Pixel(2, 1), clWhite);
  Release(Mid(2, 48), Mid(1, 48));
}

TEST_F(PointerTest, AnErrorBoxTakesThePointerAwayFromAStroke) {
  ASSERT_NO_FATAL_FAILURE(Load(32));
  Paint();
  Press(Mid(3, 32), Mid(4, 32));
  ASSERT_EQ(GetCapture(), View());
  form->Form().Dispatch([] { throw GlyphError("Out of system resources"); });
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_EQ(script.errors[0].capture, nullptr);  // given up before the box was shown
  EXPECT_NE(GetCapture(), View());
  // The box ended the stroke: a move over the view with no button held paints nothing.
  EXPECT_EQ(form->Core().EditMode(), EditMode::PaintReady);
  Move(Mid(8, 32), Mid(8, 32));
  EXPECT_FALSE(form->Core().Mask().IsMarked(8, 8));
  EXPECT_TRUE(form->Core().Mask().IsMarked(3, 4));
}

// Whatever takes the pointer from a stroke ends it: the capture taken by another window
// (a menu's loop takes it so), a menu entered by key during a stroke of a button that holds
// no capture, the window made inactive.
TEST_F(PointerTest, LosingThePointerEndsAStroke) {
  struct Case {
    const char* what;
    bool leftButton;
    std::function<void(CountingWindow&)> takeAway;
  };
  const Case cases[] = {
      {"the capture taken", true, [](CountingWindow& w) { SetCapture(w.Panel1.Handle()); }},
      {"the capture released", true, [](CountingWindow&) { ReleaseCapture(); }},
      {"a menu entered", false,
       [](CountingWindow& w) { SendMessageW(w.Handle(), WM_ENTERMENULOOP, FALSE, 0); }},
      {"the window made inactive", false,
       [](CountingWindow& w) { SendMessageW(w.Handle(), WM_ACTIVATE, WA_INACTIVE, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Load(32));
    Paint();
    if (c.leftButton)
      Press(Mid(3, 32), Mid(4, 32));
    else
      SendMessageW(View(), WM_RBUTTONDOWN, MK_RBUTTON, At(Mid(3, 32), Mid(4, 32)));
    Move(Mid(12, 32), Mid(4, 32));
    ASSERT_EQ(form->Core().EditMode(), EditMode::Painting);
    c.takeAway(*form);
    ReleaseCapture();
    EXPECT_EQ(form->Core().EditMode(), EditMode::PaintReady);
    SendMessageW(View(), WM_MOUSEMOVE, 0, At(Mid(20, 32), Mid(20, 32)));
    EXPECT_EQ(Marked(), 10);  // the ten cells from 3 to 12 the stroke crossed
    form->Form().Dispatch(&ui::TForm1::Undo1Execute);  // the stroke was one step
    EXPECT_EQ(Marked(), 0);
  }
}

}  // namespace
}  // namespace gw::test
