#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gw::ui {

// Where a window of the given outer size goes to sit centred on the screen: each halved
// difference truncated, and never left of or above the screen, so that a screen smaller
// than the window still shows its caption bar.
QPoint CentredOnScreen(const QRect& screen, const QSize& outer);

// The About box. It is created once, hidden, right after the main window and shown
// modally by "&About"; between showings it is hidden, never destroyed.
class TForm2 : public QDialog {
  Q_OBJECT

 public:
  // The client area, in pixels.
  static constexpr int kClientWidth = 266, kClientHeight = 230;

  explicit TForm2(QWidget* parent = nullptr);

  // Shows the box modally and returns when it is closed; "&About" calls this and ignores
  // the result. Raises "Cannot make a visible window modal" if the box is already up.
  int ShowModal();

  // Screen centre until the first showing, then wherever the box was last.
  enum TPosition { poScreenCenter, poDesigned };
  TPosition Position = poScreenCenter;

  // The components. The constructor creates them in drawing order, each drawn over the
  // ones before it: Image1, the four labels, Image2, then the two controls above all of
  // them, Button1 first in tab order.
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Image1;
  QPushButton* Button1;
  QLabel* Image2;
  QLineEdit* Edit1;

 public slots:
  void Button1Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace gw::ui
