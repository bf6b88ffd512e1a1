#include <filesystem>

#include <gtest/gtest.h>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include "support/temp_dir.h"
#include "ui/qt/dialogs.h"
#include "ui/window_texts.h"

namespace gw::qt {
namespace {

TEST(QtNameFilters, RewritesPatternsSoAllFilesMatchesNamesWithoutADot) {
  EXPECT_EQ(QtNameFilters(msg::kOpenFilter),
            QStringList({"BMP 16 or 256 colors (*.bmp)", "Icons and cursors (*.ico *.cur)",
                         "All files (*)"}));
  EXPECT_EQ(QtNameFilters(msg::kSaveCursorFilter),
            QStringList({"Cursor (*.cur)", "Icon (*.ico)", "All files (*)"}));
  EXPECT_EQ(QtNameFilters(msg::kSaveFilter), QStringList({"Icon (*.ico)", "All files (*)"}));
  EXPECT_EQ(QtNameFilters("Pictures|*.bmp;*.ico"), QStringList({"Pictures (*.bmp *.ico)"}));
}

TEST(PrepareFileDialog, SetsModeFiltersPromptFolderAndTheLastName) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.File("first"));
  std::filesystem::create_directory(dir.File("elsewhere"));
  // Qt opens a new file dialog where the last accepted one was; make that another folder,
  // which the request's folder must win over.
  {
    QFileDialog earlier;
    earlier.setFileMode(QFileDialog::AnyFile);
    earlier.setDirectory(QString::fromStdString(dir.File("elsewhere")));
    earlier.selectFile(QString::fromStdString(dir.File("elsewhere/x.bmp")));
    earlier.open();  // not exec(): no modal loop to wait on
    QMetaObject::invokeMethod(&earlier, "accept");
  }
  struct Case {
    const char* what;
    ui::FileDialogRequest request;
    bool saving;
  };
  const Case cases[] = {
      {"open, first time", {msg::kOpenFilter, false, "", dir.File("first")}, false},
      {"save, first time", {msg::kSaveFilter, true, "", dir.File("first")}, true},
      {"save, a name chosen before", {msg::kSaveFilter, true, dir.File("last.ico"), ""}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFileDialog dialog;
    PrepareFileDialog(dialog, c.request, c.saving);
    EXPECT_EQ(dialog.acceptMode(), c.saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::AnyFile);  // the name need not exist
    EXPECT_EQ(dialog.testOption(QFileDialog::DontConfirmOverwrite), !c.request.OverwritePrompt);
    EXPECT_TRUE(dialog.defaultSuffix().isEmpty());
    EXPECT_EQ(dialog.nameFilters(), QtNameFilters(c.request.Filter));
    EXPECT_EQ(dialog.selectedNameFilter(), QtNameFilters(c.request.Filter).first());
    if (!c.request.FileName.empty()) {
      ASSERT_EQ(dialog.selectedFiles().size(), 1);
      EXPECT_EQ(dialog.selectedFiles().first().toStdString(), c.request.FileName);
    } else {
      EXPECT_EQ(std::filesystem::canonical(dialog.directory().absolutePath().toStdString()),
                std::filesystem::canonical(c.request.InitialFolder));
    }
  }
}

TEST(PrepareErrorBox, ShowsTheTextWithAnErrorIconAndOneOkButton) {
  QMessageBox box;
  PrepareErrorBox(box, "Glyphwright", "Stream read error. <b>not markup</b>");
  EXPECT_EQ(box.windowTitle().toStdString(), "Glyphwright");
  EXPECT_EQ(box.text().toStdString(), "Stream read error. <b>not markup</b>");
  EXPECT_EQ(box.textFormat(), Qt::PlainText);
  EXPECT_EQ(box.icon(), QMessageBox::Critical);
  EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
}

}  // namespace
}  // namespace gw::qt
