// The program's own start-up, through the window's first show, then quit from the event
// loop exactly as qt_floor quits: bench/compare measures the two side by side. The shipped
// program has no such switch; only this executable passes the hook.
#include <QApplication>
#include <QTimer>

#include "app/startup.h"

int main(int argc, char** argv) {
  return gw::app::RunGlyphwright(argc, argv,
                                 [] { QTimer::singleShot(0, qApp, &QApplication::quit); });
}
