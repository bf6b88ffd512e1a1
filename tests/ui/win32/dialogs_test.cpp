/*
 * Checks what the common dialogs are asked for without opening the file and colour dialogs: the
 * tests build the request structures and read their fields. The error box is opened for real, so a
 * timer set beforehand fires within its modal loop, finds the box, copies its contents into gSeen
 * and posts the OK that closes it. The last test covers splitting a command line into UTF-8
 * arguments.
 */
#include "platform/windows_api.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/utf16_win32.h"
#include "ui/main_form.h"
#include "ui/win32/dialogs.h"
#include "ui/win32/main_window.h"
#include "ui/win32/wide_text.h"
#include "ui/window_texts.h"

namespace gw::test {
namespace {

using win32::OpenFileNameRequest;

std::wstring FilterOf(const OPENFILENAMEW& ofn) {
  // Pairs separated by NULs, ending in two.
  const wchar_t* p = ofn.lpstrFilter;
  std::wstring out;
  while (*p) {
    const std::wstring part(p);
    out += part + L'|';
    // Steps over the part and its NUL. After the last part p stands on the second NUL, an empty
    // string, which ends the loop; a description "A" with the pattern "*.a" comes out as "A|*.a|".
    p += part.size() + 1;
  }
  return out;
}

TEST(OpenFileNameRequest, AsksTheOpenDialogForItsFilterAndNoReadOnlyBox) {
  win32::MainWindow form;
  OpenFileNameRequest request(form.Handle(), form.Form().OpenDialog1);
  const OPENFILENAMEW& ofn = request.ofn;
  EXPECT_EQ(ofn.lStructSize, sizeof(OPENFILENAMEW));
  EXPECT_EQ(ofn.hwndOwner, form.Handle());
  EXPECT_EQ(FilterOf(ofn),
            L"BMP 16 or 256 colors (*.bmp)|*.bmp|Icons and cursors (*.ico;*.cur)|*.ico;*.cur|"
            L"All files (*.*)|*.*|");
  // Filter indexes count from 1, so this is the first pair.
  EXPECT_EQ(ofn.nFilterIndex, 1u);
  EXPECT_TRUE(ofn.Flags & OFN_HIDEREADONLY);
  EXPECT_FALSE(ofn.Flags & OFN_OVERWRITEPROMPT);
  // The name typed need not exist, and a confirmed file's folder becomes current.
  EXPECT_FALSE(ofn.Flags & (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR));
  // No title, default extension or folder of its own until the form gives one.
  EXPECT_EQ(ofn.lpstrTitle, nullptr);
  EXPECT_EQ(ofn.lpstrDefExt, nullptr);
  EXPECT_EQ(ofn.lpstrInitialDir, nullptr);
  EXPECT_EQ(std::wstring(ofn.lpstrFile), L"");
  EXPECT_GE(ofn.nMaxFile, static_cast<DWORD>(MAX_PATH));
}

TEST(OpenFileNameRequest, AsksTheSaveDialogBeforeReplacingAndFillsInTheLastName) {
  win32::MainWindow form;
  // The bytes CE B5 are the UTF-8 form of the single letter U+03B5, so the wide name checked below
  // has one unit in their place.
  form.Form().SaveDialog1.FileName = "C:\\icons\\\xce\xb5.ico";
  OpenFileNameRequest request(form.Handle(), form.Form().SaveDialog1);
  const OPENFILENAMEW& ofn = request.ofn;
  EXPECT_EQ(FilterOf(ofn), L"Icon (*.ico)|*.ico|All files (*.*)|*.*|");
  EXPECT_TRUE(ofn.Flags & OFN_OVERWRITEPROMPT);
  EXPECT_TRUE(ofn.Flags & OFN_HIDEREADONLY);
  EXPECT_FALSE(ofn.Flags & OFN_NOCHANGEDIR);
  // No default extension: a name typed without one is used as typed.
  EXPECT_EQ(ofn.lpstrDefExt, nullptr);
  EXPECT_EQ(ofn.lpstrInitialDir, nullptr);
  EXPECT_EQ(std::wstring(ofn.lpstrFile), L"C:\\icons\\\x03b5.ico");
  // While a cursor is open the form offers the cursor's kind first.
  form.Form().SaveDialog1.Filter = msg::kSaveCursorFilter;
  OpenFileNameRequest cursor(form.Handle(), form.Form().SaveDialog1);
  EXPECT_EQ(FilterOf(cursor.ofn), L"Cursor (*.cur)|*.cur|Icon (*.ico)|*.ico|All files (*.*)|*.*|");
  EXPECT_EQ(cursor.ofn.nFilterIndex, 1u);
}

TEST(OpenFileNameRequest, OpensInTheFolderItIsGivenWhenItHasOne) {
  const ui::FileDialogRequest settings{"Icon (*.ico)|*.ico", true, "", "C:\\my icons"};
  OpenFileNameRequest request(nullptr, settings);
  ASSERT_NE(request.ofn.lpstrInitialDir, nullptr);
  EXPECT_EQ(std::wstring(request.ofn.lpstrInitialDir), L"C:\\my icons");
}

TEST(ColorDialogRequest, OpensOnTheColourGivenWithTheCustomColoursKept) {
  COLORREF custom[16] = {};
  custom[3] = RGB(1, 2, 3);
  const CHOOSECOLORW cc = win32::ColorDialogRequest(nullptr, RGB(10, 20, 30), custom);
  EXPECT_EQ(cc.lStructSize, sizeof(CHOOSECOLORW));
  EXPECT_EQ(cc.rgbResult, RGB(10, 20, 30));
  // The pointer itself is compared: the dialog writes changed custom colours back through it, so
  // it must lead to the caller's array and not to a copy.
  EXPECT_EQ(cc.lpCustColors, custom);
  // No options but the one that makes it open on that colour.
  EXPECT_EQ(cc.Flags, static_cast<DWORD>(CC_RGBINIT));
}

// The real message box, looked at from inside its own modal loop and dismissed there.
struct SeenBox {
  std::string caption, text;
  std::vector<std::string> buttons;
  bool icon = false;
};
// A timer procedure has no parameter for the caller's own data, so the callbacks hand their
// findings to the test through these globals.
SeenBox gSeen;
HWND gBox = nullptr;

BOOL CALLBACK FindBox(HWND hwnd, LPARAM) {
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  // #32770 is the window class of system dialogs, message boxes included. A hidden one is passed
  // over, so the box is read only once it is up.
  if (std::wstring(cls) == L"#32770" && IsWindowVisible(hwnd)) {
    gBox = hwnd;
    // FALSE ends the enumeration at the first match.
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK ReadChild(HWND child, LPARAM) {
  wchar_t cls[64] = {}, text[256] = {};
  GetClassNameW(child, cls, 64);
  GetWindowTextW(child, text, 256);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
  // Window class names ignore case, hence the comparison without it. Hidden buttons are left out,
  // so the list holds only what a user could press.
  if (_wcsicmp(cls, L"Button") == 0 && (style & WS_VISIBLE))
    gSeen.buttons.push_back(Utf8FromWide(text));
  if (_wcsicmp(cls, L"Static") == 0) {
    // The icon and the text both sit in Static controls; the type bits of the style tell them
    // apart.
    if ((style & SS_TYPEMASK) == SS_ICON)
      gSeen.icon = gSeen.icon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
    else if (*text)
      gSeen.text = Utf8FromWide(text);
  }
  return TRUE;
}

void CALLBACK InspectAndClose(HWND, UINT, UINT_PTR timer, DWORD) {
  // Cleared on each tick, so a handle found earlier cannot pass for the box now looked for.
  gBox = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindBox, 0);
  // The timer is left running, so the search is repeated at the next tick, about 20 ms later.
  if (!gBox) return;  // not up yet
  // The system chose the timer's id, as SetTimer was given no window; it arrives here as a
  // parameter, so the test need not keep it.
  KillTimer(nullptr, timer);
  wchar_t caption[128] = {};
  GetWindowTextW(gBox, caption, 128);
  gSeen.caption = Utf8FromWide(caption);
  EnumChildWindows(gBox, &ReadChild, 0);
  // Posted, so this callback returns before the box handles the button and closes.
  PostMessageW(gBox, WM_COMMAND, IDOK, 0);
}

TEST(CommonDialogs, TheErrorBoxShowsTheTextWithAnErrorIconAndOneOkButton) {
  win32::MainWindow owner;
  gSeen = {};
  // Has to come before ShowErrorBox, which does not return until the box is closed.
  SetTimer(nullptr, 0, 20, &InspectAndClose);
  win32::ShowErrorBox(owner.Handle(), msg::kApplicationTitle,
                      "Unknown picture file extension (.dib).");
  EXPECT_EQ(gSeen.caption, "Glyphwright");
  EXPECT_EQ(gSeen.text, "Unknown picture file extension (.dib).");
  EXPECT_EQ(gSeen.buttons, std::vector<std::string>{"OK"});
  EXPECT_TRUE(gSeen.icon);
  EXPECT_EQ(win32::kErrorBoxType, static_cast<UINT>(MB_OK | MB_ICONERROR));
}

TEST(SplitCommandLine, DropsQuotesAndKeepsBlanksAndAnyLetterInsideThem) {
  struct Case {
    const wchar_t* line;
    std::vector<std::string> expected;
  };
  // Covers a bare name, a quoted argument with blanks followed by a plain one, and a quoted
  // program path. The three letters outside ASCII in the last line take two bytes each in UTF-8,
  // six in all.
  const Case cases[] = {
      {L"glyphwright.exe", {"glyphwright.exe"}},
      {L"glyphwright.exe \"C:\\my pictures\\a b.bmp\" second",
       {"glyphwright.exe", "C:\\my pictures\\a b.bmp", "second"}},
      {L"\"C:\\Program Files\\glyphwright.exe\" \x03b5\x03b9\x043d.bmp",
       {"C:\\Program Files\\glyphwright.exe", "\xce\xb5\xce\xb9\xd0\xbd.bmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.line));
    EXPECT_EQ(win32::SplitCommandLine(c.line), c.expected);
  }
}

}  // namespace
}  // namespace gw::test
