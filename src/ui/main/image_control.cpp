#include "ui/main/image_control.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <QMouseEvent>
#include <QPainter>

namespace gw::ui {

namespace {

std::int32_t ToViewPixel(qreal v) {
  const qreal f = std::floor(v);
  constexpr qreal lo = std::numeric_limits<std::int32_t>::min();
  constexpr qreal hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(f, lo, hi));
}

}  // namespace

ImageControl::ImageControl(QWidget* parent, Sizing sizing) : QWidget(parent), sizing_(sizing) {
  // While a stroke is stuck without its release, moves with no button held still paint,
  // so the view has to hear them.
  if (sizing_ == Sizing::Stretch) setMouseTracking(true);
}

void ImageControl::SetPicture(Picture picture) {
  picture_ = std::move(picture);
  if (sizing_ == Sizing::AutoSize && !picture_.IsEmpty())
    resize(picture_.Width(), picture_.Height());
  PictureChanged();
}

void ImageControl::PictureChanged() {
  shownStale_ = true;
  update();
}

void ImageControl::paintEvent(QPaintEvent*) {
  if (picture_.IsEmpty() || picture_.Width() <= 0 || picture_.Height() <= 0) return;
  if (shownStale_) {
    const std::vector<std::uint32_t> argb = picture_.RenderArgb();
    shown_ = QImage(picture_.Width(), picture_.Height(), QImage::Format_ARGB32);
    const auto rowBytes = static_cast<std::size_t>(picture_.Width()) * sizeof(std::uint32_t);
    for (int y = 0; y < picture_.Height(); ++y)
      std::memcpy(shown_.scanLine(y), argb.data() + static_cast<std::size_t>(y) * picture_.Width(),
                  rowBytes);
    shownStale_ = false;
  }
  QPainter p(this);
  // Without SmoothPixmapTransform the enlargement repeats pixels: every cell stays a sharp
  // block.
  if (sizing_ == Sizing::Stretch)
    p.drawImage(rect(), shown_);
  else
    p.drawImage(0, 0, shown_);
}

bool ImageControl::Reaches(const QMouseEvent* event) const {
  // Qt keeps delivering to the pressed control after the capture was given up; without the
  // capture only events over the control count.
  return captured_ || rect().contains(event->position().toPoint());
}

void ImageControl::mousePressEvent(QMouseEvent* event) {
  captured_ = true;
  if (event->button() == Qt::LeftButton) clickPressed_ = true;
  if (OnMouseDown)
    OnMouseDown(event->button(), ToViewPixel(event->position().x()),
                ToViewPixel(event->position().y()));
}

void ImageControl::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click is a press like any other.
  mousePressEvent(event);
}

void ImageControl::mouseMoveEvent(QMouseEvent* event) {
  if (!Reaches(event)) return;
  if (OnMouseMove)
    OnMouseMove(ToViewPixel(event->position().x()), ToViewPixel(event->position().y()));
}

void ImageControl::mouseReleaseEvent(QMouseEvent* event) {
  if (!Reaches(event)) return;
  const bool click = clickPressed_ && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
  if (event->button() == Qt::LeftButton) clickPressed_ = false;
  if (event->buttons() == Qt::NoButton) captured_ = false;
  if (OnMouseUp)
    OnMouseUp(event->button(), ToViewPixel(event->position().x()),
              ToViewPixel(event->position().y()));
  if (click && OnClick) OnClick();
}

void ImageControl::ReleaseCapture() {
  captured_ = false;
  clickPressed_ = false;
}

}  // namespace gw::ui
