#pragma once

#include <QColor>
#include <QImage>
#include <QRgb>

#include "platform/picture.h"
#include "platform/tcolor.h"

namespace gw::qt {

// The picture as a view shows it, in ARGB32: a bitmap opaque, an icon through its mask.
// An empty picture, or one without pixels, gives a null image.
QImage ToQImage(const Picture& picture);

// A colour of the picture component, opaque, in Qt's forms.
constexpr QRgb ToQRgb(TColor color) {
  return qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
}
inline QColor ToQColor(TColor color) {
  return QColor::fromRgb(ToQRgb(color));
}
// Qt's colour as the picture component stores it; alpha is dropped.
TColor ToTColor(const QColor& color);

}  // namespace gw::qt
