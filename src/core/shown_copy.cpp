/*
 * Builds a 24-bit picture from a bitmap in two passes: first each pixel's colour, taken directly
 * or through the colour table, then back over the marked cells.
 */
#include "core/shown_copy.h"

#include <cstddef>
#include <vector>

namespace gw {

Picture ShownCopy(const Picture& workingCopy, const Mask& marks, TColor back) {
  if (!workingCopy.IsBitmap()) return {};
  const int w = workingCopy.Width(), h = workingCopy.Height();
  Picture shown = Picture::Bitmap(w, h, 24);
  const std::vector<TColor>& table = workingCopy.ColorTable();
  for (int y = 0; y < h; ++y) {
    if (table.empty()) {
      for (int x = 0; x < w; ++x) shown.SetRawPixel(x, y, workingCopy.RawPixel(x, y));
      continue;
    }
    // A palette bitmap carries its full table, so every index names an entry.
    const std::uint8_t* row = workingCopy.IndexRow(y);
    for (int x = 0; x < w; ++x) shown.SetRawPixel(x, y, table[row[x]]);
  }
  // Must follow the copy, which would overwrite back; marks outside the picture are not visited.
  marks.ForEachMarked(w, h, [&](int x, int y) { shown.SetRawPixel(x, y, back); });
  return shown;
}

}  // namespace gw
