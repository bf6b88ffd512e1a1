#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include "app/startup.h"
#include "core/status_texts.h"
#include "support/bmp_builder.h"
#include "support/temp_dir.h"
#include "ui/qt/about_box.h"
#include "ui/qt/main_window.h"
#include "ui/window_texts.h"

namespace gw::test {
namespace {

struct SeenAtFirstShow {
  int calls = 0;
  bool mainWindowShown = false;
  bool aboutBoxHidden = false;
  bool pictureValid = false;
  std::string sourceFileName, status, applicationName;
};

// Runs the program's start-up with Qt's own options in front of the program's argument,
// looks at the windows once the first show is done, then leaves the message loop.
int RunProgram(const std::string& argument, SeenAtFirstShow& seen) {
  std::vector<std::string> args = {"glyphwright", "-platform", "offscreen"};
  if (!argument.empty()) args.push_back(argument);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return app::RunGlyphwright(static_cast<int>(args.size()), argv.data(), [&seen] {
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    ++seen.calls;
    seen.applicationName = QApplication::applicationName().toStdString();
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* form = dynamic_cast<qt::MainWindow*>(w)) {
        seen.mainWindowShown = form->isVisible();
        seen.pictureValid = form->Core().PictureValid();
        seen.sourceFileName = form->Core().SourceFileName();
        seen.status = form->StatusText();
      }
      if (auto* about = dynamic_cast<qt::AboutBox*>(w)) seen.aboutBoxHidden = !about->isVisible();
    }
  });
}

TEST(StartUp, OpensThePictureNamedByTheFirstArgument) {
  TempDir dir;
  const std::string path = dir.File("my sample 16.bmp");
  WriteFileBytes(path, BuildBmp(Bmp16()));
  SeenAtFirstShow seen;
  EXPECT_EQ(RunProgram(path, seen), 0);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.applicationName, "Glyphwright");
  EXPECT_TRUE(seen.mainWindowShown);
  EXPECT_TRUE(seen.aboutBoxHidden);
  EXPECT_TRUE(seen.pictureValid);
  EXPECT_EQ(seen.sourceFileName, path);
  EXPECT_EQ(seen.status, msg::kStatusLoaded);
}

// A failure that escapes the start-up's own steps is told in one line, with status 2,
// not by the runtime ending the program.
TEST(StartUp, AFailureOfTheStartUpItselfIsOneLineAndStatusTwo) {
  std::vector<std::string> args = {"glyphwright", "-platform", "offscreen"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStderr();
  const int status = app::RunGlyphwright(static_cast<int>(args.size()), argv.data(),
                                         [] { throw std::runtime_error("out of window handles"); });
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 2);
  EXPECT_NE(said.find("glyphwright: cannot open the window (out of window handles)\n"),
            std::string::npos)
      << said;
}

TEST(StartUp, IgnoresAFolderAsTheFirstArgument) {
  TempDir dir;
  SeenAtFirstShow seen;
  EXPECT_EQ(RunProgram(dir.Path(), seen), 0);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_TRUE(seen.mainWindowShown);
  EXPECT_FALSE(seen.pictureValid);
  EXPECT_EQ(seen.sourceFileName, "");
  EXPECT_EQ(seen.status, msg::kStatusFirst);
}

// Qt's dialogs keep folders, history and custom colours in a settings file of the user's;
// the program must neither take them from an earlier run nor leave them for the next.
TEST(StartUp, DialogsNeitherReadNorWriteTheUsersSettings) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("config"));
  std::filesystem::create_directories(dir.File("elsewhere"));
  const std::string settings = dir.File("config/QtProject.conf");
  const std::string earlier = "[FileDialog]\nlastVisited=file://" + dir.File("elsewhere") +
                              "\n\n[Qt]\ncustomColors\\0=4279312947\n";  // 0xff112233
  WriteFileBytes(settings, std::vector<std::uint8_t>(earlier.begin(), earlier.end()));
  setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);

  std::string openedIn;
  QRgb firstCustomColour = 0;
  std::vector<std::string> args = {"glyphwright", "-platform", "offscreen"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  app::RunGlyphwright(static_cast<int>(args.size()), argv.data(), [&] {
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    firstCustomColour = QColorDialog::customColor(0).rgb();
    {
      QFileDialog dialog;
      openedIn = dialog.directory().absolutePath().toStdString();
      QColorDialog colours;
      QColorDialog::setCustomColor(1, QColor(1, 2, 3));
    }  // dialogs save their state when they go
  });
  EXPECT_NE(firstCustomColour, 0xff112233u);
  EXPECT_NE(openedIn, dir.File("elsewhere"));
  const std::vector<std::uint8_t> after = ReadFileBytes(settings);
  EXPECT_EQ(std::string(after.begin(), after.end()), earlier);
  EXPECT_EQ(dir.Listing(), "config elsewhere");
}

}  // namespace
}  // namespace gw::test
