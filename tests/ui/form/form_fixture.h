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
#include "ui/form_view.h"
#include "ui/main_form.h"

namespace gw::test {

// What the form asked of its dialogs and how they answered.
struct DialogScript {
  std::deque<std::optional<std::string>> openAnswers, saveAnswers;
  std::deque<std::optional<TColor>> colorAnswers;
  std::vector<ui::FileDialogRequest> openAsked, saveAsked;
  std::vector<TColor> colorOffered;
  int aboutShown = 0;
  // The discard question: true discards, false goes back.
  std::deque<bool> discardAnswers;
  int discardAsked = 0;
  // Whether painting was still held each time a box or dialog came up.
  std::vector<bool> strokeHeldUnderModal;
};

// Answers the form's dialogs from a DialogScript; a dialog nobody expected fails the test.
class FakeDialogs : public ui::FormDialogs {
 public:
  explicit FakeDialogs(DialogScript& script) : script_(script) {}
  // The form whose modals these are, to see what they are shown over.
  void SetForm(const ui::TForm1* form) { form_ = form; }
  std::optional<std::string> OpenFileName(const ui::FileDialogRequest& request) override;
  std::optional<std::string> SaveFileName(const ui::FileDialogRequest& request) override;
  std::optional<TColor> ChooseColor(TColor initial) override;
  void ShowAbout() override;
  bool ConfirmDiscardMarks() override;

 private:
  void Shown();
  DialogScript& script_;
  const ui::TForm1* form_ = nullptr;
};

// A window that records what it is told: the core's notifications, the view's cursor,
// the pointer releases and the error boxes, in the order they came.
class RecordingFormView : public ui::FormView {
 public:
  struct ShownError {
    std::string caption, text;
    bool pointerReleasedFirst;  // whether the pointer was given up before the box
  };

  void PreviewChanged(const Picture&, int left, int top, int width, int height) override {
    previewLeft = left, previewTop = top, previewWidth = width, previewHeight = height;
  }
  void SwatchColorChanged(TColor color) override { swatch = color; }
  void WorkingCopyChanged(const Picture&) override { ++rebuilds; }
  void CellChanged(int, int) override { ++redraws; }
  void ViewShownChanged(bool shown) override { viewShown = shown; }
  void StatusTextChanged(const std::string& text) override { status = text; }
  void EditingItemsEnabledChanged(bool enabled) override { editingItemsEnabled = enabled; }
  void SetViewCursor(ui::TCursor shape) override { cursor = shape; }
  void ReleasePointer() override { ++pointerReleases; }
  void ShowError(const std::string& caption, const std::string& text) override {
    errors.push_back({caption, text, pointerReleases > releasesAtLastError});
    releasesAtLastError = pointerReleases;
  }

  int previewLeft = -1, previewTop = -1, previewWidth = -1, previewHeight = -1;
  TColor swatch = clBlack;
  int rebuilds = 0, redraws = 0;
  bool viewShown = true;
  std::string status;
  bool editingItemsEnabled = false;
  std::optional<ui::TCursor> cursor;
  int pointerReleases = 0;
  std::vector<ShownError> errors;

 private:
  int releasesAtLastError = 0;
};

class FormTest : public ::testing::Test {
 protected:
  // Creates the form as start-up does, with the given first argument.
  void Create(const std::string& firstArgument = {});
  // Creates the form on a picture written from the given BmpSpec, which must be accepted;
  // call it under ASSERT_NO_FATAL_FAILURE.
  void CreateLoaded(const BmpSpec& spec, const std::string& name = "s.bmp");

  // Writes a picture file into the test's folder and returns its path.
  std::string WriteBmp(const std::string& name, const BmpSpec& spec);
  // Runs a handler as a toolkit does, through the dispatcher.
  template <class... Params, class... Args>
  void Run(void (ui::TForm1::*handler)(Params...), Args&&... args) {
    form->Dispatch(handler, std::forward<Args>(args)...);
  }
  // Opens path through "&Open BMP".
  void Open(const std::string& path);
  // Saves through "&Save ICO" to path.
  void Save(const std::string& path);
  // A mark set on cell (x, y) behind the view's back, as only a toggle can.
  void Mark(int x, int y);
  bool Marked(int x, int y) const;
  const IconCore& Core() const { return form->Core(); }

  TempDir dir;
  DialogScript script;
  RecordingFormView view;
  FakeDialogs dialogs{script};
  std::unique_ptr<ui::TForm1> form;
};

// The working copy shows the source except in marked cells, which hold the entry nearest
// to BackColor; what the view draws has BackColor itself there.
void ExpectViewFollowsMask(const IconCore& core);

}  // namespace gw::test
