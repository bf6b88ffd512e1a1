#pragma once

#include <memory>
#include <string>

#include <QMainWindow>

#include "core/icon_core.h"
#include "platform/messages.h"
#include "ui/main/bevel_panel.h"
#include "ui/main/dialogs.h"
#include "ui/main/image_control.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;

namespace gw::ui {

class TForm2;

// The main window: its controls, menu and dialogs, and every handler. The editing state
// and the operations on it are the icon core's; this class gives the core its window
// points with real controls.
class TForm1 : public QMainWindow, public gw::IconCore {
 public:
  // The layout, in pixels of the client area (below the menu bar).
  static constexpr int kLeft = 200, kTop = 109;
  static constexpr int kClientWidth = 359, kClientHeight = 302;
  static constexpr int kStatusBarHeight = 22;

  // dialogs answers every modal the window shows; the real ones when none is given.
  explicit TForm1(std::unique_ptr<Dialogs> dialogs = nullptr, QWidget* parent = nullptr);
  ~TForm1() override;

  // The window's creation: start values, then the picture named by the first command-line
  // argument when it names an existing file. Errors go to the error box.
  void FormCreate(const std::string& firstArgument);
  // The About box "&About" shows; without one the command does nothing.
  void SetAboutBox(TForm2* aboutBox) { Form2 = aboutBox; }

  // Handlers.
  void OpenBMP1Click();
  void Selectcolor1Click();
  void Painttotoggletransparency1Click();
  void SaveICO1Click();
  void Refresh1Click();
  void About1Click();
  void Panel2Click();
  void Image1Click();

  // Runs one handler to completion: no exception leaves it. A failure gives up any held
  // pointer, then shows the error box with the message and a final ".".
  template <class Handler>
  void Dispatch(Handler&& handler) noexcept;

  std::string StatusText() const;

  // Controls, under the names the layout gives them.
  QAction* OpenBMP1 = nullptr;
  QAction* MaskIcon1 = nullptr;
  QAction* Selectcolor1 = nullptr;
  QAction* Painttotoggletransparency1 = nullptr;
  QAction* SaveICO1 = nullptr;
  QAction* Refresh1 = nullptr;
  QAction* About1 = nullptr;
  QMenu* MaskIcon1Menu = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  BevelPanel* Panel1 = nullptr;
  ImageControl* Image2 = nullptr;
  BevelPanel* Panel2 = nullptr;
  ImageControl* Image1 = nullptr;
  // The dialogs' own state: the path last confirmed in each file dialog and the colour
  // last confirmed in the colour dialog (black until then, whatever the swatch shows).
  FileDialogSettings OpenDialog1{msg::kOpenFilter, false, {}};
  FileDialogSettings SaveDialog1{msg::kSaveFilter, true, {}};
  TColor ColorDialog1Color = clBlack;
  TForm2* Form2 = nullptr;

  // --- Window points of the icon core. ---
  const Picture& Image1Picture() const override;
  void SetImage1Picture(Picture picture) override;
  int Image1Width() const override;
  int Image1Height() const override;
  void SetImage1Position(int left, int top) override;
  int Panel2Width() const override;
  int Panel2Height() const override;
  TColor Panel2Color() const override;
  void SetPanel2Color(TColor color) override;
  Picture& Image2Picture() override;
  void SetImage2Picture(Picture picture) override;
  void Image2Changed() override;
  int Image2Width() const override;
  int Image2Height() const override;
  void SetImage2Visible(bool visible) override;
  void SetStatusText(const std::string& text) override;
  void EnableEditingMenus() override;

 private:
  void BuildMenu();
  void BuildControls();
  void OnTriggered(QAction* action, void (TForm1::*handler)());
  QAction* AddCommand(const char* caption, void (TForm1::*handler)());
  void ShowError(const std::exception& error);

  std::unique_ptr<Dialogs> dialogs_;
  QLabel* statusText_ = nullptr;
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
    // with, and Qt must not see the exception.
  }
}

}  // namespace gw::ui
