#pragma once

#include <functional>

#include <QWidget>

#include "platform/tcolor.h"

namespace gw::ui {

// A panel: a flat face in its own colour, framed by an outer and an inner bevel with a
// border between them. Children are placed relative to its top-left corner, under the
// bevels as on the panels this layout was drawn for.
class BevelPanel : public QWidget {
 public:
  enum class Bevel { None, Lowered, Raised };

  BevelPanel(QWidget* parent, Bevel outer, Bevel inner, int bevelWidth, int borderWidth);

  // The face colour; the window's own background until one is set.
  TColor Color() const { return color_; }
  void SetColor(TColor color);

  // Called for a left-button click (press and release over the panel, not a child).
  std::function<void()> OnClick;

  // Where children can go without covering a bevel or the border.
  QRect ClientRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Bevel outer_, inner_;
  int bevelWidth_, borderWidth_;
  TColor color_ = 0;
  bool hasColor_ = false;
  bool pressed_ = false;
};

}  // namespace gw::ui
