#pragma once

#include <QDialog>
#include <QSize>

#include "ui/about_form.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gw::qt {

// The About box on Qt Widgets, built from the form's design. It is created once, hidden,
// right after the main window and shown modally by "&About"; between showings it is
// hidden, never destroyed.
class AboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(QWidget* parent = nullptr);

  // Builds the components, once; the first showing does it if nobody did before. The box
  // is created at start-up, but its fonts and controls cost more than the main window's
  // first showing, so they wait until the box is first needed.
  void CreateComponents();

  // Shows the box modally and returns when it is closed; "&About" calls this and ignores
  // the result. Raises "Cannot make a visible window modal" if the box is already up.
  int ShowModal();

  // The design, with the placement rule's state.
  ui::TForm2 Form2;

  // The components, null until CreateComponents. It creates them in drawing order, each
  // drawn over the ones before it: Image1, the four labels, Image2, then the two controls
  // above all of them, Button1 first in tab order.
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Image1 = nullptr;
  QPushButton* Button1 = nullptr;
  QLabel* Image2 = nullptr;
  QLineEdit* Edit1 = nullptr;

 public slots:
  void Button1Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The box's size with its frame, as far as the window system has told it.
  QSize OuterSize();
  // The screen of the main window, where the box is centred.
  QRect ScreenArea() const;
  // Puts the box where the first showing's rule wants it for its outer size.
  void Centre(const ui::TForm2::Point& place);
  bool centringPending_ = false;
  QSize centredOuter_;
};

}  // namespace gw::qt
