#pragma once

#include "platform/windows_api.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bmp_builder.h"
#include "support/temp_dir.h"
#include "ui/main_form.h"
#include "ui/win32/dialogs.h"
#include "ui/win32/main_window.h"

namespace gw::test {

// Kept by the test, so that it outlives the window: the answers its dialogs give in turn
// and what the window showed. What the form asks of the dialogs is the form's tests'
// business.
struct Record {
  std::vector<std::optional<std::string>> files;  // open and save dialogs alike
  std::vector<std::optional<TColor>> colours;
  std::size_t filesAsked = 0, coloursAsked = 0, aboutAsked = 0;
  std::vector<bool> discardAnswers;  // true discards the marks, false goes back
  std::size_t discardAsked = 0;
  struct ErrorBox {
    std::string text;
    bool windowVisible;  // whether the main window was on screen under the box
    HWND capture;        // who held the pointer while the box was up
    bool menuItemLit;    // whether an item of the menu bar was still highlighted
  };
  std::vector<ErrorBox> errors;
};

class FakeDialogs : public ui::FormDialogs {
 public:
  explicit FakeDialogs(Record& record) : record_(record) {}
  std::optional<std::string> OpenFileName(const ui::FileDialogRequest&) override { return File(); }
  std::optional<std::string> SaveFileName(const ui::FileDialogRequest&) override { return File(); }
  std::optional<TColor> ChooseColor(TColor) override;
  void ShowAbout() override { ++record_.aboutAsked; }
  bool ConfirmDiscardMarks() override;

 private:
  std::optional<std::string> File();
  Record& record_;
};

// The main window with its error box answered by the test, and counters on whole
// rebuilds of the working copy and on redraw requests for single cells.
class CountingWindow : public win32::MainWindow {
 public:
  explicit CountingWindow(Record& record)
      : MainWindow(std::make_unique<FakeDialogs>(record)), record_(record) {}
  int rebuilds = 0;
  int cellRedraws = 0;

 protected:
  void CellChanged(int x, int y) override {
    ++cellRedraws;
    MainWindow::CellChanged(x, y);
  }
  void WorkingCopyChanged(const Picture& copy) override {
    MainWindow::WorkingCopyChanged(copy);
    ++rebuilds;
  }
  void ShowError(const std::string& caption, const std::string& text) override;

 private:
  Record& record_;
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

class WindowTest : public ::testing::Test {
 protected:
  // Creates the window as start-up does, with the given first argument.
  void Create(const std::string& firstArgument = {});
  // Creates the window on an accepted picture written from spec.
  void CreateLoaded(const BmpSpec& spec, const std::string& name = "s.bmp");
  // Shows the window and lets it paint.
  void Show();
  // Handles every message waiting, as the program's message loop does.
  void Pump();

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
  Record script;
  std::unique_ptr<CountingWindow> form;
};

}  // namespace gw::test
