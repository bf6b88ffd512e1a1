#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "support/bmp_builder.h"
#include "support/temp_dir.h"
#include "ui/qt/dialogs.h"
#include "ui/window_texts.h"

namespace gw::qt {
namespace {

TEST(QtNameFilters, RewritesPatternsSoAllFilesMatchesNamesWithoutADot) {
  EXPECT_EQ(QtNameFilters(msg::kOpenFilter),
            QStringList({"BMP 16 or 256 colors (*.bmp)", "Icons and cursors (*.ico *.cur)",
                         "Animated cursors (*.ani)",
                         "Programs and resource files (*.exe *.dll *.cpl *.ocx *.scr *.res)",
                         "All files (*)"}));
  EXPECT_EQ(QtNameFilters(msg::kSaveAniFilter),
            QStringList({"Animated cursor (*.ani)", "Cursor (*.cur)", "All files (*)"}));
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

// The boxes shown over a dialog while it confirms a name, each answered at once.
struct BoxesSeen {
  std::vector<std::string> texts;
  std::vector<QMessageBox::Icon> icons;
};
void ConfirmAnswering(QFileDialog& dialog, BoxesSeen& seen) {
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    seen.texts.push_back(box->text().toStdString());
    seen.icons.push_back(box->icon());
    box->done(QMessageBox::Ok);
  });
  answer.start(10);
  // As the user does: the dialog's Save button.
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  QPushButton* save = buttons->button(QDialogButtonBox::Save);
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(save->isEnabled());
  save->click();
}

TEST(SaveFileDialog, RefusesAProgramNameBeforeAskingToReplaceAndStaysOpen) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("tool.exe"), {'M', 'Z'});
  const struct Case {
    const char* name;
    const char* refusedExtension;  // null: the name is confirmed
  } cases[] = {
      {"tool.exe", "exe"},  // exists: no question about replacing it comes first
      {"shell.DLL", "dll"}, {"panel.cpl", "cpl"},      {"control.ocx", "ocx"},
      {"saver.scr", "scr"}, {"driver.sys", "sys"},     {"strings.res", "res"},
      {"new.ico", nullptr}, {"no extension", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveFileDialog dialog;
    PrepareFileDialog(dialog, {msg::kSaveFilter, true, dir.File(c.name), ""}, true);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    dialog.open();  // not exec(): no modal loop to wait on
    BoxesSeen seen;
    ASSERT_NO_FATAL_FAILURE(ConfirmAnswering(dialog, seen));
    if (c.refusedExtension) {
      ASSERT_EQ(seen.texts.size(), 1u);
      EXPECT_EQ(seen.texts[0],
                "Icons and cursors are saved as .ico, .cur or .ani files, never into a program "
                "or a resource file (." +
                    std::string(c.refusedExtension) + ").");
      EXPECT_EQ(seen.icons[0], QMessageBox::Critical);
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_NE(dialog.result(), QDialog::Accepted);
      dialog.reject();
    } else {
      EXPECT_TRUE(seen.texts.empty());
      EXPECT_FALSE(dialog.isVisible());
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_EQ(dialog.selectedFiles().first().toStdString(), dir.File(c.name));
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

TEST(PrepareDiscardBox, AsksWithAWarningAndGoesBackUnlessDiscardIsChosen) {
  QMessageBox box;
  PrepareDiscardBox(box);
  EXPECT_EQ(box.windowTitle().toStdString(), "Glyphwright");
  EXPECT_EQ(box.text().toStdString(), msg::kDiscardMarksText);
  EXPECT_EQ(box.icon(), QMessageBox::Warning);
  EXPECT_EQ(box.standardButtons(), QMessageBox::Discard | QMessageBox::Cancel);
  // Enter and Escape both go back.
  EXPECT_EQ(static_cast<QAbstractButton*>(box.defaultButton()), box.button(QMessageBox::Cancel));
  EXPECT_EQ(box.escapeButton(), box.button(QMessageBox::Cancel));
}

// Opens a file dialog prepared as the window's are on folder with name selected, and
// waits until its model has listed every one of names with a type; then closes it, which
// waits for the model's file-information thread.
void BrowseWithADialog(const std::string& folder, const std::string& name,
                       const std::vector<std::string>& names) {
  QFileDialog dialog;
  PrepareFileDialog(dialog, {"All files|*.*", false, folder + "/" + name, folder}, false);
  dialog.open();  // not exec(): no modal loop to wait on
  auto* model = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  const auto listed = [&] {
    for (const std::string& n : names) {
      const QModelIndex index = model->index(QString::fromStdString(folder + "/" + n));
      if (!index.isValid() || model->type(index).isEmpty()) return false;
      model->fileIcon(index);
    }
    return true;
  };
  // Only a guard against a thread stuck for good, not a measure of speed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!listed() && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(listed()) << "the dialog never told the type of every file in " << folder;
  dialog.reject();
}

// Naming a file's type must not read it: a file whose name says nothing, read by Qt's own
// provider to find its type, would be opened here; a FIFO or /proc/kmsg never answers.
TEST(PrepareFileDialog, TellsTypesAndIconsWithoutOpeningAnyFile) {
  test::TempDir dir;
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  test::WriteFileBytes(dir.File("no extension"), test::BuildBmp(test::Bmp16()));
  test::WriteFileBytes(dir.File("picture.bmp"), test::BuildBmp(test::Bmp16()));
  // Held open for writing with bytes waiting, so that a reader, if there were one, neither
  // blocks this test on its open nor on its first read; closed at the end, it ends any read.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "BM", 2), 2);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.Path().c_str(), IN_OPEN | IN_ACCESS), 0);

  BrowseWithADialog(dir.Path(), "pipe", {"pipe", "no extension", "picture.bmp"});

  std::set<std::string> opened;
  alignas(inotify_event) char buffer[4096];
  ssize_t got;
  while ((got = ::read(watch, buffer, sizeof buffer)) > 0)
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && !(event->mask & IN_ISDIR)) opened.insert(event->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  ::close(watch);
  ::close(writer);
  EXPECT_TRUE(opened.empty()) << "opened or read: " << *opened.begin();
}

TEST(PrepareFileDialog, BrowsesProcWithoutHanging) {
  BrowseWithADialog("/proc", "kmsg", {"kmsg", "self", "version"});
}

}  // namespace
}  // namespace gw::qt
