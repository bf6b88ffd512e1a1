/*
 * Checks how the Qt dialogs are set up without showing them: each test prepares a dialog or box
 * and reads its properties back. The file dialog test builds its expected filters with
 * QtNameFilters, whose own results the first test pins to literal lists.
 */
#include <gtest/gtest.h>
#include <QFileDialog>
#include <QMessageBox>

#include "support/temp_dir.h"
#include "ui/main/dialogs.h"
#include "window/window_texts.h"

namespace gw::ui {
namespace {

TEST(QtNameFilters, RewritesPatternsSoAllFilesMatchesNamesWithoutADot) {
  EXPECT_EQ(QtNameFilters(msg::kOpenFilter),
            QStringList({"BMP 16 or 256 colors (*.bmp)", "All files (*)"}));
  EXPECT_EQ(QtNameFilters(msg::kSaveFilter), QStringList({"Icon (*.ico)", "All files (*)"}));
  // The text before the bar becomes the label, and the semicolon between patterns becomes the
  // space Qt expects inside the parentheses.
  EXPECT_EQ(QtNameFilters("Pictures|*.bmp;*.ico"), QStringList({"Pictures (*.bmp *.ico)"}));
}

TEST(PrepareFileDialog, SetsModeFiltersPromptAndTheLastName) {
  test::TempDir dir;
  struct Case {
    const char* what;
    FileDialogSettings settings;
    bool saving;
  };
  const Case cases[] = {
      {"open, first time", {msg::kOpenFilter, false, ""}, false},
      {"save, a name chosen before", {msg::kSaveFilter, true, dir.File("last.ico")}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFileDialog dialog;
    PrepareFileDialog(dialog, c.settings, c.saving);
    EXPECT_EQ(dialog.acceptMode(), c.saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);  // the name need not exist
    // Qt's option is the negative of the setting: OverwritePrompt false in the first case means
    // the option is on.
    EXPECT_EQ(dialog.testOption(QFileDialog::DontConfirmOverwrite), !c.settings.OverwritePrompt);
    // With a suffix set, Qt would append it to a name typed without an extension.
    EXPECT_TRUE(dialog.defaultSuffix().isEmpty());
    EXPECT_EQ(dialog.nameFilters(), QtNameFilters(c.settings.Filter));
    EXPECT_EQ(dialog.selectedNameFilter(), QtNameFilters(c.settings.Filter).first());
    if (!c.settings.FileName.empty()) {
      ASSERT_EQ(dialog.selectedFiles().size(), 1);
      EXPECT_EQ(dialog.selectedFiles().first().toStdString(), c.settings.FileName);
    }
  }
}

TEST(PrepareErrorBox, ShowsTheTextWithAnErrorIconAndOneOkButton) {
  QMessageBox box;
  PrepareErrorBox(box, "Glyphwright", "Stream read error. <b>not markup</b>");
  EXPECT_EQ(box.windowTitle().toStdString(), "Glyphwright");
  EXPECT_EQ(box.text().toStdString(), "Stream read error. <b>not markup</b>");
  // Under Qt's default format the tags could be taken as markup and vanish from the message.
  EXPECT_EQ(box.textFormat(), Qt::PlainText);
  EXPECT_EQ(box.icon(), QMessageBox::Critical);
  EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
}

}  // namespace
}  // namespace gw::ui
