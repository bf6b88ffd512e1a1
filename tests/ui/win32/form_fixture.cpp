/*
 * Supplies the scripted dialogs, the off-screen drawing and the input helpers for the window
 * tests. Dialogs take their answers from record_ in order and count the questions there, and
 * errors are recorded with the state of the window at that moment. Create has to come first, as
 * the other helpers work on the form it makes. Input is sent and not posted, so the window has
 * handled it when the helper returns.
 */
#include "form_fixture.h"

#include <filesystem>

namespace gw::test {

// filesAsked is also the index of the next answer. With two files scripted, a third call fails the
// test, returns nothing and leaves the count at 2.
std::optional<std::string> FakeDialogs::File() {
  if (record_.filesAsked == record_.files.size()) {
    ADD_FAILURE() << "a file dialog nobody expected";
    return std::nullopt;
  }
  return record_.files[record_.filesAsked++];
}

bool FakeDialogs::ConfirmDiscardMarks() {
  // Counted even when no answer is scripted, unlike in the other two dialogs. EXPECT_LT does not
  // stop the function, so the index is checked again before use, and a missing answer counts as
  // false.
  const std::size_t asked = record_.discardAsked++;
  EXPECT_LT(asked, record_.discardAnswers.size()) << "unexpected discard question";
  return asked < record_.discardAnswers.size() && record_.discardAnswers[asked];
}

std::optional<TColor> FakeDialogs::ChooseColor(TColor) {
  if (record_.coloursAsked == record_.colours.size()) {
    ADD_FAILURE() << "a colour dialog nobody expected";
    return std::nullopt;
  }
  return record_.colours[record_.coloursAsked++];
}

namespace {
bool AnyItemLit(HMENU bar) {
  for (int i = 0; i < GetMenuItemCount(bar); ++i)
    if (GetMenuState(bar, static_cast<UINT>(i), MF_BYPOSITION) & MF_HILITE) return true;
  return false;
}
}  // namespace

void CountingWindow::ShowError(const std::string& caption, const std::string& text) {
  EXPECT_EQ(caption, "Glyphwright");
  // Visibility, mouse capture and menu highlight are read now, while the error is being shown,
  // because they may change once the command ends.
  record_.errors.push_back(
      {text, IsWindowVisible(Handle()) != FALSE, GetCapture(), AnyItemLit(MainMenu1)});
}

TColor Drawn::At(int x, int y) const {
  const std::uint32_t p = pixels.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x));
  // Swaps red and blue, from the bitmap's 0xRRGGBB to the order of COLORREF: 0x112233 becomes
  // 0x332211.
  return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

Drawn DrawnBy(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  Drawn out;
  out.width = r.right;
  out.height = r.bottom;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = out.width;
  // A negative height makes the bitmap top-down, so row 0 comes first in memory, as At expects.
  info.bmiHeader.biHeight = -out.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  // GDI may hold drawing calls back in a batch; they must be carried out before the bits are read
  // directly.
  GdiFlush();
  const auto* p = static_cast<const std::uint32_t*>(bits);
  out.pixels.assign(p,
                    p + static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  // The top byte of a 32-bit pixel carries no colour, so it is cleared to keep it out of
  // comparisons.
  for (std::uint32_t& px : out.pixels) px &= 0xFFFFFF;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return out;
}

HCURSOR CursorOver(HWND window) {
  SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  return GetCursor();
}

HCURSOR SystemCursor(const wchar_t* id) {
  return LoadCursorW(nullptr, id);
}

LPARAM At(int x, int y) {
  // Negative coordinates travel as 16-bit two's complement, as the system sends them
  // while the pointer is held outside the window.
  return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)),
                    static_cast<WORD>(static_cast<short>(y)));
}

void WindowTest::Create(const std::string& firstArgument) {
  // Destroys the old window before the new one is built; the assignment alone would have both
  // alive for a while.
  form.reset();
  form = std::make_unique<CountingWindow>(script);
  form->Form().Dispatch(&ui::TForm1::FormCreate, firstArgument);
}

void WindowTest::CreateLoaded(const BmpSpec& spec, const std::string& name) {
  Create(WriteBmp(name, spec));
  // A failed ASSERT leaves only this helper, and the calling test goes on.
  ASSERT_TRUE(form->Core().PictureValid());
}

void WindowTest::Show() {
  ShowWindow(form->Handle(), SW_SHOWNOACTIVATE);
  UpdateWindow(form->Handle());
  Pump();
}

void WindowTest::Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // A key taken as an accelerator must not be dispatched as well, or it would act twice.
    if (form->TranslateAccelerators(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

std::string WindowTest::WriteBmp(const std::string& name, const BmpSpec& spec) {
  const std::string path = dir.File(name);
  WriteFileBytes(path, BuildBmp(spec));
  return path;
}

void WindowTest::Command(UINT command) {
  SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

void WindowTest::Open(const std::string& path) {
  // The answer has to be in place first, because Command returns only after the dialog has been
  // asked for.
  script.files.push_back(path);
  Command(win32::MainWindow::OpenBMP1);
}

void WindowTest::Press(int x, int y) {
  SendMessageW(form->Image2.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
}
void WindowTest::Move(int x, int y) {
  SendMessageW(form->Image2.Handle(), WM_MOUSEMOVE, MK_LBUTTON, At(x, y));
}
void WindowTest::Release(int x, int y) {
  // No MK_LBUTTON here: at the release the button is already up.
  SendMessageW(form->Image2.Handle(), WM_LBUTTONUP, 0, At(x, y));
}

void WindowTest::Click(HWND control, int x, int y) {
  SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
  SendMessageW(control, WM_LBUTTONUP, 0, At(x, y));
}

namespace {
bool Enabled(HMENU menu, UINT item, UINT by) {
  // For an item that does not exist GetMenuState returns all bits set, so it counts as not
  // enabled.
  return (GetMenuState(menu, item, by) & (MF_GRAYED | MF_DISABLED)) == 0;
}
}  // namespace

bool WindowTest::EditingItemsEnabled() const {
  return Enabled(form->MainMenu1, win32::MainWindow::kMaskIcon1Position, MF_BYPOSITION) &&
         Enabled(form->MainMenu1, win32::MainWindow::SaveICO1, MF_BYCOMMAND) &&
         Enabled(form->MainMenu1, win32::MainWindow::Refresh1, MF_BYCOMMAND);
}
// Not the negation of EditingItemsEnabled: with only some of the three items enabled, both return
// false.
bool WindowTest::EditingItemsDisabled() const {
  return !Enabled(form->MainMenu1, win32::MainWindow::kMaskIcon1Position, MF_BYPOSITION) &&
         !Enabled(form->MainMenu1, win32::MainWindow::SaveICO1, MF_BYCOMMAND) &&
         !Enabled(form->MainMenu1, win32::MainWindow::Refresh1, MF_BYCOMMAND);
}

}  // namespace gw::test
