/*
 * Paints a framed panel and turns a left press and release into one clicked signal. Painting works
 * inwards: the face colour first, then the outer bevel at the edge, then the inner bevel past the
 * border. ClientRect adds up the same widths, so a change to the frame has to be made in both.
 */
#include "ui/qt/bevel_panel.h"

#include <QMouseEvent>
#include <QPainter>

namespace gw::qt {

namespace {

void DrawBevel(QPainter& p, QRect r, BevelPanel::Bevel bevel, int width, const QPalette& pal) {
  if (bevel == BevelPanel::Bevel::None) return;
  const QColor light = pal.color(QPalette::Light), dark = pal.color(QPalette::Dark);
  const QColor& topLeft = bevel == BevelPanel::Bevel::Raised ? light : dark;
  const QColor& bottomRight = bevel == BevelPanel::Bevel::Raised ? dark : light;
  for (int i = 0; i < width; ++i) {
    // Each pass draws a one-pixel ring further in; the bottom and right edges come last and so own
    // the corners they share.
    const QRect e = r.adjusted(i, i, -i, -i);
    p.fillRect(e.left(), e.top(), e.width(), 1, topLeft);
    p.fillRect(e.left(), e.top(), 1, e.height(), topLeft);
    p.fillRect(e.left(), e.bottom(), e.width(), 1, bottomRight);
    p.fillRect(e.right(), e.top(), 1, e.height(), bottomRight);
  }
}

}  // namespace

BevelPanel::BevelPanel(QWidget* parent, Bevel outer, Bevel inner, int bevelWidth, int borderWidth)
    : QWidget(parent),
      outer_(outer),
      inner_(inner),
      bevelWidth_(bevelWidth),
      borderWidth_(borderWidth) {
  // Qt does not erase the background under this attribute, so paintEvent must fill the whole
  // rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor BevelPanel::Color() const {
  return color_.isValid() ? color_ : palette().color(QPalette::Window);
}

void BevelPanel::SetColor(const QColor& color) {
  color_ = color;
  update();
}

QRect BevelPanel::ClientRect() const {
  // With both bevels 1 wide and a border of 2, the inset is 2 + 1 + 1 = 4 on each side.
  int inset = borderWidth_;
  if (outer_ != Bevel::None) inset += bevelWidth_;
  if (inner_ != Bevel::None) inset += bevelWidth_;
  return rect().adjusted(inset, inset, -inset, -inset);
}

void BevelPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Color());
  DrawBevel(p, rect(), outer_, bevelWidth_, palette());
  const int innerInset = (outer_ != Bevel::None ? bevelWidth_ : 0) + borderWidth_;
  DrawBevel(p, rect().adjusted(innerInset, innerInset, -innerInset, -innerInset), inner_,
            bevelWidth_, palette());
}

void BevelPanel::mousePressEvent(QMouseEvent* event) {
  // Pressing another button while the left one is held clears the flag, so that gesture gives no
  // click.
  pressed_ = event->button() == Qt::LeftButton;
}

void BevelPanel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (click) emit clicked();
}

}  // namespace gw::qt
