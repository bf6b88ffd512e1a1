#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace gw::win32 {

// Where a window of the given outer size sits centred on a screen of the given size:
// each halved difference truncated, and never left of or above the screen, so that a
// screen smaller than the window still shows its caption bar.
POINT CentredOnScreen(SIZE screen, SIZE outer);

// The About box. It is created once, hidden, right after the main window and shown
// modally by "&About"; between showings it is hidden, never destroyed.
class TForm2 {
 public:
  // The client area, in pixels.
  static constexpr int kClientWidth = 266, kClientHeight = 230;
  // What ShowModal gives back: closing the box, by any way, cancels it.
  static constexpr int mrCancel = IDCANCEL;

  // A graphic component: painted by the box itself, each over the ones before it.
  struct TLabel {
    RECT BoundsRect;
    std::wstring Caption;
    HFONT Font;
    COLORREF Color;
  };
  struct TImage {
    RECT BoundsRect;
  };

  // Creates the box hidden, owned by owner (the main window).
  explicit TForm2(HWND owner);
  ~TForm2();
  TForm2(const TForm2&) = delete;
  TForm2& operator=(const TForm2&) = delete;

  HWND Handle() const { return hwnd_; }

  // Shows the box modally and returns when it is closed; "&About" calls this and ignores
  // the result. Raises "Cannot make a visible window modal" if the box is already up.
  int ShowModal();
  void Button1Click();

  // Paints the picture, the labels and the icon into dc, as WM_PAINT does.
  void Paint(HDC dc) const;

  // Screen centre until the first showing, then wherever the box was last.
  enum TPosition { poScreenCenter, poDesigned };
  TPosition Position = poScreenCenter;

  // The components, in the form's order.
  TLabel Label1{}, Label2{}, Label3{}, Label4{};
  TImage Image1{};
  HWND Button1 = nullptr;
  TImage Image2{};
  HWND Edit1 = nullptr;

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateComponents();
  TLabel MakeLabel(const char* text, int left, int top, int height, HFONT font,
                   COLORREF color) const;
  void FitFrameToClient();

  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr, titleFont_ = nullptr;
  HBITMAP picture_ = nullptr;
  HICON icon_ = nullptr;
  HBRUSH editBrush_ = nullptr;
  int modalResult_ = 0;
  bool modal_ = false;
};

}  // namespace gw::win32
