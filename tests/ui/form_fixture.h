#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QMainWindow>
#include <QMenuBar>
#include <QWidget>

#include "support/bmp_builder.h"
#include "support/temp_dir.h"
#include "ui/main/dialogs.h"
#include "ui/main/main_form.h"

namespace gw::test {

// What the window asked of its modals and how they answered, kept by the test so it
// outlives the window that owns the fake.
struct DialogScript {
  std::deque<std::optional<std::string>> openAnswers, saveAnswers;
  std::deque<std::optional<TColor>> colorAnswers;
  std::vector<ui::FileDialogSettings> openAsked, saveAsked;
  std::vector<TColor> colorOffered;
  struct ShownError {
    std::string caption, text;
    bool windowVisible;            // whether the main window was on screen under the box
    QAction* highlightedMenuItem;  // the menu bar's active item under the box
  };
  std::vector<ShownError> errors;
  std::vector<ui::TForm2*> aboutShown;
};

// Answers the window's modals from a DialogScript; a modal nobody expected fails the test.
class FakeDialogs : public ui::Dialogs {
 public:
  explicit FakeDialogs(DialogScript& script) : script_(script) {}

  std::optional<std::string> OpenFileName(QWidget*, const ui::FileDialogSettings& d) override {
    script_.openAsked.push_back(d);
    return Next(script_.openAnswers, "open dialog");
  }
  std::optional<std::string> SaveFileName(QWidget*, const ui::FileDialogSettings& d) override {
    script_.saveAsked.push_back(d);
    return Next(script_.saveAnswers, "save dialog");
  }
  std::optional<TColor> ChooseColor(QWidget*, TColor initial) override {
    script_.colorOffered.push_back(initial);
    return Next(script_.colorAnswers, "colour dialog");
  }
  void ShowError(QWidget* parent, const std::string& caption, const std::string& text) override {
    auto* window = parent ? qobject_cast<QMainWindow*>(parent->window()) : nullptr;
    script_.errors.push_back({caption, text, window && window->isVisible(),
                              window ? window->menuBar()->activeAction() : nullptr});
  }
  void ShowAbout(ui::TForm2& aboutBox) override { script_.aboutShown.push_back(&aboutBox); }

 private:
  template <class T>
  static std::optional<T> Next(std::deque<std::optional<T>>& answers, const char* what) {
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected " << what;
      return std::nullopt;
    }
    std::optional<T> answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }
  DialogScript& script_;
};

// The main window with counters on the two ways its core says the working copy changed: as
// a whole (a rebuild) and one cell at a time (a redraw of that cell).
class CountingForm : public ui::TForm1 {
 public:
  using TForm1::TForm1;
  int rebuilds = 0;
  int redraws = 0;

 protected:
  void WorkingCopyChanged(const Picture& copy) override {
    ++rebuilds;
    TForm1::WorkingCopyChanged(copy);
  }
  void CellChanged(int x, int y) override {
    ++redraws;
    TForm1::CellChanged(x, y);
  }
};

class FormTest : public ::testing::Test {
 protected:
  // Creates the window as start-up does, with the given first argument.
  void Create(const std::string& firstArgument = {}) {
    form = std::make_unique<CountingForm>(std::make_unique<FakeDialogs>(script));
    form->FormCreate(firstArgument);
  }
  // Creates the window on a picture written from the given BmpSpec, which must be
  // accepted; call it under ASSERT_NO_FATAL_FAILURE.
  void CreateLoaded(const BmpSpec& spec, const std::string& name = "s.bmp");
  void Show();  // shows the window and waits until it is on screen

  // Writes a picture file into the test's folder and returns its path.
  std::string WriteBmp(const std::string& name, const BmpSpec& spec);
  // Opens path through "&Open BMP".
  void Open(const std::string& path);

  TempDir dir;
  DialogScript script;
  std::unique_ptr<CountingForm> form;
};

}  // namespace gw::test
