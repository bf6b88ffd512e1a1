/*
 * Drives a real main window through the fixture's commands and clicks, then checks the window's
 * controls, the core's state and the pixels drawn. A test calls Create or CreateLoaded first,
 * since the form does not exist before that, and queues its dialog answers in the script before
 * sending the command that opens the dialog. The script records what was asked, so a test can
 * check both sides of each conversation. Counters such as the number of rebuilds are read just
 * before the step under test and compared as differences, because loading may already have raised
 * them.
 */
#include <windows.h>

#include <commctrl.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/status_texts.h"
#include "form_fixture.h"
#include "platform/errors.h"
#include "platform/utf16_win32.h"
#include "support/bmp_builder.h"
#include "win32/about_form.h"

namespace gw::test {
namespace {

using win32::TCursor;
using win32::TForm1;

// A control's place in the main window's client area.
RECT PlaceInClient(HWND control, HWND form) {
  // GetWindowRect answers in screen coordinates, so both corners are mapped into the form's client
  // area. The count of 2 makes MapWindowPoints treat the RECT as its two corner points.
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(HWND_DESKTOP, form, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// RECT has no equality operator of its own, so the four edges are compared one by one.
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Room for 255 characters and the terminator: a longer text comes back cut short. The zeroed
// buffer makes a failed read an empty string.
std::string Text(HWND window) {
  wchar_t buffer[256] = {};
  GetWindowTextW(window, buffer, 256);
  return Utf8FromWide(buffer);
}

// Looks the item up by position because an item that opens a submenu has no command id to find it
// by. The ampersand of the caption is kept in the result.
std::string MenuText(HMENU menu, UINT position) {
  wchar_t buffer[256] = {};
  GetMenuStringW(menu, position, buffer, 256, MF_BYPOSITION);
  return Utf8FromWide(buffer);
}

// The working copy shows the source except in marked cells, which hold the entry nearest
// to BackColor.
void ExpectViewFollowsMask(const IconCore& core) {
  const Picture& source = core.Source();
  const Picture& copy = core.WorkingCopy();
  // An ASSERT here returns from this helper alone: the calling test is marked as failed but runs
  // on.
  ASSERT_EQ(copy.Width(), source.Width());
  // Cells are compared by colour table index, not by colour, so two entries of the same colour
  // would still be told apart.
  const auto back = static_cast<std::uint32_t>(copy.NearestIndex(core.BackColor()));
  for (int x = 0; x < source.Width(); ++x)
    for (int y = 0; y < source.Height(); ++y)
      ASSERT_EQ(copy.RawPixel(x, y), core.Mask().IsMarked(x, y) ? back : source.RawPixel(x, y))
          << x << "," << y;
}

using MainFormTest = FormTest;

TEST_F(MainFormTest, LaysOutTheWindowAsDrawn) {
  Create();
  const HWND hwnd = form->Handle();
  EXPECT_EQ(Text(hwnd), "Glyphwright");
  RECT window{}, client{};
  GetWindowRect(hwnd, &window);
  GetClientRect(hwnd, &client);
  // These two are screen coordinates of the whole window, frame included, unlike the client sizes
  // below.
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

  // The expected edges are relative to the client area of the named parent, with right and bottom
  // just past the last pixel. Image2 from 7 to 273 is therefore 266 pixels wide, the size of the
  // enlarged view.
  struct Place {
    const char* what;
    HWND control;
    HWND parent;
    RECT expected;
  };
  // The numbers fit together: Panel1 ends at 280, where the status bar starts, and the bar's 22
  // pixels reach the client height of 302. Image2 starts at 7 because Panel1 spends 1 + 5 + 1
  // pixels on its two bevels and the border between them.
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
    // IsWindowVisible is false for a child of a hidden window, whatever the child's own style, so
    // the check asks something of the control only while the main window is on screen.
    EXPECT_TRUE(IsWindowVisible(p.control) || !IsWindowVisible(hwnd));
  }
  // One simple panel and no size grip.
  EXPECT_TRUE(SendMessageW(form->StatusBar1, SB_ISSIMPLE, 0, 0));
  // The grip is a style bit of the bar, so it is read from the style and not from a message.
  EXPECT_FALSE(GetWindowLongPtrW(form->StatusBar1, GWL_STYLE) & SBARS_SIZEGRIP);

  // The swatch and the preview carry the hint.
  EXPECT_EQ(SendMessageW(form->Hints, TTM_GETTOOLCOUNT, 0, 0), 2);
  for (HWND control : {form->Panel2.Handle(), form->Image1.Handle()}) {
    wchar_t text[128] = {};
    TTTOOLINFOW tool{};
    // The tooltip finds a tool by the pair of hwnd and uId, here the main window and the control's
    // handle. The size must be set before the message is sent, and the 128 passed with it is the
    // length of the text buffer.
    tool.cbSize = sizeof tool;
    tool.hwnd = hwnd;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text;
    SendMessageW(form->Hints, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(Utf8FromWide(text), "Click here to change background color");
  }
}

TEST_F(MainFormTest, BuildsTheMenuBarAsListed) {
  Create();
  ASSERT_EQ(GetMenu(form->Handle()), form->MainMenu1);
  struct Item {
    const char* caption;
    UINT command;  // 0 for the submenu
    bool enabled;
  };
  const Item bar[] = {{"&Open BMP", TForm1::OpenBMP1, true},
                      {"&Mask Icon", 0, false},
                      {"&Save ICO", TForm1::SaveICO1, false},
                      {"&Refresh", TForm1::Refresh1, false},
                      {"&About", TForm1::About1, true}};
  // Asserted before the loop, so that the positions used below exist and match the table row for
  // row.
  ASSERT_EQ(GetMenuItemCount(form->MainMenu1), static_cast<int>(std::size(bar)));
  for (UINT i = 0; i < std::size(bar); ++i) {
    SCOPED_TRACE(bar[i].caption);
    // No shortcut key: nothing follows the caption.
    EXPECT_EQ(MenuText(form->MainMenu1, i), bar[i].caption);
    // For an item that opens a submenu, GetMenuState also packs the number of its items into the
    // high byte, so the one bit is masked out instead of comparing the whole value.
    const UINT state = GetMenuState(form->MainMenu1, i, MF_BYPOSITION);
    EXPECT_EQ((state & MF_GRAYED) == 0, bar[i].enabled);
    // Only "&Mask Icon" opens a submenu; the others are commands of the bar itself.
    const HMENU sub = GetSubMenu(form->MainMenu1, static_cast<int>(i));
    // A command of 0 in the table marks the submenu. GetMenuItemID has no id to give for such an
    // item, which is why the id is compared for the others alone.
    EXPECT_EQ(sub != nullptr, bar[i].command == 0);
    if (bar[i].command) {
      EXPECT_EQ(GetMenuItemID(form->MainMenu1, static_cast<int>(i)), bar[i].command);
    }
  }
  ASSERT_EQ(GetSubMenu(form->MainMenu1, TForm1::kMaskIcon1Position), form->MaskIcon1);
  ASSERT_EQ(GetMenuItemCount(form->MaskIcon1), 2);
  EXPECT_EQ(MenuText(form->MaskIcon1, 0), "&Select color from picture");
  EXPECT_EQ(GetMenuItemID(form->MaskIcon1, 0), static_cast<UINT>(TForm1::Selectcolor1));
  EXPECT_EQ(MenuText(form->MaskIcon1, 1), "&Paint to toggle transparency");
  EXPECT_EQ(GetMenuItemID(form->MaskIcon1, 1),
            static_cast<UINT>(TForm1::Painttotoggletransparency1));
  // The two items are not greyed themselves even with no picture loaded: the greyed "&Mask Icon"
  // above them keeps them out of reach.
  for (UINT i = 0; i < 2; ++i)
    EXPECT_EQ(GetMenuState(form->MaskIcon1, i, MF_BYPOSITION) & MF_GRAYED, 0u);
}

TEST_F(MainFormTest, StartsEmptyWithoutAnArgument) {
  Create();
  EXPECT_EQ(form->StatusText(), msg::kStatusFirst);
  EXPECT_EQ(form->Core().EditMode(), EditMode::NoPicture);
  EXPECT_EQ(form->Panel2.Color(), clWhite);
  EXPECT_EQ(form->Core().BackColor(), clWhite);
  EXPECT_TRUE(form->Image2.IsEmpty());
  // Reads the view's own style bit. IsWindowVisible would also depend on whether the main window
  // is on screen.
  EXPECT_TRUE(GetWindowLongPtrW(form->Image2.Handle(), GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(CursorOver(form->Image2.Handle()), SystemCursor(IDC_ARROW));
  EXPECT_TRUE(EditingItemsDisabled());
  EXPECT_TRUE(script.errors.empty());
}

TEST_F(MainFormTest, StartUpLoadsTheFirstArgumentOrIgnoresIt) {
  // Paths in these tests are UTF-8 strings, and u8path converts them as such. A path built
  // directly from a std::string would be read in the ANSI code page on Windows.
  std::filesystem::create_directory(std::filesystem::u8path(dir.File("a folder")));
  struct Case {
    const char* what;
    std::string argument;
    bool accepted;
    std::string error;  // the error box's text, empty when none is shown
  };
  // Refusals come in two kinds: a folder or a missing file is passed over in silence, while a file
  // with an unknown extension brings up the error box. Both leave the status at its first text.
  const Case cases[] = {
      {"a path with blanks", WriteBmp("my sample 16.bmp", Bmp16()), true, ""},
      // UTF-8 inside, UTF-16 at the system: a name beyond the ANSI code page loads.
      {"a name in Greek and Cyrillic",
       WriteBmp("\xce\xb5\xce\xb9\xce\xba\xcf\x8c\xd0\xbd\xd0\xb0.bmp", Bmp256()), true, ""},
      {"a folder", dir.File("a folder"), false, ""},
      {"a missing file", dir.File("missing.bmp"), false, ""},
      {"an unknown extension", WriteBmp("picture.dib", Bmp16()), false,
       "Unknown picture file extension (.dib)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared before the window is created, because the load and its error box happen during
    // creation. Assigning in place keeps the same script object for whoever refers to it.
    script = {};
    Create(c.argument);
    if (c.error.empty()) {
      EXPECT_TRUE(script.errors.empty());
    } else {
      ASSERT_EQ(script.errors.size(), 1u);
      EXPECT_EQ(script.errors[0].caption, "Glyphwright");
      EXPECT_EQ(script.errors[0].text, c.error);
      EXPECT_FALSE(script.errors[0].windowVisible);  // shown before the window appears
      // The name is kept even though loading it failed.
      EXPECT_EQ(form->Core().SourceFileName(), c.argument);
    }
    EXPECT_EQ(form->Core().PictureValid(), c.accepted);
    EXPECT_EQ(form->StatusText(), c.accepted ? msg::kStatusLoaded : msg::kStatusFirst);
    EXPECT_TRUE(c.accepted ? EditingItemsEnabled() : EditingItemsDisabled());
    if (c.accepted) {
      EXPECT_FALSE(form->Image2.IsEmpty());
      ExpectViewFollowsMask(form->Core());
    }
  }
}

TEST_F(MainFormTest, MaskingCommandsSetModeCursorAndStatus) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  const HWND view = form->Image2.Handle();
  EXPECT_EQ(CursorOver(view), SystemCursor(IDC_ARROW));

  Command(TForm1::Selectcolor1);
  EXPECT_EQ(form->Core().EditMode(), EditMode::SelectingColour);
  EXPECT_EQ(CursorOver(view), SystemCursor(IDC_CROSS));
  EXPECT_EQ(form->StatusText(), msg::kStatusSelectColor);

  Command(TForm1::Painttotoggletransparency1);
  EXPECT_EQ(form->Core().EditMode(), EditMode::PaintReady);
  EXPECT_EQ(CursorOver(view), SystemCursor(IDC_CROSS));
  EXPECT_EQ(form->StatusText(), msg::kStatusPaint);
  // Cell 50 lies outside the pictures used here, whose last cell is 31 or 47, so the first cell
  // pressed always differs from the last cell remembered.
  EXPECT_EQ(form->Core().LastCellX(), 50);
  EXPECT_EQ(form->Core().LastCellY(), 50);
  // Every other control keeps the arrow.
  for (HWND other : {form->Panel1.Handle(), form->Panel2.Handle(), form->Image1.Handle()})
    EXPECT_EQ(CursorOver(other), SystemCursor(IDC_ARROW));
}

TEST_F(MainFormTest, DisabledCommandsDoNothingBeforeAPictureIsAccepted) {
  Create();
  // The command is sent straight to the window, so a greyed menu item does not stop it: the window
  // itself must ignore it. No answer is queued, so a save dialog would fail the test as well.
  Command(TForm1::SaveICO1);  // would ask for a file
  Command(TForm1::Refresh1);  // would hide the view
  Command(TForm1::Selectcolor1);
  Command(TForm1::Painttotoggletransparency1);
  EXPECT_TRUE(script.saveAsked.empty());
  EXPECT_TRUE(GetWindowLongPtrW(form->Image2.Handle(), GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(form->Core().EditMode(), EditMode::NoPicture);
  EXPECT_EQ(form->StatusText(), msg::kStatusFirst);
  EXPECT_EQ(CursorOver(form->Image2.Handle()), SystemCursor(IDC_ARROW));
}

TEST_F(MainFormTest, OpenLoadsTheChosenFileAndRemembersIt) {
  Create();
  // The folder has to exist before the picture is written into it.
  std::filesystem::create_directory(std::filesystem::u8path(dir.File("pictures")));
  const std::string first = WriteBmp("pictures/first.bmp", Bmp16());
  const std::string second = WriteBmp("second.bmp", Bmp256());
  Open(first);
  ASSERT_EQ(script.openAsked.size(), 1u);
  EXPECT_EQ(script.openAsked[0].FileName, "");  // empty the first time
  EXPECT_EQ(script.openAsked[0].Filter, "BMP 16 or 256 colors (*.bmp)|*.bmp|All files (*.*)|*.*");
  EXPECT_TRUE(form->Core().PictureValid());
  EXPECT_TRUE(EditingItemsEnabled());
  EXPECT_EQ(form->StatusText(), msg::kStatusLoaded);
  // The confirmed file's folder is now the current directory.
  EXPECT_EQ(std::filesystem::current_path(),
            std::filesystem::canonical(std::filesystem::u8path(dir.File("pictures"))));

  Open(second);
  ASSERT_EQ(script.openAsked.size(), 2u);
  EXPECT_EQ(script.openAsked[1].FileName, first);
  EXPECT_EQ(form->Core().Source().Width(), 48);
  // The preview takes the picture's size, centred in the swatch.
  RECT preview{};
  GetWindowRect(form->Image1.Handle(), &preview);
  MapWindowPoints(HWND_DESKTOP, form->Panel2.Handle(), reinterpret_cast<POINT*>(&preview), 2);
  // A 48-pixel picture in the 65-pixel swatch leaves 17 pixels over: 8 before it and 9 after it,
  // hence 8 to 56.
  EXPECT_TRUE(SameRect(preview, {8, 8, 56, 56}))
      << preview.left << "," << preview.top << "," << preview.right << "," << preview.bottom;
}

TEST_F(MainFormTest, CancelledOpenKeepsTheModeButResetsCursorAndRebuilds) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  Command(TForm1::Painttotoggletransparency1);
  const int rebuilds = form->rebuilds;
  // A queued nullopt is the user cancelling. An empty queue would instead count as a dialog nobody
  // expected and fail the test.
  script.openAnswers.push_back(std::nullopt);
  Command(TForm1::OpenBMP1);
  EXPECT_EQ(form->Core().EditMode(), EditMode::PaintReady);
  EXPECT_EQ(CursorOver(form->Image2.Handle()), SystemCursor(IDC_ARROW));
  EXPECT_EQ(form->rebuilds, rebuilds + 1);
  EXPECT_EQ(form->StatusText(), msg::kStatusPaint);
}

TEST_F(MainFormTest, RejectedLoadAfterAnAcceptedOneHidesTheViewOnly) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  BmpSpec wrong = Bmp16();
  wrong.width = 20;
  Open(WriteBmp("wrong.bmp", wrong));
  EXPECT_FALSE(form->Core().PictureValid());
  EXPECT_FALSE(GetWindowLongPtrW(form->Image2.Handle(), GWL_STYLE) & WS_VISIBLE);
  EXPECT_EQ(form->StatusText(), msg::kStatusInvalid);
  // Once a picture has been accepted, a later rejected one does not disable the items again.
  EXPECT_TRUE(EditingItemsEnabled());
  // The preview shows the rejected picture at its own size.
  RECT preview{};
  GetClientRect(form->Image1.Handle(), &preview);
  EXPECT_EQ(preview.right, 20);
}

TEST_F(MainFormTest, FailedOpenShowsTheErrorAndSkipsTheLaterSteps) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  Command(TForm1::Selectcolor1);
  const int rebuilds = form->rebuilds;
  // Unlike a cancelled dialog, which still resets the cursor and rebuilds, a load that throws
  // leaves the handler before those steps, so the cross and the status text of the mode survive.
  Open(WriteBmp("picture.dib", Bmp16()));
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_EQ(script.errors[0].caption, "Glyphwright");
  EXPECT_EQ(script.errors[0].text, "Unknown picture file extension (.dib).");
  // Neither the cursor reset nor the rebuild ran.
  EXPECT_EQ(CursorOver(form->Image2.Handle()), SystemCursor(IDC_CROSS));
  EXPECT_EQ(form->rebuilds, rebuilds);
  EXPECT_EQ(form->StatusText(), msg::kStatusSelectColor);
}

TEST_F(MainFormTest, SaveWritesTheIconAndEndsEditing) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  Command(TForm1::Painttotoggletransparency1);
  std::filesystem::create_directory(std::filesystem::u8path(dir.File("icons")));
  const std::string target = dir.File("icons/out");  // no extension: used as typed
  script.saveAnswers.push_back(target);
  Command(TForm1::SaveICO1);
  ASSERT_EQ(script.saveAsked.size(), 1u);
  EXPECT_EQ(script.saveAsked[0].Filter, "Icon (*.ico)|*.ico|All files (*.*)|*.*");
  EXPECT_EQ(script.saveAsked[0].FileName, "");
  // The first one opens in the current directory: the folder of the picture opened.
  EXPECT_EQ(std::filesystem::u8path(script.saveAsked[0].InitialDir),
            std::filesystem::canonical(std::filesystem::u8path(dir.Path())));
  EXPECT_TRUE(script.errors.empty());
  // 766 bytes for 32 by 32 in 16 colours: 62 of headers, 16 * 4 = 64 of colour table, 32 rows of
  // 16 bytes = 512 of colour pixels and 32 rows of 4 bytes = 128 of mask.
  EXPECT_EQ(ReadFileBytes(target).size(), 766u);
  EXPECT_EQ(form->StatusText(), msg::kStatusSaved);
  EXPECT_EQ(form->Core().EditMode(), EditMode::IconSaved);
  EXPECT_EQ(CursorOver(form->Image2.Handle()), SystemCursor(IDC_ARROW));
  // The temporary copy went to the chosen folder, and is gone.
  EXPECT_EQ(std::filesystem::current_path(),
            std::filesystem::canonical(std::filesystem::u8path(dir.File("icons"))));
  // The temporary name comes from the picture's name, s.bmp by default in CreateLoaded, and not
  // from the name chosen for the icon.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(dir.File("icons/s.bmp.tmp"))));

  // The next save offers the name last chosen.
  script.saveAnswers.push_back(std::nullopt);
  Command(TForm1::SaveICO1);
  ASSERT_EQ(script.saveAsked.size(), 2u);
  EXPECT_EQ(script.saveAsked[1].FileName, target);
  EXPECT_EQ(script.saveAsked[1].InitialDir, "");
}

TEST_F(MainFormTest, CancelledOrFailedSaveChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  Command(TForm1::Painttotoggletransparency1);
  struct Case {
    const char* what;
    std::optional<std::string> answer;
    bool error;
  };
  const Case cases[] = {
      {"cancelled", std::nullopt, false},
      {"into a folder that does not exist", dir.File("nowhere/out.ico"), true},
  };
  // Both cases run on the same window, so the second also relies on the first having left mode,
  // cursor and status alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script.errors.clear();
    script.saveAnswers.push_back(c.answer);
    Command(TForm1::SaveICO1);
    EXPECT_EQ(script.errors.size(), c.error ? 1u : 0u);
    EXPECT_EQ(form->StatusText(), msg::kStatusPaint);
    EXPECT_EQ(form->Core().EditMode(), EditMode::PaintReady);
    EXPECT_EQ(CursorOver(form->Image2.Handle()), SystemCursor(IDC_CROSS));
  }
}

TEST_F(MainFormTest, SaveWithoutAValidPictureAsksNothingAndWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  BmpSpec wrong = Bmp16();
  wrong.height = 31;
  Open(WriteBmp("wrong.bmp", wrong));
  // The items stay enabled after the rejected load, so the menu does not block the command: the
  // refusal has to come from the save itself.
  ASSERT_TRUE(EditingItemsEnabled());
  Command(TForm1::SaveICO1);
  EXPECT_TRUE(script.saveAsked.empty());
  EXPECT_EQ(form->StatusText(), msg::kStatusInvalid);
}

TEST_F(MainFormTest, SwatchClickOpensTheColourDialogOnItsOwnColour) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  // A TColor is 0x00BBGGRR, so the low byte is red.
  const TColor red = 0x0000FF;
  // The swatch's rim and the preview both open it; black the first time, whatever the
  // swatch shows.
  script.colorAnswers.push_back(red);
  Click(form->Panel2.Handle(), 2, 2);
  ASSERT_EQ(script.colorOffered.size(), 1u);
  EXPECT_EQ(script.colorOffered[0], clBlack);
  EXPECT_EQ(form->Panel2.Color(), red);
  EXPECT_EQ(form->Core().BackColor(), red);

  script.colorAnswers.push_back(std::nullopt);
  Click(form->Image1.Handle(), 10, 10);
  ASSERT_EQ(script.colorOffered.size(), 2u);
  EXPECT_EQ(script.colorOffered[1], red);  // the colour last confirmed in it
  EXPECT_EQ(form->Panel2.Color(), red);    // cancelled: nothing changes

  // A press on the swatch released elsewhere is no click.
  SendMessageW(form->Panel2.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(2, 2));
  // x = 100 is past the swatch's 65 pixels, so press and release do not meet on the control.
  SendMessageW(form->Panel2.Handle(), WM_LBUTTONUP, 0, At(100, 2));
  EXPECT_EQ(script.colorOffered.size(), 2u);
}

TEST_F(MainFormTest, ConfirmedColourRecoloursSwatchAndMarkedCells) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  Command(TForm1::Painttotoggletransparency1);
  // A cell is 266 / 32, about 8.3 pixels wide, so (4, 4) is near the middle of the first one.
  Press(4, 4);  // cell (0, 0)
  Release(4, 4);
  const TColor red = 0x0000FF;
  script.colorAnswers.push_back(red);
  Click(form->Panel2.Handle(), 2, 2);
  ASSERT_TRUE(form->Core().Mask().IsMarked(0, 0));
  const Picture& copy = form->Core().WorkingCopy();
  const TColor shown = copy.Pixel(0, 0);
  // The view can show colours of the picture's table alone, so a marked cell takes the entry
  // nearest to red. The swatch, checked below, shows the chosen red itself.
  EXPECT_EQ(shown, copy.ColorTable()[static_cast<std::size_t>(copy.NearestIndex(red))]);
  EXPECT_EQ(DrawnBy(form->Image2.Handle()).At(2, 2), shown);
  // The swatch shows the colour around the preview.
  const Drawn swatch = DrawnBy(form->Panel2.Handle());
  // (4, 4) lies inside the one-pixel bevel and outside the 32-pixel preview, which starts at (65 -
  // 32) / 2 = 16.
  EXPECT_EQ(swatch.At(4, 4), red);
}

TEST_F(MainFormTest, RefreshRebuildsTheViewFromTheMask) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  form->Core().MarkMatchingCells(3, 5);  // marks the view does not show yet
  const int rebuilds = form->rebuilds;
  Command(TForm1::Refresh1);
  EXPECT_EQ(form->rebuilds, rebuilds + 1);
  ExpectViewFollowsMask(form->Core());
}

TEST_F(MainFormTest, AboutShowsTheAboutBox) {
  Create();
  win32::TForm2 about(form->Handle());
  form->SetAboutBox(&about);
  Command(TForm1::About1);
  ASSERT_EQ(script.aboutShown.size(), 1u);
  // Compares addresses: the window must pass on the very box it was given.
  EXPECT_EQ(script.aboutShown[0], &about);
}

TEST_F(MainFormTest, DrawsTheViewEnlargedWithoutSmoothingAndThePreviewAsIs) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp256()));
  // Toggled in the core, behind the window's back, so the refresh is what brings the mark into the
  // view.
  form->Core().ToggleCell(10, 20);
  Command(TForm1::Refresh1);
  const Picture& copy = form->Core().WorkingCopy();
  const Picture& source = form->Core().Source();
  // Guards the test: if the marked cell looked like its source, the view and the preview could not
  // be told apart below.
  ASSERT_NE(copy.Pixel(10, 20), source.Pixel(10, 20));

  const Drawn view = DrawnBy(form->Image2.Handle());
  ASSERT_EQ(view.width, 266);
  ASSERT_EQ(view.height, 266);
  // Every view pixel shows its own cell or, on a border between cells, a neighbour:
  // never a blend of the two.
  for (int y = 0; y < 266; ++y)
    for (int x = 0; x < 266; ++x) {
      // The cell by integer scaling: x = 5 gives 240 / 266 = 0 and x = 6 gives 288 / 266 = 1.
      // Stretching may round a border the other way, so the neighbours are accepted too, clamped
      // to 0 to 47 at the edges.
      const int cx = x * 48 / 266, cy = y * 48 / 266;
      bool found = false;
      for (int dx = -1; dx <= 1 && !found; ++dx)
        for (int dy = -1; dy <= 1 && !found; ++dy)
          found =
              view.At(x, y) == copy.Pixel(std::clamp(cx + dx, 0, 47), std::clamp(cy + dy, 0, 47));
      ASSERT_TRUE(found) << x << "," << y;
    }
  // In the middle of a cell no rounding is tolerated. Cell 1 is sampled at 3 * 266 / 96 = 8, well
  // inside its span of about 5.5 to 11.1.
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

TEST_F(MainFormTest, PanelsShowTheirBevels) {
  Create();
  // The mask keeps the three colour bytes, the form in which Drawn::At reports a pixel.
  const TColor light = GetSysColor(COLOR_BTNHIGHLIGHT) & 0xFFFFFF;
  const TColor shadow = GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF;
  const TColor face = GetSysColor(COLOR_BTNFACE) & 0xFFFFFF;
  // Under a colour scheme where both are equal, a raised bevel would look like a lowered one and
  // the checks would prove nothing.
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

TEST_F(MainFormTest, DispatcherTurnsEveryFailureIntoTheErrorBox) {
  Create();
  struct Case {
    const char* what;
    std::function<void()> fail;
    std::string text;
  };
  const Case cases[] = {
      {"our own error", [] { throw GlyphError("Bitmap image is not valid"); },
       "Bitmap image is not valid."},
      // The full stop is appended even after one that is already there.
      {"a message ending in a full stop", [] { throw GlyphError("Ends in a full stop."); },
       "Ends in a full stop.."},
      {"a standard exception", [] { throw std::runtime_error("Out of system resources"); },
       "Out of system resources."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script.errors.clear();
    // Dispatch must return normally: an exception that got past it would fail the test before the
    // box is checked.
    form->Dispatch(c.fail);
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_EQ(script.errors[0].caption, "Glyphwright");
    EXPECT_EQ(script.errors[0].text, c.text);
  }
}

TEST_F(MainFormTest, NoMenuItemStaysLitUnderTheErrorBox) {
  Create();
  Show();
  // As a click on "&Open BMP" leaves it while its command runs.
  HiliteMenuItem(form->Handle(), form->MainMenu1, 0, MF_BYPOSITION | MF_HILITE);
  // Makes sure the highlight took hold, since otherwise finding it gone later would mean nothing.
  ASSERT_TRUE(GetMenuState(form->MainMenu1, 0, MF_BYPOSITION) & MF_HILITE);
  Open(WriteBmp("picture.dib", Bmp16()));
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_FALSE(script.errors[0].menuItemLit);
  // The window was shown first, so the box appears over it, unlike an error during start-up.
  EXPECT_TRUE(script.errors[0].windowVisible);
}

}  // namespace
}  // namespace gw::test
