/*
 * Supplies a null QIcon by value and leaves the given QApplication untouched.
 */
#include "ui/about/program_identity.h"

#include <QApplication>

namespace gw::ui {

QIcon ProgramIcon() {
  return QIcon();
}

void ApplyProgramIdentity(QApplication& app) {
  (void)app;
}

}  // namespace gw::ui
