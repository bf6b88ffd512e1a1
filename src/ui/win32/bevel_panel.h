#pragma once

#include <functional>

#include "platform/tcolor.h"
#include "ui/win32/window.h"

namespace gw::win32 {

// A panel: a face in its colour framed by an outer and an inner bevel, with a border of
// the face colour between them. It reports clicks: a left press and release on it.
class BevelPanel : public Window {
 public:
  enum class Bevel { None, Raised, Lowered };
  struct Style {
    Bevel outer = Bevel::Raised;
    Bevel inner = Bevel::None;
    int bevelWidth = 1;
    int borderWidth = 0;
  };

  void Create(HWND parent, const RECT& bounds, Style style);

  // New bevel and border widths (another pixel density); the panel repaints.
  void SetStyle(Style style);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  // The face inside both bevels and the border, in the panel's own coordinates.
  RECT ClientRect() const;
  // Paints the panel (not its children) into dc, as WM_PAINT does.
  void Paint(HDC dc) const override;

  std::function<void()> OnClick;

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  Style style_;
  TColor color_ = 0;
  bool colorSet_ = false;
  bool pressed_ = false;
};

}  // namespace gw::win32
