#pragma once

#include <optional>
#include <string>

#include <QFileDialog>
#include <QStringList>

#include "platform/tcolor.h"
#include "ui/form_dialogs.h"

class QAbstractFileIconProvider;
class QMessageBox;
class QWidget;

namespace gw::qt {

class AboutBox;

// The form's dialogs on Qt: its file, colour and message dialogs, shown above the
// window that owns them.
class QtDialogs : public ui::FormDialogs {
 public:
  explicit QtDialogs(QWidget* owner) : owner_(owner) {}
  // The box "&About" shows; without one the command does nothing.
  void SetAboutBox(AboutBox* aboutBox) { aboutBox_ = aboutBox; }

  std::optional<std::string> OpenFileName(const ui::FileDialogRequest& request) override;
  std::optional<std::string> SaveFileName(const ui::FileDialogRequest& request) override;
  std::optional<TColor> ChooseColor(TColor initial) override;
  void ShowAbout() override;
  bool ConfirmDiscardMarks() override;

 private:
  QWidget* owner_;
  AboutBox* aboutBox_ = nullptr;
};

// The save dialog: a name the window never writes to (ui::SaveNameRefusal) is refused as
// it is confirmed, before the question about replacing a file, in the error box over the
// dialog, which then stays open for another name.
class SaveFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  void accept() override;
};

// Qt's file and colour dialogs remember folders, history and custom colours in a settings
// file of the user's and read them back in the next run. The program keeps nothing between
// runs, so this points Qt's settings at a place that can be neither read nor written; call
// it once, before the first dialog.
void KeepNoSettingsBetweenRuns();

// The icons and type names the file dialogs show, taken from names alone. Qt's own
// provider reads a file's first bytes when its name does not tell its type, and a file
// that never answers (/proc/kmsg read by root, a FIFO with no writer) then holds the
// dialog's file-information thread for good, and the window with it once the dialog
// waits for that thread as it closes. One for the whole run.
QAbstractFileIconProvider& NameOnlyIconProvider();

// How the real dialogs are set up before they run, apart so tests can look at them
// without a modal loop.
void PrepareFileDialog(QFileDialog& dialog, const ui::FileDialogRequest& request, bool saving);
void PrepareErrorBox(QMessageBox& box, const std::string& caption, const std::string& text);
// The question before marks not yet saved are lost: Discard, or Cancel to go back, which
// is also what Enter and Escape answer.
void PrepareDiscardBox(QMessageBox& box);

// A name|pattern filter as Qt's file dialog takes it, one entry per pair. Qt reads the
// patterns from the parentheses of each name, so they are rewritten there; "*.*" becomes
// "*" because on Linux it would skip every name without a dot.
QStringList QtNameFilters(const std::string& filter);

}  // namespace gw::qt
