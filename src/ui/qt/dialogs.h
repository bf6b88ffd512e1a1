#pragma once

#include <optional>
#include <string>

#include <QStringList>

#include "platform/tcolor.h"
#include "ui/form_dialogs.h"

class QFileDialog;
class QMessageBox;
class QWidget;

namespace gw::qt {

class AboutBox;

// The form's dialogs and the window's error box, owned by a window (the parent of each)
// and shown above it. Tests answer them without running a modal loop.
class Dialogs : public ui::FormDialogs {
 public:
  void SetOwner(QWidget* owner) { owner_ = owner; }
  // The box "&About" shows; without one the command does nothing.
  void SetAboutBox(AboutBox* aboutBox) { aboutBox_ = aboutBox; }
  AboutBox* GetAboutBox() const { return aboutBox_; }
  // A modal box with an error icon and one OK button.
  virtual void ShowError(const std::string& caption, const std::string& text) = 0;

 protected:
  QWidget* owner_ = nullptr;
  AboutBox* aboutBox_ = nullptr;
};

// The real dialogs: Qt's file, colour and message dialogs.
class QtDialogs : public Dialogs {
 public:
  std::optional<std::string> OpenFileName(const ui::FileDialogRequest& request) override;
  std::optional<std::string> SaveFileName(const ui::FileDialogRequest& request) override;
  std::optional<TColor> ChooseColor(TColor initial) override;
  void ShowAbout() override;
  void ShowError(const std::string& caption, const std::string& text) override;
};

// Qt's file and colour dialogs remember folders, history and custom colours in a settings
// file of the user's and read them back in the next run. The program keeps nothing between
// runs, so this points Qt's settings at a place that can be neither read nor written; call
// it once, before the first dialog.
void KeepNoSettingsBetweenRuns();

// How the real dialogs are set up before they run, apart so tests can look at them
// without a modal loop.
void PrepareFileDialog(QFileDialog& dialog, const ui::FileDialogRequest& request, bool saving);
void PrepareErrorBox(QMessageBox& box, const std::string& caption, const std::string& text);

// A name|pattern filter as Qt's file dialog takes it, one entry per pair. Qt reads the
// patterns from the parentheses of each name, so they are rewritten there; "*.*" becomes
// "*" because on Linux it would skip every name without a dot.
QStringList QtNameFilters(const std::string& filter);

}  // namespace gw::qt
