#pragma once

#include "platform/windows_api.h"

#include <string>

#include <vector>
#include "ui/about_form.h"

namespace gw::win32 {

// The About box on the system's windows, built from the form's design. It is created
// once, hidden, right after the main window and shown modally by "&About"; between
// showings it is hidden, never destroyed.
class AboutBox {
 public:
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
  explicit AboutBox(HWND owner);
  ~AboutBox();
  AboutBox(const AboutBox&) = delete;
  AboutBox& operator=(const AboutBox&) = delete;

  HWND Handle() const { return hwnd_; }

  // Shows the box modally and returns when it is closed; "&About" calls this and ignores
  // the result. Raises "Cannot make a visible window modal" if the box is already up.
  int ShowModal();
  void Button1Click();

  // Paints the picture, the labels and the icon into dc, as WM_PAINT does.
  void Paint(HDC dc) const;

  // The design, with the placement rule's state.
  ui::TForm2 Form2;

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
  TLabel MakeLabel(const ui::TForm2::LabelDesign& design) const;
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
