#pragma once

#include <optional>
#include <string>

#include <QStringList>

#include "platform/tcolor.h"

class QFileDialog;
class QMessageBox;
class QWidget;

namespace gw::ui {

class TForm2;

// What a file dialog is asked to show. The filter is name|pattern pairs; FileName is the
// path last confirmed in this dialog, filled in when it opens again. Until there is one the
// dialog opens in the current directory.
struct FileDialogSettings {
  std::string Filter;
  bool OverwritePrompt = false;
  std::string FileName;
};

// Every modal the main window shows goes through here, so tests can answer them without
// running a modal loop. Each call returns only once the user has answered.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The confirmed path, or nothing when cancelled.
  virtual std::optional<std::string> OpenFileName(QWidget* parent,
                                                  const FileDialogSettings& dialog) = 0;
  virtual std::optional<std::string> SaveFileName(QWidget* parent,
                                                  const FileDialogSettings& dialog) = 0;
  // Opens on initial; the confirmed colour, or nothing when cancelled.
  virtual std::optional<TColor> ChooseColor(QWidget* parent, TColor initial) = 0;
  // A modal box with an error icon and one OK button.
  virtual void ShowError(QWidget* parent, const std::string& caption, const std::string& text) = 0;
  virtual void ShowAbout(TForm2& aboutBox) = 0;
};

// The real dialogs: Qt's file, colour and message dialogs.
class QtDialogs : public Dialogs {
 public:
  std::optional<std::string> OpenFileName(QWidget* parent,
                                          const FileDialogSettings& dialog) override;
  std::optional<std::string> SaveFileName(QWidget* parent,
                                          const FileDialogSettings& dialog) override;
  std::optional<TColor> ChooseColor(QWidget* parent, TColor initial) override;
  void ShowError(QWidget* parent, const std::string& caption, const std::string& text) override;
  void ShowAbout(TForm2& aboutBox) override;
};

// Qt's file and colour dialogs remember folders, history and custom colours in a settings
// file of the user's and read them back in the next run. The program keeps nothing between
// runs, so this points Qt's settings at a place that can be neither read nor written; call
// it once, before the first dialog.
void KeepNoSettingsBetweenRuns();

// How the real dialogs are set up before they run, apart so tests can look at them
// without a modal loop.
void PrepareFileDialog(QFileDialog& dialog, const FileDialogSettings& settings, bool saving);
void PrepareErrorBox(QMessageBox& box, const std::string& caption, const std::string& text);

// A name|pattern filter as Qt's file dialog takes it, one entry per pair. Qt reads the
// patterns from the parentheses of each name, so they are rewritten there; "*.*" becomes
// "*" because on Linux it would skip every name without a dot.
QStringList QtNameFilters(const std::string& filter);

}  // namespace gw::ui
