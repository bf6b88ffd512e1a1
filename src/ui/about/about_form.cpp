#include "ui/about/about_form.h"

namespace gw::ui {

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setWindowTitle("About Glyphwright");
}

int TForm2::ShowModal() {
  return exec();
}

}  // namespace gw::ui
