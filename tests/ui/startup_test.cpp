/*
 * Runs the whole program in the test process on Qt's offscreen platform and checks what its
 * windows hold after the first show. RunProgram passes a probe to app::RunGlyphwright, and the
 * probe copies what it finds into a SeenAtFirstShow. The tests compare only those plain values, so
 * they touch no widget once the run is over.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QTimer>

#include "app/startup.h"
#include "platform/messages.h"
#include "support/bmp_builder.h"
#include "support/temp_dir.h"
#include "ui/about/about_form.h"
#include "ui/main/main_form.h"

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
  // The pointers lead into the strings of args, so args must not change from here on. The closing
  // null is not counted in argc: with a file argument argc is 4 and argv has 5 entries.
  argv.push_back(nullptr);
  return app::RunGlyphwright(static_cast<int>(args.size()), argv.data(), [&seen] {
    // quit has no effect before the message loop runs, so it is left to a zero timer, which fires
    // only inside the loop.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    ++seen.calls;
    seen.applicationName = QApplication::applicationName().toStdString();
    // A form not found here leaves its flags false, so a missing main window fails both tests.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* form = dynamic_cast<ui::TForm1*>(w)) {
        seen.mainWindowShown = form->isVisible();
        seen.pictureValid = form->PictureValid;
        seen.sourceFileName = form->SourceFileName;
        seen.status = form->StatusText();
      }
      if (auto* about = dynamic_cast<ui::TForm2*>(w)) seen.aboutBoxHidden = !about->isVisible();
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

}  // namespace
}  // namespace gw::test
