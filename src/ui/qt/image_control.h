#pragma once

#include <QImage>
#include <QWidget>

#include "platform/picture.h"

namespace gw::qt {

// An image control: shows a picture that someone else owns, either at its own size from
// the top-left corner (ActualSize) or scaled to fill the control without smoothing
// (Stretch). It reports the pointer in control pixels from its top-left corner and never
// changes the picture or its own place and size.
class ImageControl : public QWidget {
  Q_OBJECT

 public:
  enum class Sizing { ActualSize, Stretch };

  ImageControl(QWidget* parent, Sizing sizing);

  // The picture to show, or none; it must stay alive while it is shown.
  void SetPicture(const Picture* picture);
  const Picture* GetPicture() const { return picture_; }
  // The picture changed as a whole; it is drawn anew once the running handler returns.
  void PictureChanged();
  // One pixel of it changed: only that pixel is converted again.
  void PixelChanged(int x, int y);

  // Gives up a held pointer: until the next press, events from outside the control no
  // longer reach it.
  void ReleaseCapture();
  bool HasCapture() const { return captured_; }

 signals:
  // The press of any button holds the pointer for the control until every button is up
  // again, so a release outside still arrives here.
  // Whichever button it was: the handlers look at the point only.
  void pressed(int x, int y);
  void moved(int x, int y);
  void released(int x, int y);
  // A left-button press and release both over the control, after the release.
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool Reaches(const QMouseEvent* event) const;

  Sizing sizing_;
  const Picture* picture_ = nullptr;
  QImage shown_;  // picture_ as drawn, converted again at the next paint when stale
  bool shownStale_ = true;
  bool captured_ = false;
  bool clickPressed_ = false;
};

}  // namespace gw::qt
