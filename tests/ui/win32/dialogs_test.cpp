/*
 * Checks the Windows dialogs at two levels: the request structures are inspected without showing
 * anything, and real boxes and save dialogs are run and operated from timers. A modal call blocks
 * the test, so a timer is started before it, and the dialog's own message loop then calls back
 * into this code on the same thread. The callbacks find the windows by class, record what they
 * show in gSeen and gScript, and post the answers. These globals are shared by the tests, so each
 * run resets them first.
 */
#include "platform/windows_api.h"

#include <shobjidl.h>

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
using win32::Wide;

// Turns the filter block into one comparable string, with a bar after each part: "Icon\0*.ico\0\0"
// gives "Icon|*.ico|". The filter must not be null.
std::wstring FilterOf(const OPENFILENAMEW& ofn) {
  // Pairs separated by NULs, ending in two.
  const wchar_t* p = ofn.lpstrFilter;
  std::wstring out;
  // An empty part marks the end of the block. Comparing the pointer as a single string would stop
  // at the first NUL and see only the first name.
  while (*p) {
    const std::wstring part(p);
    out += part + L'|';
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
            L"Animated cursors (*.ani)|*.ani|"
            L"Programs and resource files (*.exe;*.dll;*.cpl;*.ocx;*.scr;*.res)|"
            L"*.exe;*.dll;*.cpl;*.ocx;*.scr;*.res|All files (*.*)|*.*|");
  // Windows counts filters from 1; 0 would mean a custom filter.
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
  // The size is in characters, not bytes.
  EXPECT_GE(ofn.nMaxFile, static_cast<DWORD>(MAX_PATH));
}

TEST(OpenFileNameRequest, AsksTheSaveDialogBeforeReplacingAndFillsInTheLastName) {
  win32::MainWindow form;
  // The name is UTF-8: the bytes CE B5 are the letter U+03B5, which the request must hold as one
  // UTF-16 unit.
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
  // A new request is made after each change of filter, since the first was built from the old one.
  OpenFileNameRequest cursor(form.Handle(), form.Form().SaveDialog1);
  EXPECT_EQ(FilterOf(cursor.ofn), L"Cursor (*.cur)|*.cur|Icon (*.ico)|*.ico|All files (*.*)|*.*|");
  EXPECT_EQ(cursor.ofn.nFilterIndex, 1u);
  // While an animated cursor is open, the whole file first.
  form.Form().SaveDialog1.Filter = msg::kSaveAniFilter;
  OpenFileNameRequest ani(form.Handle(), form.Form().SaveDialog1);
  EXPECT_EQ(FilterOf(ani.ofn),
            L"Animated cursor (*.ani)|*.ani|Cursor (*.cur)|*.cur|All files (*.*)|*.*|");
  EXPECT_EQ(ani.ofn.nFilterIndex, 1u);
}

TEST(SaveDialogRequest, KeepsTheFiltersThePromptAndTheLastNameInItsFolder) {
  win32::MainWindow form;
  form.Form().SaveDialog1.FileName = "C:\\icons\\\xce\xb5.ico";
  const win32::SaveDialogRequest request(form.Form().SaveDialog1);
  EXPECT_EQ(request.typeNames, (std::vector<std::wstring>{L"Icon (*.ico)", L"All files (*.*)"}));
  EXPECT_EQ(request.typeSpecs, (std::vector<std::wstring>{L"*.ico", L"*.*"}));
  EXPECT_TRUE(request.overwritePrompt);
  EXPECT_EQ(request.fileName, L"\x03b5.ico");
  EXPECT_EQ(request.folder, L"C:\\icons");

  const win32::SaveDialogRequest atRoot({msg::kSaveFilter, true, "D:\\a.ico", "C:\\x"});
  EXPECT_EQ(atRoot.fileName, L"a.ico");
  EXPECT_EQ(atRoot.folder, L"D:\\");
  // With no last name there is no folder to take from it, so the given one is used.
  const win32::SaveDialogRequest firstTime({msg::kSaveCursorFilter, true, "", "C:\\my icons"});
  EXPECT_EQ(firstTime.typeSpecs, (std::vector<std::wstring>{L"*.cur", L"*.ico", L"*.*"}));
  EXPECT_EQ(firstTime.fileName, L"");
  EXPECT_EQ(firstTime.folder, L"C:\\my icons");
}

TEST(OpenFileNameRequest, OpensInTheFolderItIsGivenWhenItHasOne) {
  const ui::FileDialogRequest settings{"Icon (*.ico)|*.ico", true, "", "C:\\my icons"};
  OpenFileNameRequest request(nullptr, settings);
  ASSERT_NE(request.ofn.lpstrInitialDir, nullptr);
  EXPECT_EQ(std::wstring(request.ofn.lpstrInitialDir), L"C:\\my icons");
}

TEST(ColorDialogRequest, OpensOnTheColourGivenWithTheCustomColoursKept) {
  // The colour dialog requires room for 16 custom colours.
  COLORREF custom[16] = {};
  custom[3] = RGB(1, 2, 3);
  const CHOOSECOLORW cc = win32::ColorDialogRequest(nullptr, RGB(10, 20, 30), custom);
  EXPECT_EQ(cc.lStructSize, sizeof(CHOOSECOLORW));
  EXPECT_EQ(cc.rgbResult, RGB(10, 20, 30));
  // The same array, not a copy: the dialog writes the user's custom colours back through this
  // pointer, so the array must outlive the request.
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
// Global because the enumeration and timer callbacks that fill it are plain functions. It must be
// cleared before each reading, since ReadChild only adds buttons and never drops the icon flag.
SeenBox gSeen;
HWND gBox = nullptr;

// Stops at the thread's first visible window of class #32770, the class Windows gives its dialogs
// and message boxes. A box that exists but is not shown yet is passed over.
BOOL CALLBACK FindBox(HWND hwnd, LPARAM) {
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (std::wstring(cls) == L"#32770" && IsWindowVisible(hwnd)) {
    gBox = hwnd;
    return FALSE;
  }
  return TRUE;
}

// Sorts one child of a box into gSeen by its class. Other classes are ignored, and the enumeration
// always goes on.
BOOL CALLBACK ReadChild(HWND child, LPARAM) {
  wchar_t cls[64] = {}, text[256] = {};
  GetClassNameW(child, cls, 64);
  GetWindowTextW(child, text, 256);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
  if (_wcsicmp(cls, L"Button") == 0 && (style & WS_VISIBLE))
    gSeen.buttons.push_back(Utf8FromWide(text));
  if (_wcsicmp(cls, L"Static") == 0) {
    // A static control's type is in the low bits of its style, so it is masked out before
    // comparing. The icon and the message are both static controls and only this tells them apart.
    if ((style & SS_TYPEMASK) == SS_ICON)
      gSeen.icon = gSeen.icon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
    else if (*text)
      gSeen.text = Utf8FromWide(text);
  }
  return TRUE;
}

// Runs on each tick until the box is up, then reads it and closes it. The timer has no window, so
// its identifier arrives as the third argument.
void CALLBACK InspectAndClose(HWND, UINT, UINT_PTR timer, DWORD) {
  gBox = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindBox, 0);
  if (!gBox) return;  // not up yet
  // Stopped before the box is read, so that no later tick handles it again.
  KillTimer(nullptr, timer);
  wchar_t caption[128] = {};
  GetWindowTextW(gBox, caption, 128);
  gSeen.caption = Utf8FromWide(caption);
  EnumChildWindows(gBox, &ReadChild, 0);
  // Posted rather than sent, so this callback returns to the box's loop before the box closes.
  PostMessageW(gBox, WM_COMMAND, IDOK, 0);
}

TEST(CommonDialogs, TheErrorBoxShowsTheTextWithAnErrorIconAndOneOkButton) {
  win32::MainWindow owner;
  gSeen = {};
  // Has to be started before ShowErrorBox, which does not return until the box is dismissed.
  SetTimer(nullptr, 0, 20, &InspectAndClose);
  win32::ShowErrorBox(owner.Handle(), msg::kApplicationTitle,
                      "Unknown picture file extension (.dib).");
  EXPECT_EQ(gSeen.caption, "Glyphwright");
  EXPECT_EQ(gSeen.text, "Unknown picture file extension (.dib).");
  EXPECT_EQ(gSeen.buttons, std::vector<std::string>{"OK"});
  EXPECT_TRUE(gSeen.icon);
  EXPECT_EQ(win32::kErrorBoxType, static_cast<UINT>(MB_OK | MB_ICONERROR));
}

// A COM apartment for the test's thread, and a save dialog made in it.
struct SaveDialogFixture {
  SaveDialogFixture() {
    // The dialog is created only if COM could be started; ok tells the test whether both steps
    // worked.
    ok = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) &&
         SUCCEEDED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IFileSaveDialog, reinterpret_cast<void**>(&dialog)));
  }
  ~SaveDialogFixture() {
    // The dialog has to be released while COM is still running on this thread.
    if (dialog) dialog->Release();
    CoUninitialize();
  }
  bool ok = false;
  IFileSaveDialog* dialog = nullptr;
};

TEST(PrepareSaveDialog, GivesTheDialogItsTypesPromptAndName) {
  // Both settings are tried, because the dialog's own prompt must be off in either case while the
  // request still remembers what was asked.
  for (bool prompt : {true, false}) {
    SCOPED_TRACE(prompt);
    SaveDialogFixture made;
    ASSERT_TRUE(made.ok);
    const win32::SaveDialogRequest request({msg::kSaveFilter, prompt, "C:\\windows\\a.ico", ""});
    ASSERT_TRUE(SUCCEEDED(win32::PrepareSaveDialog(*made.dialog, request)));
    FILEOPENDIALOGOPTIONS options = 0;
    ASSERT_TRUE(SUCCEEDED(made.dialog->GetOptions(&options)));
    // The question before replacing a file is RunSaveDialog's, never the dialog's own.
    EXPECT_FALSE(options & FOS_OVERWRITEPROMPT);
    EXPECT_EQ(request.overwritePrompt, prompt);
    EXPECT_TRUE(options & FOS_FORCEFILESYSTEM);
    UINT type = 0;
    ASSERT_TRUE(SUCCEEDED(made.dialog->GetFileTypeIndex(&type)));
    // File types count from 1 here too.
    EXPECT_EQ(type, 1u);
    PWSTR name = nullptr;
    ASSERT_TRUE(SUCCEEDED(made.dialog->GetFileName(&name)));
    EXPECT_EQ(std::wstring(name), L"a.ico");
    // The name was allocated by COM for the caller, who has to free it.
    CoTaskMemFree(name);
  }
}

// The real save dialog, driven from a timer inside its own modal loop as a user would:
// each step runs once its window is up.
struct SaveDialogScript {
  std::vector<std::wstring> names;  // typed one after another, each confirmed with OK
  std::vector<int> answers;         // to the boxes in turn; OK once they run out
  std::size_t typed = 0;
  int waiting = 0;  // ticks left to wait for what the last name brings
  std::vector<std::string> boxTexts;
  bool dialogUpUnderEveryBox = true;
};
SaveDialogScript gScript;

struct Found {
  HWND saveDialog = nullptr, box = nullptr;
};
// Gives the first visible edit field through the HWND that the parameter points to, and leaves it
// untouched when there is none.
BOOL CALLBACK FindEdit(HWND child, LPARAM found) {
  wchar_t cls[64] = {};
  GetClassNameW(child, cls, 64);
  if (_wcsicmp(cls, L"Edit") == 0 && IsWindowVisible(child)) {
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
  }
  return TRUE;
}
// The save dialog and the message boxes share one window class, so they are told apart by content:
// the one with a visible edit field is the save dialog. The enumeration goes on after a match,
// since both can be up at once.
BOOL CALLBACK FindDialogs(HWND hwnd, LPARAM out) {
  auto& found = *reinterpret_cast<Found*>(out);
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (!IsWindowVisible(hwnd) || std::wstring(cls) != L"#32770") return TRUE;
  HWND edit = nullptr;
  EnumChildWindows(hwnd, &FindEdit, reinterpret_cast<LPARAM>(&edit));
  (edit ? found.saveDialog : found.box) = hwnd;
  return TRUE;
}

// Each tick does at most one thing: answer a box, wait, cancel, or type the next name. A box comes
// first, because the dialog beneath it cannot go on until it is answered.
void CALLBACK DriveSaveDialog(HWND, UINT, UINT_PTR, DWORD) {
  Found found;
  EnumThreadWindows(GetCurrentThreadId(), &FindDialogs, reinterpret_cast<LPARAM>(&found));
  if (found.box) {
    gSeen = {};
    EnumChildWindows(found.box, &ReadChild, 0);
    gScript.boxTexts.push_back(gSeen.text);
    // Once false it stays false, so a single box without the dialog behind it fails the run.
    gScript.dialogUpUnderEveryBox =
        gScript.dialogUpUnderEveryBox && found.saveDialog && IsWindowVisible(found.saveDialog);
    // The box was what the last name brought, so the next tick without a box may type at once.
    gScript.waiting = 0;
    // Boxes and answers are matched by position: with answers OK, OK, No, the third box has index
    // 2 and gets No.
    const std::size_t box = gScript.boxTexts.size() - 1;
    PostMessageW(found.box, WM_COMMAND, box < gScript.answers.size() ? gScript.answers[box] : IDOK,
                 0);
    return;
  }
  if (!found.saveDialog) return;
  // After a name is confirmed, its box (if any) comes within a few ticks; a dialog that
  // neither closes nor shows one gets the next name, and at the end is cancelled, so that
  // a fault fails the test instead of hanging it.
  if (gScript.waiting > 0 && --gScript.waiting > 0) return;
  // All names are used and the dialog is still open, so it is cancelled; RunSaveDialog then
  // returns and the test can report the failure.
  if (gScript.typed == gScript.names.size()) {
    PostMessageW(found.saveDialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  HWND edit = nullptr;
  EnumChildWindows(found.saveDialog, &FindEdit, reinterpret_cast<LPARAM>(&edit));
  SetWindowTextW(edit, gScript.names[gScript.typed++].c_str());
  gScript.waiting = 40;
  // Confirming can open a modal box, so the command is posted and this callback ends first.
  PostMessageW(found.saveDialog, WM_COMMAND, IDOK, 0);
}

// Creates an empty file, or empties one that is already there. A failed assertion leaves only this
// function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
void MakeFile(const std::wstring& path) {
  HANDLE made = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  CloseHandle(made);
}

// Takes the extension without its dot: "exe" ends the message with "(.exe).".
std::string RefusalOf(const char* extension) {
  return "Icons and cursors are saved as .ico, .cur or .ani files, never into a program or a "
         "resource file (." +
         std::string(extension) + ").";
}

TEST(RunSaveDialog, RefusesAProgramNameInsideTheDialogBeforeAskingToReplaceAFile) {
  const std::wstring folder = L"C:\\windows\\temp";
  // An existing program: no question about replacing it comes before the refusal.
  const std::wstring program = folder + L"\\glyphwright-refused.exe";
  const std::wstring taken = folder + L"\\glyphwright-taken.ico";
  const std::wstring bare = folder + L"\\glyphwright-no-extension";
  ASSERT_NO_FATAL_FAILURE(MakeFile(program));
  ASSERT_NO_FATAL_FAILURE(MakeFile(taken));
  // A file left under this name would bring a question about replacing it, one box more than the
  // case expects.
  DeleteFileW(bare.c_str());
  win32::MainWindow owner;
  struct Case {
    const char* what;
    std::vector<std::wstring> names;
    std::vector<int> answers;
    std::vector<std::string> boxTexts;
    std::wstring chosen;
  };
  const std::string question = "glyphwright-taken.ico already exists.\nDo you want to replace it?";
  // The first case types four names and meets three boxes: two refusals and a question answered
  // No. The last name is new and is taken without a box. The second case needs the icon file still
  // present, so that the question comes up again.
  const Case cases[] = {
      {"refused names, a file kept, then a name without an extension",
       {program, folder + L"\\driver.sys", taken, bare},
       {IDOK, IDOK, IDNO},
       {RefusalOf("exe"), RefusalOf("sys"), question},
       bare},
      {"an existing icon replaced", {taken}, {IDYES}, {question}, taken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gScript = {};
    gScript.names = c.names;
    gScript.answers = c.answers;
    // The timer must be running before RunSaveDialog blocks, and is stopped after it returns so
    // that no tick reaches the next case.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &DriveSaveDialog);
    const auto path =
        win32::RunSaveDialog(owner.Handle(), {msg::kSaveFilter, true, "", Utf8FromWide(folder)});
    KillTimer(nullptr, timer);
    EXPECT_EQ(gScript.typed, c.names.size());
    EXPECT_EQ(gScript.boxTexts, c.boxTexts);
    EXPECT_TRUE(gScript.dialogUpUnderEveryBox);
    ASSERT_TRUE(path);
    // As typed: the dialog adds no extension of the chosen type.
    EXPECT_EQ(_wcsicmp(Wide(*path).c_str(), c.chosen.c_str()), 0) << *path;
  }
  DeleteFileW(program.c_str());
  DeleteFileW(taken.c_str());
}

// Arguments come out as UTF-8 with the program's name first. A quoted path with blanks stays one
// argument, and the Greek and Cyrillic letters must each become their two UTF-8 bytes.
TEST(SplitCommandLine, DropsQuotesAndKeepsBlanksAndAnyLetterInsideThem) {
  struct Case {
    const wchar_t* line;
    std::vector<std::string> expected;
  };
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
