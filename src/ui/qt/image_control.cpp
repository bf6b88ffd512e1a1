#include "ui/qt/image_control.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QMouseEvent>
#include <QPainter>

#include "ui/qt/qt_picture.h"

namespace gw::qt {

namespace {

int ToViewPixel(qreal v) {
  const qreal f = std::floor(v);
  constexpr qreal lo = std::numeric_limits<int>::min();
  constexpr qreal hi = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(f, lo, hi));
}

}  // namespace

ImageControl::ImageControl(QWidget* parent, Sizing sizing) : QWidget(parent), sizing_(sizing) {
  // While a stroke is stuck without its release, moves with no button held still paint,
  // so the view has to hear them.
  if (sizing_ == Sizing::Stretch) setMouseTracking(true);
}

void ImageControl::SetPicture(const Picture* picture) {
  picture_ = picture;
  PictureChanged();
}

void ImageControl::PictureChanged() {
  shownStale_ = true;
  update();
}

void ImageControl::PixelChanged(int x, int y) {
  // A stroke changes one pixel per move; converting the whole picture for it would cost
  // the same on every move as a rebuild.
  if (!shownStale_ && picture_ && picture_->IsBitmap() && shown_.valid(x, y))
    // An alpha bitmap's raw pixel is already the QRgb that Format_ARGB32 holds.
    shown_.setPixel(
        x, y, picture_->HasAlpha() ? picture_->RawPixel(x, y) : ToQRgb(picture_->Pixel(x, y)));
  else
    shownStale_ = true;
  update();
}

void ImageControl::paintEvent(QPaintEvent*) {
  if (shownStale_) {
    shown_ = picture_ ? ToQImage(*picture_) : QImage();
    shownStale_ = false;
  }
  if (shown_.isNull()) return;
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
  emit pressed(ToViewPixel(event->position().x()), ToViewPixel(event->position().y()));
}

void ImageControl::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click is a press like any other.
  mousePressEvent(event);
}

void ImageControl::mouseMoveEvent(QMouseEvent* event) {
  if (!Reaches(event)) return;
  emit moved(ToViewPixel(event->position().x()), ToViewPixel(event->position().y()));
}

void ImageControl::mouseReleaseEvent(QMouseEvent* event) {
  if (!Reaches(event)) return;
  const bool click = clickPressed_ && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
  if (event->button() == Qt::LeftButton) clickPressed_ = false;
  if (event->buttons() == Qt::NoButton) captured_ = false;
  emit released(ToViewPixel(event->position().x()), ToViewPixel(event->position().y()));
  if (click) emit clicked();
}

void ImageControl::ReleaseCapture() {
  captured_ = false;
  clickPressed_ = false;
}

}  // namespace gw::qt
