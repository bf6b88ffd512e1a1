#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <QApplication>
#include <QMessageLogContext>
#include <QString>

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

// The platform Qt is told to use, by -platform or QT_QPA_PLATFORM; empty when neither.
std::string ChosenPlatform(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    for (const char* option : {"-platform", "--platform"}) {
      if (arg == option && i + 1 < argc) return argv[i + 1];
      if (arg.starts_with(std::string(option) + "=")) return arg.substr(arg.find('=') + 1);
    }
  }
  const char* variable = std::getenv("QT_QPA_PLATFORM");
  return variable ? variable : "";
}

// While the application object is made. Qt ends the process with abort() when no platform
// plugin can be loaded or started, after several lines of its own; this says it in one line
// and exits with the status of a missing display instead. What Qt says on the way to a
// start that succeeds is passed on once it has.
struct PlatformStart {
  std::string platform;
  std::vector<std::pair<QtMsgType, std::string>> held;
  QtMessageHandler previous = nullptr;
};
PlatformStart* platformStart = nullptr;

void HoldStartMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type != QtFatalMsg) {
    platformStart->held.emplace_back(type, text.toStdString());
    return;
  }
  const std::string named =
      platformStart->platform.empty() ? std::string() : " \"" + platformStart->platform + "\"";
  std::fprintf(stderr,
               "glyphwright: cannot open the window (the Qt platform plugin%s cannot be loaded "
               "or started); glyphwright-convert converts without one\n",
               named.c_str());
  std::fflush(stderr);
  std::_Exit(kExitStartUpFailed);
}

int RunWindow(int argc, char** argv, const std::function<void()>& afterFirstShow) {
  PlatformStart start{ChosenPlatform(argc, argv), {}, nullptr};
  platformStart = &start;
  start.previous = qInstallMessageHandler(HoldStartMessage);
  // QApplication takes its own options (-platform, -style, ...) out of argv, so argv[1]
  // afterwards is the program's first argument. The shell has already split the command
  // line and removed the quotes around a path with blanks.
  QApplication app(argc, argv);
  qInstallMessageHandler(start.previous);
  platformStart = nullptr;
  for (const auto& [type, text] : start.held) {
    const QByteArray bytes = QByteArray::fromStdString(text);
    switch (type) {
      case QtDebugMsg:
        qDebug("%s", bytes.constData());
        break;
      case QtInfoMsg:
        qInfo("%s", bytes.constData());
        break;
      case QtWarningMsg:
        qWarning("%s", bytes.constData());
        break;
      default:
        qCritical("%s", bytes.constData());
        break;
    }
  }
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
