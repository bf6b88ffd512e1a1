#pragma once

// What the core needs of the main window's layout: the preview is centred in the swatch
// and cells are found from the view's size. The rest of the window's pixels are the form
// layer's (ui/form_layout.h).
namespace gw::layout {

// The preview's place in the swatch before the first picture is loaded into it.
inline constexpr int kPreviewStartLeft = 8, kPreviewStartTop = 16;
inline constexpr int kPreviewStartSize = 45;
// The swatch around the preview, square.
inline constexpr int kSwatchSize = 65;
// The enlarged view, square.
inline constexpr int kViewSize = 266;

}  // namespace gw::layout

namespace gw {

// The window's grid of cells: larger than the largest picture it accepts (48 x 48), so the
// cell (50, 50) that choosing the paint mode remembers names no cell of any.
inline constexpr int kMaskSize = 51;

}  // namespace gw
