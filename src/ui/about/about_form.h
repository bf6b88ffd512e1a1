#pragma once

#include <QDialog>

namespace gw::ui {

// The About box. It is created once, hidden, right after the main window and shown
// modally by "&About".
class TForm2 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);
};

}  // namespace gw::ui
