/*
 * Drives a real Qt window with synthetic clicks, keys, events and triggered actions, and checks
 * what it shows: geometry, menus, cursors, status text and drawn pixels. A test creates the window
 * through the fixture, queues in script the replies its dialogs will need, acts, and then compares
 * the widgets with the core's state and with what script recorded. Where the window must be on
 * screen, Show() follows the creation. Show() and CreateLoaded() are wrapped in
 * ASSERT_NO_FATAL_FAILURE because a fatal failure inside a helper ends the helper, not the test.
 */
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>

#include "core/status_texts.h"
#include "form_fixture.h"
#include "support/bmp_builder.h"
#include "ui/qt/about_box.h"
#include "ui/window_texts.h"

namespace gw::test {
namespace {

using qt::MainWindow;

// Not the negation of EditingMenusDisabled: with the three items in mixed states both return
// false, so a half-updated menu bar fails whichever is expected.
bool EditingMenusEnabled(const MainWindow& w) {
  return w.MaskIcon1->isEnabled() && w.SaveICO1->isEnabled() && w.Refresh1->isEnabled();
}
bool EditingMenusDisabled(const MainWindow& w) {
  return !w.MaskIcon1->isEnabled() && !w.SaveICO1->isEnabled() && !w.Refresh1->isEnabled();
}

using MainWindowTest = WindowTest;

TEST_F(MainWindowTest, LaysOutTheWindowAsDrawn) {
  Create();
  ASSERT_NO_FATAL_FAILURE(Show());
  EXPECT_EQ(window->windowTitle().toStdString(), "Glyphwright");
  EXPECT_EQ(window->pos(), QPoint(200, 109));
  // Fixed single border: no resizing, a minimise button but no maximise button.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window->windowFlags() & Qt::WindowSystemMenuHint);

  // The client area below the menu bar is 359 x 302, the status bar its last 22 rows.
  const int clientTop = window->menuBar()->geometry().bottom() + 1;
  EXPECT_EQ(window->width(), 359);
  EXPECT_EQ(window->height() - clientTop, 302);
  // The numbers must add up: 280 rows of panel and 22 of status bar make the 302 of the client
  // area. The view's 266 pixels with a margin of 7 on both sides likewise fill Panel1's 280.
  EXPECT_EQ(window->StatusBar1->geometry(), QRect(0, clientTop + 280, 359, 22));
  EXPECT_FALSE(window->StatusBar1->isSizeGripEnabled());

  const QPoint client(0, clientTop);
  EXPECT_EQ(window->centralWidget()->pos(), client);
  EXPECT_EQ(window->Panel1->geometry(), QRect(0, 0, 280, 280));
  EXPECT_EQ(window->Image2->geometry(), QRect(7, 7, 266, 266));
  EXPECT_EQ(window->Panel2->geometry(), QRect(288, 0, 65, 65));
  EXPECT_EQ(window->Image1->geometry(), QRect(8, 16, 45, 45));

  const std::string hint = "Click here to change background color";
  EXPECT_EQ(window->Panel2->toolTip().toStdString(), hint);
  EXPECT_EQ(window->Image1->toolTip().toStdString(), hint);
}

TEST_F(MainWindowTest, BuildsTheMenuBarAsListed) {
  Create();
  struct Item {
    QAction* action;
    const char* caption;
    bool enabled;
  };
  const Item topLevel[] = {{window->OpenBMP1, "&Open BMP", true},
                           {window->MaskIcon1, "&Mask Icon", false},
                           {window->SaveICO1, "&Save ICO", false},
                           {window->Refresh1, "&Refresh", false},
                           {window->About1, "&About", true}};
  const QList<QAction*> bar = window->menuBar()->actions();
  // Fatal, because the loop below indexes bar by the positions in topLevel; the order of that
  // table is the order expected on screen.
  ASSERT_EQ(bar.size(), static_cast<qsizetype>(std::size(topLevel)));
  for (std::size_t i = 0; i < std::size(topLevel); ++i) {
    SCOPED_TRACE(topLevel[i].caption);
    EXPECT_EQ(bar[static_cast<qsizetype>(i)], topLevel[i].action);
    EXPECT_EQ(bar[static_cast<qsizetype>(i)]->text().toStdString(), topLevel[i].caption);
    EXPECT_EQ(topLevel[i].action->isEnabled(), topLevel[i].enabled);
    EXPECT_TRUE(topLevel[i].action->shortcut().isEmpty());
    // Only "&Mask Icon" opens a submenu; the others act when clicked.
    EXPECT_EQ(topLevel[i].action->menu() != nullptr, topLevel[i].action == window->MaskIcon1);
  }
  const QList<QAction*> sub = window->MaskIcon1Menu->actions();
  ASSERT_EQ(sub.size(), 2);
  EXPECT_EQ(sub[0], window->Selectcolor1);
  EXPECT_EQ(sub[0]->text().toStdString(), "&Select color from picture");
  EXPECT_EQ(sub[1], window->Painttotoggletransparency1);
  EXPECT_EQ(sub[1]->text().toStdString(), "&Paint to toggle transparency");
  // Both entries are enabled from the start although their parent item is not, so before a picture
  // is loaded it is the parent that keeps them out of reach.
  EXPECT_TRUE(sub[0]->isEnabled() && sub[1]->isEnabled());
}

// Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo, wherever the focus is in the window; the
// menu bar carries none of them (above).
TEST_F(MainWindowTest, TheUndoKeysReachTheFormFromAnywhereInTheWindow) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  ASSERT_NO_FATAL_FAILURE(Show());
  window->activateWindow();
  // Qt fires a window's shortcuts only while that window is active, so sending keys earlier could
  // fail for no fault of the form.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->Form().Dispatch(&ui::TForm1::Selectcolor1Click);
  window->Form().Dispatch(&ui::TForm1::Image2MouseUp, 0, 0);
  // Picking the colour under the view's corner marks cells in one step; this mask is what undo
  // must remove and redo must bring back.
  const Mask picked = window->Core().Mask();
  ASSERT_TRUE(picked.Any());
  const std::string status = window->StatusText();

  // The rows build on each other, so their order matters; marked is the mask expected after the
  // key. Row 1 undoes to an empty mask, row 2 redoes to picked, row 3 undoes again and row 4
  // redoes. The last two, plain Z and Shift+Y, must then leave the restored mask alone.
  struct Key {
    QWidget* target;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool marked;
  } keys[] = {{window.get(), Qt::Key_Z, Qt::ControlModifier, false},
              {window->Image2, Qt::Key_Y, Qt::ControlModifier, true},
              {window->Panel2, Qt::Key_Z, Qt::ControlModifier, false},
              {window->Image1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, true},
              {window.get(), Qt::Key_Z, Qt::NoModifier, true},
              {window.get(), Qt::Key_Y, Qt::ShiftModifier, true}};
  for (const Key& k : keys) {
    SCOPED_TRACE(QKeySequence(QKeyCombination(k.modifiers, k.key)).toString().toStdString());
    QTest::keyClick(k.target, k.key, k.modifiers);
    EXPECT_EQ(window->Core().Mask(), k.marked ? picked : Mask{});
    EXPECT_EQ(window->StatusText(), status);
    EXPECT_EQ(window->Core().EditMode(), EditMode::SelectingColour);
  }
  EXPECT_TRUE(script.errors.empty());
}

TEST_F(MainWindowTest, ClickingATopLevelItemRunsItsCommandAtOnce) {
  Create();
  ASSERT_NO_FATAL_FAILURE(Show());
  QMenuBar* bar = window->menuBar();
  // Disabled before a picture is accepted: a click does nothing.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(window->SaveICO1).center());
  EXPECT_EQ(script.saveAsked, 0);
  // A queued nullopt is a reply in itself, a dialog left without a file name; an empty queue would
  // instead fail the test as an unexpected dialog.
  script.openAnswers.push_back(std::nullopt);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(window->OpenBMP1).center());
  EXPECT_EQ(script.openAsked, 1);
  EXPECT_TRUE(script.openAnswers.empty());
}

TEST_F(MainWindowTest, NoMenuBarItemStaysHighlightedUnderAnErrorBox) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  ASSERT_NO_FATAL_FAILURE(Show());
  QMenuBar* bar = window->menuBar();
  // CreateLoaded() has just had the same picture accepted as s.bmp, so the .dib extension alone
  // provokes the error.
  script.openAnswers.push_back(WriteBmp("s.dib", Bmp16()));
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(window->OpenBMP1).center());
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_EQ(script.errors[0].text, "Unknown picture file extension (.dib).");
  // ShowError() noted this item while the box would be up, so a highlight cleared only after the
  // command returned would still be caught.
  EXPECT_EQ(script.errors[0].highlightedMenuItem, nullptr);
  // Nor is the bar left open: passing over "&Mask Icon" afterwards does not drop its menu.
  QTest::mouseMove(bar, bar->actionGeometry(window->MaskIcon1).center());
  QCoreApplication::processEvents();
  EXPECT_FALSE(window->MaskIcon1Menu->isVisible());
  // Reached even when the check above fails, so a menu that did open is closed again.
  window->MaskIcon1Menu->hide();
}

TEST_F(MainWindowTest, HoveringMenuItemsLeavesTheStatusText) {
  Create();
  ASSERT_NO_FATAL_FAILURE(Show());
  // What a menu sends while the pointer passes over items without a status tip.
  QStatusTipEvent tip(QString{});
  // QMainWindow passes status tips on to its status bar, where an empty one clears the temporary
  // message; the lasting text has to survive that.
  QApplication::sendEvent(window.get(), &tip);
  EXPECT_EQ(window->StatusText(), msg::kStatusFirst);
  EXPECT_TRUE(window->StatusBar1->currentMessage().isEmpty());
}

TEST_F(MainWindowTest, DisabledCommandsDoNothingBeforeAPictureIsAccepted) {
  Create();
  // trigger() bypasses the menu bar's handling of clicks, so this tests the actions' own disabled
  // state.
  window->SaveICO1->trigger();
  window->Refresh1->trigger();
  EXPECT_EQ(script.saveAsked, 0);
  EXPECT_FALSE(window->Image2->isHidden());  // a rebuild would have hidden it
  EXPECT_EQ(window->StatusText(), msg::kStatusFirst);
}

TEST_F(MainWindowTest, ShowsWhatTheCoreAndTheFormTellIt) {
  Create();
  ASSERT_NO_FATAL_FAILURE(Show());
  EXPECT_EQ(window->Panel2->Color(), QColor(255, 255, 255));
  EXPECT_EQ(window->Image2->cursor().shape(), Qt::ArrowCursor);
  // Compares addresses, not pixels: the view must refer to the core's own picture, not to a copy
  // that could go stale.
  EXPECT_EQ(window->Image2->GetPicture(), &window->Core().ShownCopy());
  EXPECT_TRUE(EditingMenusDisabled(*window));

  script.openAnswers.push_back(WriteBmp("p.bmp", Bmp256()));
  window->OpenBMP1->trigger();
  EXPECT_EQ(window->StatusText(), msg::kStatusLoaded);
  EXPECT_EQ(window->Image1->GetPicture(), &window->Core().Source());
  // The preview is centred on the 65-pixel swatch: (65 - 48) / 2 is 8 in whole numbers, and (65 -
  // 64) / 2 is 0 for the larger picture below.
  EXPECT_EQ(window->Image1->geometry(), QRect(8, 8, 48, 48));
  EXPECT_TRUE(EditingMenusEnabled(*window));
  EXPECT_TRUE(window->Image2->isVisible());

  // The cross on the view alone: every other control keeps the arrow.
  window->Painttotoggletransparency1->trigger();
  EXPECT_EQ(window->Image2->cursor().shape(), Qt::CrossCursor);
  EXPECT_EQ(window->Image1->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(window->Panel2->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(window->StatusText(), msg::kStatusPaint);
  window->Selectcolor1->trigger();
  EXPECT_EQ(window->StatusText(), msg::kStatusSelectColor);

  // A click on the swatch's rim and one on the preview both reach the colour dialog.
  script.colorAnswers = {RGB(255, 0, 0), RGB(0, 128, 128)};
  QTest::mouseClick(window->Panel2, Qt::LeftButton, {}, QPoint(2, 2));
  // Replies are taken in order, red for the first click and teal for the second, so the colour
  // shown tells which click asked.
  EXPECT_EQ(window->Panel2->Color(), QColor(255, 0, 0));
  QTest::mouseClick(window->Image1, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(window->Panel2->Color(), QColor(0, 128, 128));
  EXPECT_EQ(script.colorAsked, 2);

  // A readable picture of an unaccepted size is no error: it still appears in the preview, but the
  // view is hidden, the status text says so and no error box comes up.
  BmpSpec big = Bmp256();
  big.width = big.height = 64;
  script.openAnswers.push_back(WriteBmp("big.bmp", big));
  window->OpenBMP1->trigger();
  EXPECT_EQ(window->Image1->geometry(), QRect(0, 0, 64, 64));
  EXPECT_TRUE(window->Image2->isHidden());
  EXPECT_EQ(window->StatusText(), msg::kStatusInvalid);
  EXPECT_TRUE(script.errors.empty());
}

TEST_F(MainWindowTest, AStartUpErrorIsShownWhileTheWindowIsStillHidden) {
  Create(WriteBmp("bad.dib", Bmp256()));
  EXPECT_FALSE(window->isVisible());
  // FormCreate() runs inside Create(), so the error is already recorded here, before any Show().
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_FALSE(script.errors.front().windowVisible);
  ASSERT_NO_FATAL_FAILURE(Show());  // and start-up goes on
}

// Closing the window (its close button, the window manager's Alt+F4) asks before marks
// not yet saved are lost; going back keeps the window and its marks.
TEST_F(MainWindowTest, ClosingAsksBeforeUnsavedMarksAreLost) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  ASSERT_NO_FATAL_FAILURE(Show());
  window->Form().Core().ToggleCell(5, 5);
  // One reply for each question expected; a second question during the same close would find the
  // queue empty and fail the test.
  script.discardAnswers = {false};
  EXPECT_FALSE(window->close());
  EXPECT_EQ(script.discardAsked, 1);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->Core().Mask().IsMarked(5, 5));
  script.discardAnswers = {true};
  EXPECT_TRUE(window->close());
  EXPECT_EQ(script.discardAsked, 2);
  EXPECT_FALSE(window->isVisible());
  // With nothing to lose it closes without a word.
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  ASSERT_NO_FATAL_FAILURE(Show());
  EXPECT_TRUE(window->close());
  // The window is new but script is not, so the count stays at the 2 reached above.
  EXPECT_EQ(script.discardAsked, 2);
}

TEST_F(MainWindowTest, AboutAsksForTheAboutBox) {
  Create();
  window->About1->trigger();
  EXPECT_EQ(script.aboutAsked, 1);
}

// Converts channel by channel, as the two types need not pack colours alike. Whole 32-bit values
// are compared later, so alpha must agree too: qRgb() sets it to opaque, and pixel() on a
// Format_RGB32 image returns it opaque.
QRgb ShownColour(const Picture& picture, int x, int y) {
  const TColor c = picture.Pixel(x, y);
  return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

TEST_F(MainWindowTest, DrawsTheViewEnlargedWithoutSmoothingAndThePreviewAsIs) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp256()));
  window->Form().Core().ToggleCell(10, 20);
  ASSERT_NO_FATAL_FAILURE(Show());
  // The mark shows pure white, a colour the picture's table does not hold.
  const Picture& copy = window->Core().ShownCopy();
  const Picture& source = window->Core().Source();
  ASSERT_EQ(copy.Pixel(10, 20), clWhite);
  const auto& table = source.ColorTable();
  // If the picture had white of its own, a white cell could not be told from a mark.
  ASSERT_EQ(std::find(table.begin(), table.end(), clWhite), table.end());

  const QImage view = window->Image2->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // grab() renders at the device pixel ratio, so with a ratio other than 1 the size would differ
  // and the cell arithmetic below would not hold.
  ASSERT_EQ(view.size(), QSize(266, 266));
  // Every view pixel shows its own cell or, on a border between cells, a neighbour:
  // never a blend of the two.
  for (int y = 0; y < 266; ++y)
    for (int x = 0; x < 266; ++x) {
      // A cell is about 5.5 pixels wide: x = 5 gives 240 / 266 = 0, x = 6 gives 288 / 266 = 1, and
      // the last, x = 265, gives 47.
      const int cx = x * 48 / 266, cy = y * 48 / 266;
      bool found = false;
      for (int dx = -1; dx <= 1 && !found; ++dx)
        for (int dy = -1; dy <= 1 && !found; ++dy) {
          // Clamping keeps the neighbours of edge cells inside the picture: cx = 0 with dx = -1
          // looks at cell 0 again.
          const int nx = std::clamp(cx + dx, 0, 47), ny = std::clamp(cy + dy, 0, 47);
          found = view.pixel(x, y) == ShownColour(copy, nx, ny);
        }
      ASSERT_TRUE(found) << x << "," << y;
    }
  // The loop above would let a view shifted by a whole cell pass, so the pixel at each cell's
  // centre must match exactly. Cell 0 is sampled at 266 / 96 = 2 and cell 47 at 95 * 266 / 96 =
  // 263.
  for (int cy = 0; cy < 48; ++cy)
    for (int cx = 0; cx < 48; ++cx)
      ASSERT_EQ(view.pixel((2 * cx + 1) * 266 / 96, (2 * cy + 1) * 266 / 96),
                ShownColour(copy, cx, cy))
          << cx << "," << cy;

  const QImage preview = window->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(preview.size(), QSize(48, 48));
  // At one pixel to a cell there are no borders to allow for. Comparing with source rather than
  // copy means the mark at (10, 20) would fail here if it reached the preview.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x)
      ASSERT_EQ(preview.pixel(x, y), ShownColour(source, x, y)) << x << "," << y;  // no mark
}

}  // namespace
}  // namespace gw::test
