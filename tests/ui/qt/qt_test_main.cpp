#include <cstdlib>

#include <gtest/gtest.h>

#include <QApplication>
#include "ui/qt/dialogs.h"

int main(int argc, char** argv) {
  // CTest sets both for every test; listing the tests at build time has no such
  // environment and must not need a display or a session bus either.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  gw::qt::KeepNoSettingsBetweenRuns();  // as the program does: no dialog writes the user's files
  return RUN_ALL_TESTS();
}
