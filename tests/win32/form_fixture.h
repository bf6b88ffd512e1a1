#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bmp_builder.h"
#include "support/temp_dir.h"
#include "win32/dialogs.h"
#include "win32/main_form.h"

namespace gw::test {

// What the window asked of its modals and how they answered, kept by the test so it
// outlives the window that owns the fake.
struct DialogScript {
  std::deque<std::optional<std::string>> openAnswers, saveAnswers;
  std::deque<std::optional<TColor>> colorAnswers;
  std::vector<win32::FileDialogSettings> openAsked, saveAsked;
  std::vector<TColor> colorOffered;
  struct ShownError {
    std::string caption, text;
    bool windowVisible;  // whether the main window was on screen under the box
    HWND capture;        // who held the pointer while the box was up
    bool menuItemLit;    // whether an item of the menu bar was still highlighted
  };
  std::vector<ShownError> errors;
  std::vector<win32::TForm2*> aboutShown;
};

// Answers the window's modals from a DialogScript; a modal nobody expected fails the test.
class FakeDialogs : public win32::Dialogs {
 public:
  explicit FakeDialogs(DialogScript& script) : script_(script) {}

  std::optional<std::string> OpenFileName(HWND, const win32::FileDialogSettings& d) override {
    script_.openAsked.push_back(d);
    return Next(script_.openAnswers, "open dialog");
  }
  std::optional<std::string> SaveFileName(HWND, const win32::FileDialogSettings& d) override {
    script_.saveAsked.push_back(d);
    return Next(script_.saveAnswers, "save dialog");
  }
  std::optional<TColor> ChooseColor(HWND, TColor initial) override {
    script_.colorOffered.push_back(initial);
    return Next(script_.colorAnswers, "colour dialog");
  }
  void ShowError(HWND owner, const std::string& caption, const std::string& text) override;
  void ShowAbout(win32::TForm2& aboutBox) override { script_.aboutShown.push_back(&aboutBox); }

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

// The main window with a counter on whole rebuilds of the working copy and on redraw
// requests for single cells.
class CountingForm : public win32::TForm1 {
 public:
  using TForm1::TForm1;
  int rebuilds = 0;
  int cellRedraws = 0;

 protected:
  void WorkingCopyChanged(const Picture& copy) override {
    ++rebuilds;
    TForm1::WorkingCopyChanged(copy);
  }
  void CellChanged(int x, int y) override {
    ++cellRedraws;
    TForm1::CellChanged(x, y);
  }
};

// What a window draws, read back through WM_PRINTCLIENT into a 32-bit memory bitmap.
struct Drawn {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows top first
  // The colour at (x, y) as a TColor (0x00BBGGRR).
  TColor At(int x, int y) const;
};
Drawn DrawnBy(HWND window);

// The cursor a window shows while the pointer is over its client area.
HCURSOR CursorOver(HWND window);
HCURSOR SystemCursor(const wchar_t* id);

// The pointer in a window's own coordinates, as the system sends it.
LPARAM At(int x, int y);

class FormTest : public ::testing::Test {
 protected:
  // Creates the window as start-up does, with the given first argument.
  void Create(const std::string& firstArgument = {});
  // Creates the window on an accepted picture written from spec.
  void CreateLoaded(const BmpSpec& spec, const std::string& name = "s.bmp");
  // Shows the window and lets it paint.
  void Show();

  // Writes a picture file into the test's folder and returns its path.
  std::string WriteBmp(const std::string& name, const BmpSpec& spec);
  // A menu command, as a click on its item sends it.
  void Command(UINT command);
  // Opens path through "&Open BMP".
  void Open(const std::string& path);
  // Presses, moves and releases the left button on the enlarged view.
  void Press(int x, int y);
  void Move(int x, int y);
  void Release(int x, int y);
  // A left click on a control at (x, y) of its own.
  static void Click(HWND control, int x, int y);

  // Whether "&Mask Icon", "&Save ICO" and "&Refresh" are all enabled, or all disabled.
  bool EditingItemsEnabled() const;
  bool EditingItemsDisabled() const;

  TempDir dir;
  DialogScript script;
  std::unique_ptr<CountingForm> form;
};

}  // namespace gw::test
