#include "app/startup.h"

#include <string>

#include <QApplication>

#include "ui/about/about_form.h"
#include "ui/about/program_identity.h"
#include "ui/main/main_form.h"
#include "window/window_texts.h"

namespace gw::app {

int RunGlyphwright(int argc, char** argv, const std::function<void()>& afterFirstShow) {
  // QApplication takes its own options (-platform, -style, ...) out of argv, so argv[1]
  // afterwards is the program's first argument. The shell has already split the command
  // line and removed the quotes around a path with blanks.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(msg::kApplicationTitle));
  ui::ApplyProgramIdentity(app);
  ui::KeepNoSettingsBetweenRuns();

  ui::TForm1 form1;
  form1.FormCreate(argc > 1 && argv[1] ? std::string(argv[1]) : std::string());
  ui::TForm2 form2(&form1);
  form1.SetAboutBox(&form2);

  form1.show();
  if (afterFirstShow) {
    QCoreApplication::processEvents();
    afterFirstShow();
  }
  return QApplication::exec();
}

}  // namespace gw::app
