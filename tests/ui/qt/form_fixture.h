#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bmp_builder.h"
#include "support/temp_dir.h"
#include "ui/form_dialogs.h"
#include "ui/main_form.h"
#include "ui/qt/main_window.h"

class QAction;

namespace gw::test {

// What the Qt window's modals were asked and answered. What the form asks of them is the
// form's tests' business; here only what the window shows around them counts.
struct QtModals {
  std::deque<std::optional<std::string>> openAnswers;
  std::deque<std::optional<TColor>> colorAnswers;
  int openAsked = 0, saveAsked = 0, colorAsked = 0, aboutAsked = 0;
  std::deque<bool> discardAnswers;  // true discards the marks, false goes back
  int discardAsked = 0;
  struct ShownError {
    std::string text;
    bool windowVisible;            // whether the main window was on screen under the box
    QAction* highlightedMenuItem;  // the menu bar's active item under the box
    bool viewHeldThePointer;
  };
  std::vector<ShownError> errors;
};

// Answers the form's dialogs from a QtModals without a modal loop; no save is expected.
class QtFakeDialogs : public ui::FormDialogs {
 public:
  explicit QtFakeDialogs(QtModals& modals) : modals_(modals) {}
  std::optional<std::string> OpenFileName(const ui::FileDialogRequest&) override;
  std::optional<std::string> SaveFileName(const ui::FileDialogRequest&) override;
  std::optional<TColor> ChooseColor(TColor) override;
  void ShowAbout() override { ++modals_.aboutAsked; }
  bool ConfirmDiscardMarks() override;

 private:
  QtModals& modals_;
};

// The Qt window with its error box answered by the test.
class RecordingWindow : public qt::MainWindow {
 public:
  RecordingWindow(QtModals& modals)
      : MainWindow(std::make_unique<QtFakeDialogs>(modals)), modals_(modals) {}

 protected:
  void ShowError(const std::string& caption, const std::string& text) override;

 private:
  QtModals& modals_;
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
  QtModals script;
  std::unique_ptr<RecordingWindow> window;
};

}  // namespace gw::test
