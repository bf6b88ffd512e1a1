#pragma once

#include <QIcon>

namespace gw::ui {

// The program's own 32 x 32, 16-colour icon: the window's, the application's and the
// About box's.
QIcon ProgramIcon();

}  // namespace gw::ui
