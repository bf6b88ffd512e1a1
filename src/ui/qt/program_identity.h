#pragma once

#include <QIcon>

class QApplication;

namespace gw::qt {

// The program's own 32 x 32, 16-colour icon: the window's, the application's and the
// About box's.
QIcon ProgramIcon();

// Gives the application its version, its icon and its desktop entry; called once at
// start-up, after the application object exists.
void ApplyProgramIdentity(QApplication& app);

}  // namespace gw::qt
