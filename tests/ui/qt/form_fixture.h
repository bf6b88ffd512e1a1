#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bmp_builder.h"
#include "support/temp_dir.h"
#include "ui/main_form.h"
#include "ui/qt/dialogs.h"
#include "ui/qt/main_window.h"

class QAction;

namespace gw::test {

// How the Qt window's modals were asked for and answered. The form's tests check what
// the dialogs are asked; here only what the window shows around them counts.
struct QtDialogScript {
  std::deque<std::optional<std::string>> openAnswers, saveAnswers;
  std::deque<std::optional<TColor>> colorAnswers;
  int openAsked = 0, saveAsked = 0, colorAsked = 0;
  struct ShownError {
    std::string text;
    bool windowVisible;            // whether the main window was on screen under the box
    QAction* highlightedMenuItem;  // the menu bar's active item under the box
  };
  std::vector<ShownError> errors;
  std::vector<qt::AboutBox*> aboutShown;
};

// Answers the window's modals from a QtDialogScript without a modal loop.
class QtFakeDialogs : public qt::Dialogs {
 public:
  explicit QtFakeDialogs(QtDialogScript& script) : script_(script) {}
  std::optional<std::string> OpenFileName(const ui::FileDialogRequest&) override;
  std::optional<std::string> SaveFileName(const ui::FileDialogRequest&) override;
  std::optional<TColor> ChooseColor(TColor) override;
  void ShowAbout() override { script_.aboutShown.push_back(aboutBox_); }
  void ShowError(const std::string& caption, const std::string& text) override;

 private:
  QtDialogScript& script_;
};

// The Qt window with counters on the two ways its core says the working copy changed: as
// a whole (a rebuild) and one cell at a time (a redraw of that cell).
class CountingWindow : public qt::MainWindow {
 public:
  using MainWindow::MainWindow;
  int rebuilds = 0;
  int redraws = 0;

 protected:
  void WorkingCopyChanged(const Picture& copy) override {
    ++rebuilds;
    MainWindow::WorkingCopyChanged(copy);
  }
  void CellChanged(int x, int y) override {
    ++redraws;
    MainWindow::CellChanged(x, y);
  }
};

class WindowTest : public ::testing::Test {
 protected:
  // Creates the window as start-up does, with the given first argument.
  void Create(const std::string& firstArgument = {});
  // Creates the window on a picture written from the given BmpSpec, which must be
  // accepted; call it under ASSERT_NO_FATAL_FAILURE.
  void CreateLoaded(const BmpSpec& spec, const std::string& name = "s.bmp");
  void Show();  // shows the window and waits until it is on screen
  std::string WriteBmp(const std::string& name, const BmpSpec& spec);

  TempDir dir;
  QtDialogScript script;
  std::unique_ptr<CountingWindow> window;
};

}  // namespace gw::test
