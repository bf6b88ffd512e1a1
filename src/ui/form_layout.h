#pragma once

#include "core/window_layout.h"

// The main window's layout, in pixels of its client area (below the menu bar) at 96 dots
// per inch. Both toolkits build their controls from these.
namespace gw::ui::layout {

inline constexpr int kFormLeft = 200, kFormTop = 109;
inline constexpr int kClientWidth = 359, kClientHeight = 302;
inline constexpr int kStatusBarHeight = 22;
// The layout was drawn for a font this many pixels high.
inline constexpr int kFontPixelHeight = 11;

// Panel1, the enlarged view's frame: raised outer and lowered inner bevel with a border
// between them.
inline constexpr int kPanel1Size = 280;
inline constexpr int kPanel1Bevel = 1, kPanel1Border = 5;
inline constexpr int kViewSize = gw::layout::kViewSize;
// The view fills Panel1 inside its two bevels and its border.
inline constexpr int kViewInset = 2 * kPanel1Bevel + kPanel1Border;
static_assert(kPanel1Size - 2 * kViewInset == kViewSize);

// Panel2, the swatch: a lowered outer bevel only.
inline constexpr int kPanel2Left = 288;
inline constexpr int kPanel2Bevel = 1;
inline constexpr int kSwatchSize = gw::layout::kSwatchSize;

// The layout at other pixel densities (the Windows window follows its monitor's): each
// length scaled from 96 dots per inch, rounded to the nearest pixel.
constexpr int Scaled(int pixels, int dpi) {
  return (pixels * dpi + 48) / 96;
}
// Panel1 at dpi: its bevels, its border, and the side of the face inside them, where the
// view goes (the layout's 266 at 96).
constexpr int Panel1BevelAt(int dpi) {
  return Scaled(kPanel1Bevel, dpi);
}
constexpr int Panel1BorderAt(int dpi) {
  return Scaled(kPanel1Border, dpi);
}
constexpr int Panel1FaceAt(int dpi) {
  return Scaled(kPanel1Size, dpi) - 2 * (2 * Panel1BevelAt(dpi) + Panel1BorderAt(dpi));
}
static_assert(Panel1FaceAt(96) == kViewSize);
// The enlarged view's side for a picture cells wide, at dpi: the face of Panel1, which at
// 96 is the layout's 266 and the view as drawn. At any other density the view shows each
// cell as a whole number of screen pixels, as many as fit the face (at least one), so that
// no cell is drawn wider than another; it sits in the middle of the face. Without a
// picture (cells 0), the face.
constexpr int ViewSideAt(int dpi, int cells) {
  const int face = Panel1FaceAt(dpi);
  if (dpi == 96 || cells <= 0) return face;
  const int perCell = face / cells;
  return (perCell > 0 ? perCell : 1) * cells;
}

}  // namespace gw::ui::layout
