#pragma once

// The main window's layout where the core depends on it: the preview is centred in the
// swatch and cells are found from the view's size. The window builds its controls from
// these, and the headless window starts from them.
namespace gw::layout {

// The preview's place in the swatch before the first picture is loaded into it.
inline constexpr int kPreviewStartLeft = 8, kPreviewStartTop = 16;
inline constexpr int kPreviewStartSize = 45;
// The swatch around the preview, square.
inline constexpr int kSwatchSize = 65;
// The enlarged view, square.
inline constexpr int kViewSize = 266;

}  // namespace gw::layout
