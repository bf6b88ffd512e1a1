#include "ui/win32/image_control.h"

#include <windowsx.h>

namespace gw::win32 {

namespace {

constexpr wchar_t kClassName[] = L"GlyphwrightImage";

}  // namespace

void ImageControl::Create(HWND parent, const RECT& bounds, Sizing sizing) {
  sizing_ = sizing;
  // No class cursor: WM_SETCURSOR sets the control's own. No CS_DBLCLKS: the second press
  // of a double click arrives as another press.
  RegisterClassOnce(kClassName, nullptr, nullptr);
  Window::Create(kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, bounds.left,
                 bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                 nullptr);
}

void ImageControl::SetPicture(const Picture& picture) {
  dib_.Assign(picture, backColorSet_ ? backColor_ : GetSysColor(COLOR_BTNFACE));
  InvalidateRect(Handle(), nullptr, FALSE);
}

void ImageControl::SetBackColor(TColor color, const Picture& picture) {
  backColor_ = color;
  backColorSet_ = true;
  // Only a picture with transparent parts shows the background through itself.
  if (!picture.IsBitmap()) dib_.Assign(picture, color);
  InvalidateRect(Handle(), nullptr, FALSE);
}

RECT ImageControl::PictureRect() const {
  RECT r{};
  GetClientRect(Handle(), &r);
  if (sizing_ == Sizing::AutoSize) r = {0, 0, dib_.Width(), dib_.Height()};
  return r;
}

void ImageControl::PictureCellChanged(const Picture& picture, int x, int y) {
  dib_.UpdateCell(picture, x, y);
  if (dib_.IsEmpty()) return;
  // The cell's block on screen, one pixel wider on each side: the stretch may round either
  // way at its edges.
  const RECT p = PictureRect();
  const int w = p.right - p.left, h = p.bottom - p.top;
  RECT cell{p.left + x * w / dib_.Width() - 1, p.top + y * h / dib_.Height() - 1,
            p.left + (x + 1) * w / dib_.Width() + 1, p.top + (y + 1) * h / dib_.Height() + 1};
  InvalidateRect(Handle(), &cell, FALSE);
}

void ImageControl::Paint(HDC dc) const {
  RECT client{};
  GetClientRect(Handle(), &client);
  const RECT p = PictureRect();
  // The background only where the picture leaves room, so a redraw does not flicker.
  const int saved = SaveDC(dc);
  if (!dib_.IsEmpty()) ExcludeClipRect(dc, p.left, p.top, p.right, p.bottom);
  SetDCBrushColor(dc, backColorSet_ ? ToColorRef(backColor_) : GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  RestoreDC(dc, saved);
  dib_.Draw(dc, p);
}

LRESULT ImageControl::Press(Button button, LPARAM lParam) {
  if (button == Button::Left) {
    SetCapture(Handle());
    holding_ = true;
    clickPending_ = true;
  }
  if (OnMouseDown) OnMouseDown(button, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  return 0;
}

LRESULT ImageControl::Release(Button button, LPARAM lParam) {
  const std::int32_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  bool click = false;
  if (button == Button::Left) {
    click = clickPending_;
    clickPending_ = false;
    // The hold ends before the handler runs, as the release is the end of the press.
    holding_ = false;
    if (GetCapture() == Handle()) ReleaseCapture();
    RECT r{};
    GetClientRect(Handle(), &r);
    click = click && PtInRect(&r, POINT{x, y});
  }
  if (OnMouseUp) OnMouseUp(button, x, y);
  if (click && OnClick) OnClick();
  return 0;
}

LRESULT ImageControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (const auto painted = PaintMessage(message, wParam)) return *painted;
  switch (message) {
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        ::SetCursor(LoadCursorW(nullptr, cursor_ == TCursor::crCross ? IDC_CROSS : IDC_ARROW));
        return TRUE;
      }
      return Default(message, wParam, lParam);
    case WM_LBUTTONDOWN:
      return Press(Button::Left, lParam);
    case WM_RBUTTONDOWN:
      return Press(Button::Right, lParam);
    case WM_MBUTTONDOWN:
      return Press(Button::Middle, lParam);
    case WM_LBUTTONUP:
      return Release(Button::Left, lParam);
    case WM_RBUTTONUP:
      return Release(Button::Right, lParam);
    case WM_MBUTTONUP:
      return Release(Button::Middle, lParam);
    case WM_MOUSEMOVE:
      if (OnMouseMove) OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_CAPTURECHANGED:
      clickPending_ = false;
      if (holding_) {
        holding_ = false;
        if (OnCaptureLost) OnCaptureLost();
      }
      return 0;
    default:
      return Default(message, wParam, lParam);
  }
}

}  // namespace gw::win32
