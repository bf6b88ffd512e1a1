#pragma once

#include <QColor>
#include <QWidget>

namespace gw::qt {

// A panel: a flat face in its own colour, framed by an outer and an inner bevel with a
// border between them. Children are placed relative to its top-left corner, under the
// bevels as on the panels this layout was drawn for.
class BevelPanel : public QWidget {
  Q_OBJECT

 public:
  enum class Bevel { None, Lowered, Raised };

  BevelPanel(QWidget* parent, Bevel outer, Bevel inner, int bevelWidth, int borderWidth);

  // The face colour; the window's own background until one is set.
  QColor Color() const;
  void SetColor(const QColor& color);

  // Where children can go without covering a bevel or the border.
  QRect ClientRect() const;

 signals:
  // A left-button press and release both over the panel, not over a child.
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Bevel outer_, inner_;
  int bevelWidth_, borderWidth_;
  QColor color_;  // invalid until one is set
  bool pressed_ = false;
};

}  // namespace gw::qt
