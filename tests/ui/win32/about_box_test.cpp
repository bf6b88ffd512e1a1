/*
 * Drives the real Win32 about box and checks its frame, layout, painting, keys and modal
 * behaviour. ShowModal blocks until the box closes, so a test first queues steps with Later and
 * then starts the showing. The steps run from the message loop inside ShowModal, act on the box
 * and save what they see in variables that the test checks once the box has closed. Steps have to
 * be posted before the showing, and Clear removes leftovers so that they cannot run in the next
 * one.
 */
#include "platform/windows_api.h"

#include <deque>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "form_fixture.h"
#include "platform/errors.h"
#include "platform/utf16_win32.h"
#include "ui/win32/about_box.h"
#include "ui/win32/program_resources.h"
#include "ui/window_texts.h"

namespace gw::test {
namespace {

using win32::AboutBox;

// Runs steps inside a modal loop, one after the other: each is posted once the one before
// it has run, so it sees what the loop made of the messages that one posted.
class Later {
 public:
  Later() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Later::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"GlyphwrightTestLater";
    RegisterClassExW(&wc);  // fails harmlessly when already registered
    // A message-only window: it is never seen and takes no focus from the box, yet any message
    // loop on this thread dispatches what is posted to it.
    hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            wc.hInstance, nullptr);
    // Messages sent during CreateWindowExW reach Proc before this pointer is set; Proc finds null
    // there and leaves them to DefWindowProcW.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Later() { DestroyWindow(hwnd_); }
  void Post(std::function<void()> step) {
    steps_.push_back(std::move(step));
    // Only a step that finds the queue empty posts a message. With three steps queued before a
    // showing, the first posts WM_APP and Proc posts again for the second and the third.
    if (steps_.size() == 1) PostMessageW(hwnd_, WM_APP, 0, 0);
  }
  // Drops the steps a showing ended before running, and their message.
  void Clear() {
    steps_.clear();
    MSG message;
    while (PeekMessageW(&message, hwnd_, WM_APP, WM_APP, PM_REMOVE)) {
      // A quit is retrieved whatever the filter says; it belongs to the loop outside.
      if (message.message == WM_QUIT) {
        // Taking WM_QUIT off the queue consumes it, so it is put back with the same exit code. The
        // loop has to stop here, or it would fetch the quit it has just posted, again and again.
        PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
    }
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Later*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message != WM_APP || !self) return DefWindowProcW(hwnd, message, wParam, lParam);
    // A message can find no step left: a step that posts another into an empty queue gets one
    // WM_APP from Post and a second from the end of this procedure.
    if (self->steps_.empty()) return 0;
    // The step leaves the queue before it runs, so a message loop started inside it goes on with
    // the next step and does not repeat this one.
    std::function<void()> step = std::move(self->steps_.front());
    self->steps_.pop_front();
    step();
    // Posting only now places the next WM_APP behind whatever the step itself posted, so those
    // messages are dispatched before the next step looks at their effect.
    if (!self->steps_.empty()) PostMessageW(hwnd, WM_APP, 0, 0);
    return 0;
  }
  HWND hwnd_;
  std::deque<std::function<void()>> steps_;
};

// Posted and not sent, so that the modal loop retrieves the keys as it does real ones; a sent
// message would go straight to the window procedure. The 1 is the repeat count, and 0xC0000001
// adds bits 30 and 31, which mark a key that was down and is now released.
void PostKey(HWND target, WPARAM key) {
  PostMessageW(target, WM_KEYDOWN, key, 1);
  PostMessageW(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

RECT ScreenRect(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

class AboutBoxTest : public WindowTest {
 protected:
  void SetUp() override {
    Create();
    Show();
    about = std::make_unique<AboutBox>(form->Handle());
  }
  // Shows the box modally; the steps posted before run inside its loop, and a last one
  // closes it should they leave it open.
  int ShowWithSteps() {
    // When an earlier step closes the box, this one either finds it hidden and does nothing or
    // never runs and is dropped by Clear. stillOpenAtEnd therefore becomes true only if no earlier
    // step closed the box.
    later.Post([this] {
      if (IsWindowVisible(about->Handle())) {
        stillOpenAtEnd = true;
        about->Button1Click();
      }
    });
    const int result = about->ShowModal();
    later.Clear();
    return result;
  }
  std::unique_ptr<AboutBox> about;
  Later later;
  bool stillOpenAtEnd = false;
};

TEST_F(AboutBoxTest, HasTheFixedDialogFrameAndCaption) {
  const HWND box = about->Handle();
  EXPECT_FALSE(IsWindowVisible(box));  // created hidden
  wchar_t caption[64] = {};
  GetWindowTextW(box, caption, 64);
  EXPECT_EQ(Utf8FromWide(caption), "About Glyphwright");
  RECT client{};
  GetClientRect(box, &client);
  EXPECT_EQ(client.right, 266);
  EXPECT_EQ(client.bottom, 230);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(box, GWL_EXSTYLE));
  EXPECT_TRUE(style & WS_SYSMENU);  // the close box
  // The expression is nonzero if even one of the three bits is set, so the box can be neither
  // resized, minimized nor maximized.
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  EXPECT_TRUE(exStyle & WS_EX_DLGMODALFRAME);  // no icon in the caption
  EXPECT_EQ(GetWindow(box, GW_OWNER), form->Handle());
}

TEST_F(AboutBoxTest, PlacesEveryComponentAsDesigned) {
  struct Place {
    const char* what;
    RECT actual;
    RECT expected;
  };
  auto inBox = [&](HWND control) {
    RECT r = ScreenRect(control);
    // A count of 2 makes the call treat the RECT as two points, its top-left and bottom-right
    // corners, and brings both from screen to client coordinates, the ones the expected places
    // use.
    MapWindowPoints(HWND_DESKTOP, about->Handle(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  // Edit1 ends at 267 while the client area is 266 wide, so its last column is cut off; that is
  // part of the expected layout.
  const Place places[] = {
      {"Image1", about->Image1.BoundsRect, {0, 0, 266, 180}},
      {"Image2", about->Image2.BoundsRect, {32, 16, 64, 48}},
      {"Button1", inBox(about->Button1), {96, 200, 171, 225}},
      {"Edit1", inBox(about->Edit1), {2, 176, 267, 198}},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(p.actual.left, p.expected.left);
    EXPECT_EQ(p.actual.top, p.expected.top);
    EXPECT_EQ(p.actual.right, p.expected.right);
    EXPECT_EQ(p.actual.bottom, p.expected.bottom);
  }
  struct Label {
    const char* what;
    const AboutBox::TLabel& label;
    int left, top, height;
    const char* caption;
    int fontHeight;
    bool bold;
    COLORREF color;
  };
  const Label labels[] = {
      {"Label1", about->Label1, 96, 8, 20, "Glyphwright", 16, true, RGB(255, 0, 0)},
      {"Label2", about->Label2, 224, 11, 14, "1.1.00", 11, false, RGB(255, 0, 0)},
      {"Label3", about->Label3, 128, 40, 14, "Little Palette Tools", 11, false, RGB(0, 0, 128)},
      {"Label4", about->Label4, 136, 64, 14, "Written by its authors", 11, false, RGB(0, 0, 128)},
  };
  for (const Label& l : labels) {
    SCOPED_TRACE(l.what);
    EXPECT_EQ(l.label.BoundsRect.left, l.left);
    EXPECT_EQ(l.label.BoundsRect.top, l.top);
    EXPECT_EQ(l.label.BoundsRect.bottom - l.label.BoundsRect.top, l.height);
    EXPECT_GT(l.label.BoundsRect.right, l.left);  // as wide as its text
    EXPECT_EQ(Utf8FromWide(l.label.Caption), l.caption);
    LOGFONTW font{};
    ASSERT_TRUE(GetObjectW(l.label.Font, sizeof font, &font));
    // A negative lfHeight gives the height of the characters without the internal leading, so the
    // 16 of Label1 is stored as -16.
    EXPECT_EQ(font.lfHeight, -l.fontHeight);
    EXPECT_EQ(font.lfWeight >= FW_BOLD, l.bold);
    EXPECT_EQ(std::wstring(font.lfFaceName), L"MS Sans Serif");
    EXPECT_EQ(l.label.Color, l.color);
  }
  wchar_t text[128] = {};
  GetWindowTextW(about->Button1, text, 128);
  EXPECT_EQ(Utf8FromWide(text), "OK");
  EXPECT_TRUE(GetWindowLongPtrW(about->Button1, GWL_STYLE) & BS_DEFPUSHBUTTON);
  GetWindowTextW(about->Edit1, text, 128);
  EXPECT_EQ(Utf8FromWide(text), msg::kAboutEditLine);
  EXPECT_TRUE(GetWindowLongPtrW(about->Edit1, GWL_STYLE) & ES_READONLY);
  EXPECT_FALSE(GetWindowLongPtrW(about->Edit1, GWL_STYLE) & WS_BORDER);
  EXPECT_FALSE(GetWindowLongPtrW(about->Edit1, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // Button1 comes first in tab order.
  EXPECT_EQ(GetNextDlgTabItem(about->Handle(), about->Edit1, FALSE), about->Button1);
}

TEST_F(AboutBoxTest, DrawsThePictureTheLabelsAsBandsAndTheIconThroughItsMask) {
  // The box is still hidden here; DrawnBy has it paint into a bitmap, so it need not be on the
  // screen.
  const Drawn drawn = DrawnBy(about->Handle());
  const TColor face = GetSysColor(COLOR_BTNFACE) & 0xFFFFFF;
  // The picture as it is, at its own size from the top-left corner.
  HBITMAP picture = win32::LoadAboutPicture();
  ASSERT_NE(picture, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, picture);
  auto pictureAt = [&](int x, int y) { return static_cast<TColor>(GetPixel(dc, x, y) & 0xFFFFFF); };
  // The points keep clear of the icon and the labels. Column 249 is the last of the picture, and
  // row 175 the last above Edit1, which starts at 176.
  for (POINT p : {POINT{5, 100}, POINT{249, 175}, POINT{120, 150}, POINT{10, 2}})
    EXPECT_EQ(drawn.At(p.x, p.y), pictureAt(p.x, p.y)) << p.x << "," << p.y;
  // The strip right of the 250-pixel picture shows the window colour.
  EXPECT_EQ(drawn.At(255, 100), face);
  // An opaque label fills its rectangle: a band of the face colour beside its text.
  EXPECT_EQ(drawn.At(about->Label3.BoundsRect.left, about->Label3.BoundsRect.bottom - 1), face);

  // The icon: opaque cells in their colours, transparent ones showing the picture.
  HICON icon = win32::LoadProgramIcon(32);
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  // GetIconInfo creates both bitmaps for the caller, so they are deleted below in addition to
  // destroying the icon.
  ASSERT_TRUE(GetIconInfo(icon, &info));
  HDC maskDc = CreateCompatibleDC(nullptr);
  const HGDIOBJ oldMask = SelectObject(maskDc, info.hbmMask);
  HDC colorDc = CreateCompatibleDC(nullptr);
  const HGDIOBJ oldColor = SelectObject(colorDc, info.hbmColor);
  int transparent = 0, opaque = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // A white mask pixel means transparent. The picture is drawn from the box's corner, so cell
      // (0, 0) of the icon, at (32, 16) in the box, must then show picture pixel (32, 16).
      const bool clear = (GetPixel(maskDc, x, y) & 0xFFFFFF) != 0;
      const TColor expected = clear ? pictureAt(32 + x, 16 + y)
                                    : static_cast<TColor>(GetPixel(colorDc, x, y) & 0xFFFFFF);
      // Label1 starts at 96: the icon's square is left of every label.
      ASSERT_EQ(drawn.At(32 + x, 16 + y), expected) << x << "," << y;
      ++(clear ? transparent : opaque);
    }
  // With no cell of one kind, the loop above would have passed without trying that branch.
  EXPECT_GT(transparent, 0);
  EXPECT_GT(opaque, 0);
  // Each device context gets its old bitmap back first, since a bitmap cannot be deleted while it
  // is selected into one.
  SelectObject(colorDc, oldColor);
  SelectObject(maskDc, oldMask);
  DeleteDC(colorDc);
  DeleteDC(maskDc);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(picture);

  // Edit1 is silver: a read-only edit asks the box for its colours as a static does.
  HDC probe = CreateCompatibleDC(nullptr);
  // The answer is the background brush, which must not be null; the text background colour comes
  // back as a setting of the device context passed in.
  EXPECT_NE(SendMessageW(about->Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(probe),
                         reinterpret_cast<LPARAM>(about->Edit1)),
            0);
  EXPECT_EQ(GetBkColor(probe), RGB(0xC0, 0xC0, 0xC0));
  DeleteDC(probe);
}

TEST_F(AboutBoxTest, IsModalWithTheFocusOnButton1) {
  // The starting values are the opposite of what is expected, so the test also fails if the step
  // never runs.
  bool mainEnabled = true, visible = false;
  HWND focus = nullptr;
  later.Post([&] {
    mainEnabled = IsWindowEnabled(form->Handle()) != FALSE;
    visible = IsWindowVisible(about->Handle()) != FALSE;
    focus = GetFocus();
  });
  // The step posted by ShowWithSteps closes the box through Button1Click, and that too yields
  // mrCancel.
  EXPECT_EQ(ShowWithSteps(), AboutBox::mrCancel);
  EXPECT_TRUE(visible);
  EXPECT_FALSE(mainEnabled);
  EXPECT_EQ(focus, about->Button1);
  // Closed: hidden, not destroyed, and the main window takes input again.
  EXPECT_TRUE(IsWindow(about->Handle()));
  EXPECT_FALSE(IsWindowVisible(about->Handle()));
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
}

TEST_F(AboutBoxTest, EnterClosesTheBoxFromEitherControlAndEscDoesNot) {
  struct Case {
    const char* what;
    bool onEdit;
    WPARAM key;
    bool closes;
  };
  const Case cases[] = {
      {"Enter on Button1", false, VK_RETURN, true},
      {"Enter on Edit1", true, VK_RETURN, true},
      {"Esc on Button1", false, VK_ESCAPE, false},
      {"Esc on Edit1", true, VK_ESCAPE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One box serves all four cases, so the flag from the case before has to be cleared.
    stillOpenAtEnd = false;
    later.Post([&] {
      const HWND target = c.onEdit ? about->Edit1 : about->Button1;
      if (c.onEdit) SetFocus(about->Edit1);
      PostKey(target, c.key);
    });
    ShowWithSteps();
    // After Esc the box is still up, so the last step sets the flag and closes it; after Enter
    // that step finds nothing to close.
    EXPECT_EQ(stillOpenAtEnd, !c.closes);
    EXPECT_FALSE(IsWindowVisible(about->Handle()));
  }
}

TEST_F(AboutBoxTest, TabMovesBetweenTheTwoControlsAndEachShowingStartsOnButton1) {
  std::vector<HWND> focus;
  later.Post([&] { PostKey(about->Button1, VK_TAB); });
  // A posted Tab takes effect only after its step has returned, so each step reads the focus that
  // the previous one's key produced.
  later.Post([&] {
    focus.push_back(GetFocus());
    PostKey(about->Edit1, VK_TAB);
  });
  later.Post([&] {
    focus.push_back(GetFocus());
    // Leaves the focus on Edit1, so the second showing has to move it back to Button1 itself.
    SetFocus(about->Edit1);
  });
  ShowWithSteps();
  ASSERT_EQ(focus.size(), 2u);
  EXPECT_EQ(focus[0], about->Edit1);
  EXPECT_EQ(focus[1], about->Button1);
  HWND first = nullptr;
  later.Post([&] { first = GetFocus(); });
  ShowWithSteps();
  EXPECT_EQ(first, about->Button1);
}

TEST_F(AboutBoxTest, TheCloseBoxBehavesLikeOkAndTheSameBoxComesBack) {
  later.Post([&] { PostMessageW(about->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); });
  EXPECT_EQ(ShowWithSteps(), AboutBox::mrCancel);
  EXPECT_FALSE(stillOpenAtEnd);
  const HWND handle = about->Handle();
  later.Post([&] { SendMessageW(about->Button1, BM_CLICK, 0, 0); });
  EXPECT_EQ(ShowWithSteps(), AboutBox::mrCancel);
  EXPECT_FALSE(stillOpenAtEnd);
  // The same handle after two closings shows that the window was hidden and reused, not created
  // anew.
  EXPECT_EQ(about->Handle(), handle);
}

TEST_F(AboutBoxTest, TypingIntoEdit1ChangesNothing) {
  later.Post([&] {
    SetFocus(about->Edit1);
    PostMessageW(about->Edit1, WM_CHAR, 'x', 1);
    PostKey(about->Edit1, VK_BACK);
  });
  ShowWithSteps();
  wchar_t text[128] = {};
  GetWindowTextW(about->Edit1, text, 128);
  EXPECT_EQ(Utf8FromWide(text), msg::kAboutEditLine);
}

TEST_F(AboutBoxTest, FirstShowingIsCentredAndLaterOnesWhereTheBoxWasLeft) {
  RECT first{};
  later.Post([&] {
    // Read inside the loop and before the move, as this is the only moment the box stands where
    // the showing placed it.
    first = ScreenRect(about->Handle());
    // The user drags it away.
    SetWindowPos(about->Handle(), nullptr, 17, 23, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  });
  ShowWithSteps();
  // Centred by its outer size, frame included.
  const ui::TForm2::Point centred =
      ui::TForm2::CentredOnScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                  first.right - first.left, first.bottom - first.top);
  EXPECT_EQ(first.left, centred.X);
  EXPECT_EQ(first.top, centred.Y);
  // The first showing has used up the centring; with poDesigned the next one leaves the box at
  // (17, 23).
  EXPECT_EQ(about->Form2.Position, ui::TForm2::poDesigned);
  RECT second{};
  later.Post([&] { second = ScreenRect(about->Handle()); });
  ShowWithSteps();
  EXPECT_EQ(second.left, 17);
  EXPECT_EQ(second.top, 23);
}

TEST_F(AboutBoxTest, QuitWhileShownEndsTheShowingAsIfClosed) {
  // Nothing else queued: the quit is the only way this showing can end.
  later.Post([] { PostQuitMessage(3); });
  EXPECT_EQ(about->ShowModal(), AboutBox::mrCancel);
  later.Clear();
  EXPECT_FALSE(IsWindowVisible(about->Handle()));
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
  // The quit goes on to the main loop.
  MSG message;
  // The exit code 3 has to survive both the modal loop and Clear, which may each take the quit and
  // post it again. Removing it here keeps it from ending a loop in a later test.
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 3u);
}

TEST_F(AboutBoxTest, ShowingAVisibleBoxModallyIsRefused) {
  std::string refusal;
  later.Post([&] {
    // Caught within the step, because an exception must not unwind through the window procedure
    // and the system code that called it.
    try {
      about->ShowModal();
    } catch (const GlyphError& e) {
      refusal = e.what();
    }
  });
  ShowWithSteps();
  EXPECT_EQ(refusal, "Cannot make a visible window modal");
}

}  // namespace
}  // namespace gw::test
