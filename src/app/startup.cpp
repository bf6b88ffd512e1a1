#include "app/startup.h"

#include <cstdio>
#include <exception>
#include <string>

#include <QApplication>

#include "ui/main_form.h"
#include "ui/qt/about_box.h"
#include "ui/qt/dialogs.h"
#include "ui/qt/main_window.h"
#include "ui/qt/program_identity.h"
#include "ui/window_texts.h"

namespace gw::app {

namespace {

// The exit status of a start-up that failed, the same as when no display is found.
constexpr int kExitStartUpFailed = 2;

int RunWindow(int argc, char** argv, const std::function<void()>& afterFirstShow) {
  // QApplication takes its own options (-platform, -style, ...) out of argv, so argv[1]
  // afterwards is the program's first argument. The shell has already split the command
  // line and removed the quotes around a path with blanks.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(msg::kApplicationTitle));
  qt::ApplyProgramIdentity(app);
  qt::KeepNoSettingsBetweenRuns();

  qt::MainWindow form1;
  form1.Form().Dispatch(&ui::TForm1::FormCreate,
                        argc > 1 && argv[1] ? std::string(argv[1]) : std::string());
  qt::AboutBox form2(&form1);
  form1.SetAboutBox(&form2);

  form1.show();
  if (afterFirstShow) {
    QCoreApplication::processEvents();
    afterFirstShow();
  }
  return QApplication::exec();
}

}  // namespace

int RunGlyphwright(int argc, char** argv, const std::function<void()>& afterFirstShow) {
  // Every handler runs through the form's dispatcher; what can still fail here is the
  // making of the application and its windows. One line then, rather than the runtime's
  // words about an uncaught exception and a core dump.
  std::string reason;
  try {
    return RunWindow(argc, argv, afterFirstShow);
  } catch (const std::exception& error) {
    reason = error.what();
  } catch (...) {
    reason = "unknown error";
  }
  std::fprintf(stderr, "glyphwright: cannot open the window (%s)\n", reason.c_str());
  return kExitStartUpFailed;
}

}  // namespace gw::app
