// The least a Qt 6 main window costs to start: a QMainWindow with a menu bar and a status
// bar, shown once and quit from the event loop in the very steps the program's start-up
// takes with its after-first-show hook, which is how startup_bench quits the real window.
// bench/compare sets the two side by side.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.menuBar()->addMenu(QStringLiteral("&File"));
  window.statusBar()->showMessage(QStringLiteral("Ready"));
  window.show();
  QCoreApplication::processEvents();
  QTimer::singleShot(0, &app, &QApplication::quit);
  return app.exec();
}
