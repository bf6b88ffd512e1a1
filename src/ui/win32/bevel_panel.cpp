#include "ui/win32/bevel_panel.h"

#include <windowsx.h>

#include "ui/win32/picture_dib.h"

namespace gw::win32 {

namespace {

constexpr wchar_t kClassName[] = L"GlyphwrightPanel";

void FillSolid(HDC dc, const RECT& r, COLORREF color) {
  SetDCBrushColor(dc, color);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// One bevel ring of the given width: light at the top and left, shadow at the bottom and
// right for a raised one, the other way round for a lowered one. Shrinks r by its width.
void DrawBevel(HDC dc, RECT& r, BevelPanel::Bevel bevel, int width) {
  if (bevel == BevelPanel::Bevel::None) return;
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF topLeft = bevel == BevelPanel::Bevel::Raised ? light : shadow;
  const COLORREF bottomRight = bevel == BevelPanel::Bevel::Raised ? shadow : light;
  for (int i = 0; i < width; ++i) {
    FillSolid(dc, {r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    FillSolid(dc, {r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    FillSolid(dc, {r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    FillSolid(dc, {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    InflateRect(&r, -1, -1);
  }
}

int BevelWidth(BevelPanel::Bevel bevel, int width) {
  return bevel == BevelPanel::Bevel::None ? 0 : width;
}

}  // namespace

void BevelPanel::Create(HWND parent, const RECT& bounds, Style style) {
  style_ = style;
  RegisterClassOnce(kClassName, LoadCursorW(nullptr, IDC_ARROW), nullptr);
  Window::Create(kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0,
                 bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                 parent, nullptr);
}

void BevelPanel::SetStyle(Style style) {
  style_ = style;
  if (Handle()) InvalidateRect(Handle(), nullptr, TRUE);
}

void BevelPanel::SetColor(TColor color) {
  color_ = color;
  colorSet_ = true;
  if (Handle()) InvalidateRect(Handle(), nullptr, TRUE);
}

RECT BevelPanel::ClientRect() const {
  RECT r{};
  GetClientRect(Handle(), &r);
  const int inset = BevelWidth(style_.outer, style_.bevelWidth) + style_.borderWidth +
                    BevelWidth(style_.inner, style_.bevelWidth);
  InflateRect(&r, -inset, -inset);
  return r;
}

void BevelPanel::Paint(HDC dc) const {
  RECT r{};
  GetClientRect(Handle(), &r);
  // Until it is given one, a panel has the colour of the window's face.
  FillSolid(dc, r, colorSet_ ? ToColorRef(color_) : GetSysColor(COLOR_BTNFACE));
  DrawBevel(dc, r, style_.outer, style_.bevelWidth);
  InflateRect(&r, -style_.borderWidth, -style_.borderWidth);
  DrawBevel(dc, r, style_.inner, style_.bevelWidth);
}

LRESULT BevelPanel::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (const auto painted = PaintMessage(message, wParam)) return *painted;
  switch (message) {
    case WM_LBUTTONDOWN:
      // Held until the release, so a release elsewhere is seen and is no click.
      pressed_ = true;
      SetCapture(Handle());
      return 0;
    case WM_LBUTTONUP: {
      const bool wasPressed = pressed_;
      pressed_ = false;
      if (GetCapture() == Handle()) ReleaseCapture();
      RECT r{};
      GetClientRect(Handle(), &r);
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (wasPressed && PtInRect(&r, at) && OnClick) OnClick();
      return 0;
    }
    case WM_CAPTURECHANGED:
      pressed_ = false;
      return 0;
    default:
      return Default(message, wParam, lParam);
  }
}

}  // namespace gw::win32
