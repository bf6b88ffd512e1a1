#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "core/icon_core.h"
#include "core/icon_view.h"
#include "win32/bevel_panel.h"
#include "win32/dialogs.h"
#include "win32/image_control.h"
#include "win32/window.h"

namespace gw::win32 {

class TForm2;

// The main window: its controls, menu and dialogs, and every handler. The editing model
// is its icon core's: the handlers forward each event to the core, and the window draws
// what the core tells it has changed.
class TForm1 : public Window, private gw::IconView {
 public:
  // The layout, in pixels of the client area (below the menu bar).
  static constexpr int kLeft = 200, kTop = 109;
  static constexpr int kClientWidth = 359, kClientHeight = 302;
  static constexpr int kStatusBarHeight = 22;

  // The menu commands' identifiers, named after their items.
  enum Command : UINT {
    OpenBMP1 = 101,
    Selectcolor1,
    Painttotoggletransparency1,
    SaveICO1,
    Refresh1,
    About1,
  };
  // "&Mask Icon" opens a submenu and has no command of its own: it is found by position.
  static constexpr UINT kMaskIcon1Position = 1;

  // Creates the window, hidden, with its menu and controls. dialogs answers every modal
  // the window shows; the common dialogs when none is given.
  explicit TForm1(std::unique_ptr<Dialogs> dialogs = nullptr);
  ~TForm1() override;

  // The window's creation: start values, then the picture named by the first command-line
  // argument when it names an existing file. Errors go to the error box.
  void FormCreate(const std::string& firstArgument);
  // The About box "&About" shows; without one the command does nothing.
  void SetAboutBox(TForm2* aboutBox) { Form2 = aboutBox; }
  // Closing the main window ends the message loop; a window made by a test does not.
  void SetQuitOnClose(bool quit) { quitOnClose_ = quit; }

  IconCore& Core() { return core_; }
  const IconCore& Core() const { return core_; }

  // Handlers.
  void OpenBMP1Click();
  void Selectcolor1Click();
  void Painttotoggletransparency1Click();
  void SaveICO1Click();
  void Refresh1Click();
  void About1Click();
  void Panel2Click();
  void Image1Click();
  // A file dropped on the window: opened as "&Open BMP" opens a file confirmed in its
  // dialog.
  void FormDropFile(const std::string& path);
  // The enlarged view's pointer, in view pixels from its top-left corner.
  void Image2MouseDown(int X, int Y);
  void Image2MouseMove(int X, int Y);
  void Image2MouseUp(int X, int Y);

  // Runs one handler to completion: no exception leaves it. A failure gives up any held
  // pointer and any highlighted menu item, then shows the error box with the message and
  // a final ".".
  template <class Handler>
  void Dispatch(Handler&& handler) noexcept;

  // The status line as it is shown.
  std::string StatusText() const;

  // Controls, under the names the layout gives them.
  HMENU MainMenu1 = nullptr;
  HMENU MaskIcon1 = nullptr;  // the submenu of "&Mask Icon"
  HWND StatusBar1 = nullptr;
  BevelPanel Panel1;
  ImageControl Image2;
  BevelPanel Panel2;
  ImageControl Image1;
  HWND Hints = nullptr;  // the tooltip window that shows the swatch's hint
  // The dialogs' own state: the path last confirmed in each file dialog and the colour
  // last confirmed in the colour dialog (black until then, whatever the swatch shows).
  FileDialogSettings OpenDialog1;
  FileDialogSettings SaveDialog1;
  TColor ColorDialog1Color = clBlack;
  TForm2* Form2 = nullptr;

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // --- What the core tells its view. ---
  void PreviewChanged(const Picture& source, int left, int top, int width, int height) override;
  void SwatchColorChanged(TColor color) override;
  void WorkingCopyChanged(const Picture& copy) override;
  void CellChanged(int x, int y) override;
  void ViewShownChanged(bool shown) override;
  void StatusTextChanged(const std::string& text) override;
  void EditingItemsEnabledChanged(bool enabled) override;

 private:
  void BuildMenu();
  void BuildControls();
  void AddHint(HWND control);
  // Sizes the frame so that the client area below the menu bar is exactly the layout's.
  void FitFrameToClient();
  void RunCommand(UINT command);
  void OpenConfirmedFile(const std::string& path);
  void FinishOpen();
  void ShowError(const std::exception& error);

  std::unique_ptr<Dialogs> dialogs_;
  HFONT font_ = nullptr;
  HICON icon_ = nullptr, smallIcon_ = nullptr;
  bool quitOnClose_ = false;
  IconCore core_{*this};
};

template <class Handler>
void TForm1::Dispatch(Handler&& handler) noexcept {
  try {
    try {
      handler();
    } catch (const std::exception& error) {
      ShowError(error);
    }
  } catch (...) {
    // The error box itself failed (out of memory); there is nothing left to tell the user
    // with, and the system cannot unwind through its window procedure.
  }
}

}  // namespace gw::win32
