#pragma once

#include <QDialog>

namespace gw::ui {

// The About box. It is created once, hidden, right after the main window and shown
// modally by "&About".
class TForm2 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);

  // Shows the box modally and returns when it is closed; "&About" calls this.
  int ShowModal();
};

}  // namespace gw::ui
