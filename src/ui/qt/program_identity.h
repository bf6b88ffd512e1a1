#pragma once

#include <QIcon>

class QApplication;

namespace gw::qt {

// The program's own icon, every size of its set: the window's, the application's and the
// About box's.
QIcon ProgramIcon();

// Gives the application its version, its icon and its desktop entry; called once at
// start-up, after the application object exists.
void ApplyProgramIdentity(QApplication& app);

}  // namespace gw::qt
