#pragma once

#include <cstdint>
#include <functional>

#include <QImage>
#include <QWidget>

#include "platform/picture.h"

namespace gw::ui {

// An image control: holds a Picture and shows it, either at its own size in the top-left
// corner (the control then takes the picture's size, AutoSize) or scaled to fill the
// control without smoothing (Stretch). Pointer events are handed on with coordinates in
// control pixels from the top-left corner.
class ImageControl : public QWidget {
 public:
  enum class Sizing { AutoSize, Stretch };

  ImageControl(QWidget* parent, Sizing sizing);

  const Picture& GetPicture() const { return picture_; }
  // For pixel writes; call PictureChanged() after them.
  Picture& MutablePicture() { return picture_; }
  // Replaces the picture; with AutoSize the control takes its size unless it is empty.
  void SetPicture(Picture picture);
  // Asks for a redraw after writes into the picture; drawn once the handler has returned.
  void PictureChanged();

  // Pointer handlers. The press of any button holds the pointer for the control until
  // every button is up again, so a release outside still arrives here.
  std::function<void(Qt::MouseButton, std::int32_t x, std::int32_t y)> OnMouseDown;
  std::function<void(std::int32_t x, std::int32_t y)> OnMouseMove;
  std::function<void(Qt::MouseButton, std::int32_t x, std::int32_t y)> OnMouseUp;
  // A left-button press and release both over the control.
  std::function<void()> OnClick;

  // Gives up a held pointer: until the next press, events from outside the control no
  // longer reach it.
  void ReleaseCapture();
  bool HasCapture() const { return captured_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool Reaches(const QMouseEvent* event) const;

  Sizing sizing_;
  Picture picture_;
  QImage shown_;  // picture_ as drawn, rebuilt lazily at the next paint
  bool shownStale_ = true;
  bool captured_ = false;
  bool clickPressed_ = false;
};

}  // namespace gw::ui
