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

}  // namespace gw::ui::layout
