#pragma once

#include "platform/windows_api.h"

#include <memory>
#include <string>

#include "ui/form_layout.h"
#include "ui/form_view.h"
#include "ui/main_form.h"
#include "ui/win32/bevel_panel.h"
#include "ui/win32/dialogs.h"
#include "ui/win32/image_control.h"
#include "ui/win32/window.h"

namespace gw::win32 {

class AboutBox;

// The main window on the system's own windows: its controls and menu, drawn with GDI from
// what the core holds. Every command and pointer event goes to the form's handler through
// its dispatcher.
class MainWindow : public Window, private ui::FormView {
 public:
  // The menu commands' identifiers, named after their items.
  enum Command : UINT {
    OpenBMP1 = 101,
    Selectcolor1,
    Painttotoggletransparency1,
    SaveICO1,
    Refresh1,
    About1,
  };
  // The accelerators' commands: this plus the key's place in ui::kAccelerators.
  static constexpr UINT kFirstAcceleratorCommand = 201;
  // "&Mask Icon" opens a submenu and has no command of its own: it is found by position.
  static constexpr UINT kMaskIcon1Position = 1;

  // Creates the window, hidden, with its menu and controls. dialogs answers the form's
  // dialogs; the common dialogs when none is given.
  explicit MainWindow(std::unique_ptr<ui::FormDialogs> dialogs = nullptr);
  ~MainWindow() override;

  ui::TForm1& Form() { return form_; }
  const ui::TForm1& Form() const { return form_; }
  const IconCore& Core() const { return form_.Core(); }
  // The About box that the common dialogs show for "&About".
  void SetAboutBox(AboutBox* aboutBox) {
    if (common_) common_->SetAboutBox(aboutBox);
  }
  // Closing the main window ends the message loop; a window made by a test does not.
  void SetQuitOnClose(bool quit) { quitOnClose_ = quit; }

  // The status line as it is shown.
  std::string StatusText() const;
  // The pixel density the window is laid out for: its monitor's.
  int Dpi() const { return dpi_; }

  // The message loop's step before TranslateMessage: a key of the accelerator table pressed
  // in this window or one of its controls becomes its command. True when it did, and the
  // message is then done with.
  bool TranslateAccelerators(MSG& message);

  // Controls, under the names the layout gives them.
  HMENU MainMenu1 = nullptr;
  HMENU MaskIcon1 = nullptr;  // the submenu of "&Mask Icon"
  HWND StatusBar1 = nullptr;
  BevelPanel Panel1;
  ImageControl Image2;
  BevelPanel Panel2;
  ImageControl Image1;
  HWND Hints = nullptr;           // the tooltip window that shows the swatch's hint
  HACCEL Accelerators = nullptr;  // ui::kAccelerators, in no menu

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // --- What the core and the form tell their view, by the control each one changes. ---
  // Image1 and the swatch around it.
  void PreviewChanged(const Picture& source, int left, int top, int width, int height) override;
  void SwatchColorChanged(TColor color) override;
  // Image2.
  void WorkingCopyChanged(const Picture& copy) override;
  void CellChanged(int x, int y) override;
  void ViewShownChanged(bool shown) override;
  void SetViewCursor(ui::TCursor cursor) override;
  // The status bar, the menu bar and the boxes above the window.
  void StatusTextChanged(const std::string& text) override;
  void EditingItemsEnabledChanged(bool enabled) override;
  void ReleasePointer() override;
  void ShowError(const std::string& caption, const std::string& text) override;

 private:
  void BuildMenu();
  void BuildControls();
  void AddHint(HWND control);
  // Sizes the frame so that the client area below the menu bar is exactly the layout's.
  void FitFrameToClient();
  // A length of the layout at the window's density.
  int Px(int pixels) const { return ui::layout::Scaled(pixels, dpi_); }
  // Places every control, and sizes the font and the icons, for the window's density.
  void LayOut();
  // The enlarged view: a whole number of screen pixels a cell of the picture shown, centred
  // in its panel; the core maps the pointer by its size.
  void PlaceView();
  // The preview: one screen pixel a picture pixel, centred in the swatch.
  void PlacePreview();
  void RunCommand(UINT command);
  void BuildAccelerators();
  void RunAccelerator(UINT command);

  std::unique_ptr<ui::FormDialogs> MakeCommonDialogs();

  CommonDialogs* common_ = nullptr;  // dialogs_ when the window made them itself
  std::unique_ptr<ui::FormDialogs> dialogs_;
  HFONT font_ = nullptr;
  HICON icon_ = nullptr, smallIcon_ = nullptr;
  int dpi_ = 96;
  bool quitOnClose_ = false;
  ui::TForm1 form_;
};

}  // namespace gw::win32
