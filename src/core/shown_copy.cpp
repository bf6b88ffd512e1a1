#include "core/shown_copy.h"

namespace gw {

Picture ShownCopy(const Picture& workingCopy, const Mask& marks, TColor back) {
  if (!workingCopy.IsBitmap()) return {};
  const int w = workingCopy.Width(), h = workingCopy.Height();
  Picture shown = Picture::Bitmap(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) shown.SetRawPixel(x, y, workingCopy.Pixel(x, y));
  marks.ForEachMarked(w, h, [&](int x, int y) { shown.SetRawPixel(x, y, back); });
  return shown;
}

}  // namespace gw
