#include "ui/qt/qt_picture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gw::qt {

QImage ToQImage(const Picture& picture) {
  if (picture.IsEmpty() || picture.Width() <= 0 || picture.Height() <= 0) return {};
  const std::vector<std::uint32_t> argb = picture.RenderArgb();
  QImage image(picture.Width(), picture.Height(), QImage::Format_ARGB32);
  if (image.isNull()) return image;  // Qt refused the size
  // A row at a time: the About box's picture is made at every start-up, and a call per
  // pixel cost more than the rest of the box. RenderArgb's 0xAARRGGBB words are
  // Format_ARGB32's pixels as they lie in memory.
  const auto width = static_cast<std::size_t>(picture.Width());
  for (int y = 0; y < picture.Height(); ++y)
    std::copy_n(argb.data() + static_cast<std::size_t>(y) * width, width,
                reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
  return image;
}

TColor ToTColor(const QColor& color) {
  const QColor rgb = color.toRgb();
  return RGB(static_cast<std::uint8_t>(rgb.red()), static_cast<std::uint8_t>(rgb.green()),
             static_cast<std::uint8_t>(rgb.blue()));
}

}  // namespace gw::qt
