#include "platform/windows_api.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>

#include <gtest/gtest.h>

#include "core/status_texts.h"
#include "form_fixture.h"
#include "platform/utf16_win32.h"
#include "support/bmp_builder.h"
#include "ui/win32/about_box.h"

namespace gw::test {
namespace {

using win32::MainWindow;

// A control's place in the main window's client area.
RECT PlaceInClient(HWND control, HWND form) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(HWND_DESKTOP, form, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(HWND window) {
  wchar_t buffer[256] = {};
  GetWindowTextW(window, buffer, 256);
  return Utf8FromWide(buffer);
}

std::string MenuText(HMENU menu, UINT position) {
  wchar_t buffer[256] = {};
  GetMenuStringW(menu, position, buffer, 256, MF_BYPOSITION);
  return Utf8FromWide(buffer);
}

using MainWindowTest = WindowTest;

TEST_F(MainWindowTest, LaysOutTheWindowAsDrawn) {
  Create();
  const HWND hwnd = form->Handle();
  EXPECT_EQ(Text(hwnd), "Glyphwright");
  RECT window{}, client{};
  GetWindowRect(hwnd, &window);
  GetClientRect(hwnd, &client);
  EXPECT_EQ(window.left, 200);
  EXPECT_EQ(window.top, 109);
  // The client area below the menu bar, whatever the frame and the bar take.
  EXPECT_EQ(client.right, 359);
  EXPECT_EQ(client.bottom, 302);
  // A fixed single border: no sizing frame, a minimise button but no maximise button.
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);

  struct Place {
    const char* what;
    HWND control;
    HWND parent;
    RECT expected;
  };
  const Place places[] = {
      {"Panel1", form->Panel1.Handle(), hwnd, {0, 0, 280, 280}},
      {"Image2 in Panel1", form->Image2.Handle(), form->Panel1.Handle(), {7, 7, 273, 273}},
      {"Panel2", form->Panel2.Handle(), hwnd, {288, 0, 353, 65}},
      {"Image1 in Panel2", form->Image1.Handle(), form->Panel2.Handle(), {8, 16, 53, 61}},
      {"StatusBar1", form->StatusBar1, hwnd, {0, 280, 359, 302}},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.what);
    const RECT r = PlaceInClient(p.control, p.parent);
    EXPECT_TRUE(SameRect(r, p.expected))
        << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    EXPECT_TRUE(IsWindowVisible(p.control) || !IsWindowVisible(hwnd));
  }
  // One simple panel and no size grip.
  EXPECT_TRUE(SendMessageW(form->StatusBar1, SB_ISSIMPLE, 0, 0));
  EXPECT_FALSE(GetWindowLongPtrW(form->StatusBar1, GWL_STYLE) & SBARS_SIZEGRIP);

  // The swatch and the preview carry the hint.
  EXPECT_EQ(SendMessageW(form->Hints, TTM_GETTOOLCOUNT, 0, 0), 2);
  for (HWND control : {form->Panel2.Handle(), form->Image1.Handle()}) {
    wchar_t text[128] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = hwnd;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text;
    SendMessageW(form->Hints, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(Utf8FromWide(text), "Click here to change background color");
  }
}

TEST_F(MainWindowTest, BuildsTheMenuBarAsListed) {
  Create();
  ASSERT_EQ(GetMenu(form->Handle()), form->MainMenu1);
  struct Item {
    const char* caption;
    UINT command;  // 0 for the submenu
    bool enabled;
  };
  const Item bar[] = {{"&Open BMP", MainWindow::OpenBMP1, true},
                      {"&Mask Icon", 0, false},
                      {"&Save ICO", MainWindow::SaveICO1, false},
                      {"&Refresh", MainWindow::Refresh1, false},
                      {"&About", MainWindow::About1, true}};
  ASSERT_EQ(GetMenuItemCount(form->MainMenu1), static_cast<int>(std::size(bar)));
  for (UINT i = 0; i < std::size(bar); ++i) {
    SCOPED_TRACE(bar[i].caption);
    // No shortcut key: nothing follows the caption.
    EXPECT_EQ(MenuText(form->MainMenu1, i), bar[i].caption);
    const UINT state = GetMenuState(form->MainMenu1, i, MF_BYPOSITION);
    EXPECT_EQ((state & MF_GRAYED) == 0, bar[i].enabled);
    // Only "&Mask Icon" opens a submenu; the others are commands of the bar itself.
    const HMENU sub = GetSubMenu(form->MainMenu1, static_cast<int>(i));
    EXPECT_EQ(sub != nullptr, bar[i].command == 0);
    if (bar[i].command) {
      EXPECT_EQ(GetMenuItemID(form->MainMenu1, static_cast<int>(i)), bar[i].command);
    }
  }
  ASSERT_EQ(GetSubMenu(form->MainMenu1, MainWindow::kMaskIcon1Position), form->MaskIcon1);
  ASSERT_EQ(GetMenuItemCount(form->MaskIcon1), 2);
  EXPECT_EQ(MenuText(form->MaskIcon1, 0), "&Select color from picture");
  EXPECT_EQ(GetMenuItemID(form->MaskIcon1, 0), static_cast<UINT>(MainWindow::Selectcolor1));
  EXPECT_EQ(MenuText(form->MaskIcon1, 1), "&Paint to toggle transparency");
  EXPECT_EQ(GetMenuItemID(form->MaskIcon1, 1),
            static_cast<UINT>(MainWindow::Painttotoggletransparency1));
  for (UINT i = 0; i < 2; ++i)
    EXPECT_EQ(GetMenuState(form->MaskIcon1, i, MF_BYPOSITION) & MF_GRAYED, 0u);
}

// The undo keys are the window's accelerator table, in no menu (above): each key, pressed in
// a control of the window and translated by the message loop, runs its handler, and so does
// its command sent as the system sends it.
TEST_F(MainWindowTest, TheUndoKeysAreTheWindowsAcceleratorTable) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  Show();
  Command(MainWindow::Selectcolor1);
  Release(0, 0);  // picks the colour of cell (0, 0)
  const Mask picked = form->Core().Mask();
  ASSERT_TRUE(picked.Any());
  const std::string status = form->StatusText();

  struct Key {
    BYTE fVirt;
    WORD key;
    bool redo;
  } keys[] = {{FVIRTKEY | FCONTROL, 'Z', false},
              {FVIRTKEY | FCONTROL, 'Y', true},
              {FVIRTKEY | FCONTROL | FSHIFT, 'Z', true}};
  ACCEL table[8] = {};
  ASSERT_EQ(CopyAcceleratorTableW(form->Accelerators, table, 8), static_cast<int>(std::size(keys)));

  BYTE saved[256] = {};
  ASSERT_TRUE(GetKeyboardState(saved));
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    const Key& k = keys[i];
    SCOPED_TRACE(::testing::Message()
                 << (k.fVirt & FSHIFT ? "Ctrl+Shift+" : "Ctrl+") << static_cast<char>(k.key));
    EXPECT_EQ(table[i].fVirt, k.fVirt);
    EXPECT_EQ(table[i].key, k.key);
    const Mask before = k.redo ? Mask{} : picked, after = k.redo ? picked : Mask{};
    const auto startFrom = [&] {
      form->Form().Dispatch(k.redo ? &ui::TForm1::Undo1Execute : &ui::TForm1::Redo1Execute);
      ASSERT_EQ(form->Core().Mask(), before);
    };

    ASSERT_NO_FATAL_FAILURE(startFrom());
    SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(table[i].cmd, 1), 0);
    EXPECT_EQ(form->Core().Mask(), after);

    // The key itself, with Ctrl (and Shift) held in the thread's keyboard state, which is
    // what the translation reads; without them the letter is only a letter.
    ASSERT_NO_FATAL_FAILURE(startFrom());
    PostMessageW(form->Image2.Handle(), WM_KEYDOWN, k.key, 1);
    Pump();
    EXPECT_EQ(form->Core().Mask(), before);
    BYTE held[256];
    std::copy(std::begin(saved), std::end(saved), std::begin(held));
    held[VK_CONTROL] = held[VK_LCONTROL] = 0x80;
    if (k.fVirt & FSHIFT) held[VK_SHIFT] = held[VK_LSHIFT] = 0x80;
    ASSERT_TRUE(SetKeyboardState(held));
    PostMessageW(form->Image2.Handle(), WM_KEYDOWN, k.key, 1);
    Pump();
    SetKeyboardState(saved);
    EXPECT_EQ(form->Core().Mask(), after);
    EXPECT_EQ(form->StatusText(), status);
    EXPECT_EQ(form->Core().EditMode(), EditMode::SelectingColour);
  }
  EXPECT_TRUE(script.errors.empty());
}

TEST_F(MainWindowTest, DisabledCommandsDoNothingBeforeAPictureIsAccepted) {
  Create();
  Command(MainWindow::SaveICO1);  // would ask for a file
  Command(MainWindow::Refresh1);  // would hide the view
  Command(MainWindow::Selectcolor1);
  Command(MainWindow::Painttotoggletransparency1);
  EXPECT_TRUE(script.filesAsked == 0);
  EXPECT_TRUE(GetWindowLongPtrW(form->Image2.Handle(), GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(form->Core().EditMode(), EditMode::NoPicture);
  EXPECT_EQ(form->StatusText(), msg::kStatusFirst);
  EXPECT_EQ(CursorOver(form->Image2.Handle()), SystemCursor(IDC_ARROW));
}

TEST_F(MainWindowTest, SwatchClickOpensTheColourDialogOnItsOwnColour) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  const TColor red = 0x0000FF;
  // The swatch's rim and the preview both open it; black the first time, whatever the
  // swatch shows.
  script.colours.push_back(red);
  Click(form->Panel2.Handle(), 2, 2);
  ASSERT_EQ(script.coloursAsked, 1u);
  EXPECT_EQ(form->Panel2.Color(), red);
  EXPECT_EQ(form->Core().BackColor(), red);

  script.colours.push_back(std::nullopt);
  Click(form->Image1.Handle(), 10, 10);
  ASSERT_EQ(script.coloursAsked, 2u);
  EXPECT_EQ(form->Panel2.Color(), red);  // cancelled: nothing changes

  // A press on the swatch released elsewhere is no click.
  SendMessageW(form->Panel2.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(2, 2));
  SendMessageW(form->Panel2.Handle(), WM_LBUTTONUP, 0, At(100, 2));
  EXPECT_EQ(script.coloursAsked, 2u);
}

TEST_F(MainWindowTest, ConfirmedColourRecoloursSwatchAndMarkedCells) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  Command(MainWindow::Painttotoggletransparency1);
  Press(4, 4);  // cell (0, 0)
  Release(4, 4);
  // A colour the table does not hold: the mark is drawn in it all the same.
  const TColor rose = RGB(230, 120, 140);
  script.colours.push_back(rose);
  Click(form->Panel2.Handle(), 2, 2);
  EXPECT_TRUE(form->Core().Mask().IsMarked(0, 0));
  const auto& table = form->Core().Source().ColorTable();
  ASSERT_EQ(std::find(table.begin(), table.end(), rose), table.end());
  EXPECT_EQ(DrawnBy(form->Image2.Handle()).At(2, 2), rose);
  // The swatch shows the colour around the preview.
  const Drawn swatch = DrawnBy(form->Panel2.Handle());
  EXPECT_EQ(swatch.At(4, 4), rose);
}

TEST_F(MainWindowTest, DrawsTheViewEnlargedWithoutSmoothingAndThePreviewAsIs) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp256()));
  form->Form().Core().ToggleCell(10, 20);
  // The mark shows pure white, a colour the picture's table does not hold.
  const Picture& copy = form->Core().ShownCopy();
  const Picture& source = form->Core().Source();
  ASSERT_EQ(copy.Pixel(10, 20), clWhite);
  ASSERT_EQ(std::find(source.ColorTable().begin(), source.ColorTable().end(), clWhite),
            source.ColorTable().end());

  const Drawn view = DrawnBy(form->Image2.Handle());
  ASSERT_EQ(view.width, 266);
  ASSERT_EQ(view.height, 266);
  // Every view pixel shows its own cell or, on a border between cells, a neighbour:
  // never a blend of the two.
  for (int y = 0; y < 266; ++y)
    for (int x = 0; x < 266; ++x) {
      const int cx = x * 48 / 266, cy = y * 48 / 266;
      bool found = false;
      for (int dx = -1; dx <= 1 && !found; ++dx)
        for (int dy = -1; dy <= 1 && !found; ++dy)
          found =
              view.At(x, y) == copy.Pixel(std::clamp(cx + dx, 0, 47), std::clamp(cy + dy, 0, 47));
      ASSERT_TRUE(found) << x << "," << y;
    }
  for (int cy = 0; cy < 48; ++cy)
    for (int cx = 0; cx < 48; ++cx)
      ASSERT_EQ(view.At((2 * cx + 1) * 266 / 96, (2 * cy + 1) * 266 / 96), copy.Pixel(cx, cy))
          << cx << "," << cy;

  // The preview: the source pixel for pixel, without the mark.
  const Drawn preview = DrawnBy(form->Image1.Handle());
  ASSERT_EQ(preview.width, 48);
  ASSERT_EQ(preview.height, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) ASSERT_EQ(preview.At(x, y), source.Pixel(x, y)) << x << "," << y;
}

// The close button, the system menu and Alt+F4 all send WM_CLOSE: with marks not yet
// saved the window asks, and going back keeps it.
TEST_F(MainWindowTest, ClosingAsksBeforeUnsavedMarksAreLost) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(script.discardAsked, 0u);  // nothing to lose: closed at once
  EXPECT_EQ(form->Handle(), nullptr);

  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  form->Form().Core().ToggleCell(3, 3);
  script.discardAnswers = {false, true};
  SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(script.discardAsked, 1u);
  ASSERT_NE(form->Handle(), nullptr);
  EXPECT_TRUE(IsWindow(form->Handle()));
  EXPECT_TRUE(form->Core().Mask().IsMarked(3, 3));
  // Alt+F4 arrives as the system menu's close command.
  SendMessageW(form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(script.discardAsked, 2u);
  EXPECT_EQ(form->Handle(), nullptr);
}

TEST_F(MainWindowTest, PanelsShowTheirBevels) {
  Create();
  const TColor light = GetSysColor(COLOR_BTNHIGHLIGHT) & 0xFFFFFF;
  const TColor shadow = GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF;
  const TColor face = GetSysColor(COLOR_BTNFACE) & 0xFFFFFF;
  ASSERT_NE(light, shadow);
  const Drawn panel1 = DrawnBy(form->Panel1.Handle());
  struct Pixel {
    const char* what;
    int x, y;
    TColor colour;
  };
  // Raised outside, a 5-pixel border of the face, lowered inside.
  const Pixel panel1Pixels[] = {
      {"outer top-left", 0, 0, light},
      {"outer bottom-right", 279, 279, shadow},
      {"border", 3, 3, face},
      {"inner top-left", 6, 6, shadow},
      {"inner bottom-right", 273, 273, light},
  };
  for (const Pixel& p : panel1Pixels) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(panel1.At(p.x, p.y), p.colour);
  }
  // The swatch: lowered, one pixel, and its colour right inside.
  const Drawn panel2 = DrawnBy(form->Panel2.Handle());
  EXPECT_EQ(panel2.At(0, 0), shadow);
  EXPECT_EQ(panel2.At(64, 64), light);
  EXPECT_EQ(panel2.At(1, 1), clWhite);
}

TEST_F(MainWindowTest, NoMenuItemStaysLitUnderTheErrorBox) {
  Create();
  Show();
  // As a click on "&Open BMP" leaves it while its command runs.
  HiliteMenuItem(form->Handle(), form->MainMenu1, 0, MF_BYPOSITION | MF_HILITE);
  ASSERT_TRUE(GetMenuState(form->MainMenu1, 0, MF_BYPOSITION) & MF_HILITE);
  Open(WriteBmp("picture.dib", Bmp16()));
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_FALSE(script.errors[0].menuItemLit);
  EXPECT_TRUE(script.errors[0].windowVisible);
}

TEST_F(MainWindowTest, ShowsWhatTheCoreAndTheFormTellIt) {
  Create();
  const HWND view = form->Image2.Handle();
  EXPECT_EQ(form->StatusText(), msg::kStatusFirst);
  EXPECT_EQ(form->Panel2.Color(), clWhite);
  EXPECT_TRUE(form->Image2.IsEmpty());
  EXPECT_TRUE(GetWindowLongPtrW(view, GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(CursorOver(view), SystemCursor(IDC_ARROW));
  EXPECT_TRUE(EditingItemsDisabled());

  Open(WriteBmp("p.bmp", Bmp256()));
  EXPECT_FALSE(form->Image2.IsEmpty());
  EXPECT_TRUE(EditingItemsEnabled());
  EXPECT_EQ(form->StatusText(), msg::kStatusLoaded);
  // The preview takes the picture's size, centred in the swatch.
  RECT preview{};
  GetWindowRect(form->Image1.Handle(), &preview);
  MapWindowPoints(HWND_DESKTOP, form->Panel2.Handle(), reinterpret_cast<POINT*>(&preview), 2);
  EXPECT_TRUE(SameRect(preview, {8, 8, 56, 56}))
      << preview.left << "," << preview.top << "," << preview.right << "," << preview.bottom;

  // The cross on the view alone: every other control keeps the arrow.
  Command(MainWindow::Selectcolor1);
  EXPECT_EQ(CursorOver(view), SystemCursor(IDC_CROSS));
  EXPECT_EQ(form->StatusText(), msg::kStatusSelectColor);
  Command(MainWindow::Painttotoggletransparency1);
  EXPECT_EQ(form->StatusText(), msg::kStatusPaint);
  for (HWND other : {form->Panel1.Handle(), form->Panel2.Handle(), form->Image1.Handle()})
    EXPECT_EQ(CursorOver(other), SystemCursor(IDC_ARROW));

  BmpSpec wrong = Bmp16();
  wrong.width = 20;
  Open(WriteBmp("wrong.bmp", wrong));
  EXPECT_FALSE(GetWindowLongPtrW(view, GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(form->StatusText(), msg::kStatusInvalid);
  RECT shown{};
  GetClientRect(form->Image1.Handle(), &shown);
  EXPECT_EQ(shown.right, 20);  // the preview shows the rejected picture at its own size
  EXPECT_TRUE(script.errors.empty());
}

TEST_F(MainWindowTest, TheStartUpLoadsErrorBoxComesBeforeTheWindow) {
  Create(WriteBmp("picture.dib", Bmp16()));
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_EQ(script.errors[0].text, "Unknown picture file extension (.dib).");
  EXPECT_FALSE(script.errors[0].windowVisible);
  Show();
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
}

TEST_F(MainWindowTest, AboutAsksForTheAboutBox) {
  Create();
  Command(MainWindow::About1);
  EXPECT_EQ(script.aboutAsked, 1u);
}

}  // namespace
}  // namespace gw::test
