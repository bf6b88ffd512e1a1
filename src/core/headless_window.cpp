#include "core/headless_window.h"

namespace gw {

void HeadlessWindow::SetImage1Picture(Picture picture) {
  // AutoSize: the preview takes its picture's size, except that an empty picture has none.
  if (!picture.IsEmpty()) {
    image1Width = picture.Width();
    image1Height = picture.Height();
  }
  image1 = std::move(picture);
}

}  // namespace gw
