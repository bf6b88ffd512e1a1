#pragma once

#include <memory>
#include <string>

#include <QMainWindow>

#include "core/icon_core.h"
#include "core/icon_view.h"
#include "ui/main/bevel_panel.h"
#include "ui/main/dialogs.h"
#include "ui/main/image_control.h"
#include "window/window_texts.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;

namespace gw::ui {

class TForm2;

// The main window: its controls, menu and dialogs, and every handler. The editing model
// is its icon core's: the handlers forward each event to the core, and the window draws
// what the core tells it has changed.
class TForm1 : public QMainWindow, private gw::IconView {
  Q_OBJECT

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

  // The editing model the window shows.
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
  // pointer and the menu bar's highlight, then shows the error box with the message and a
  // final ".".
  template <class Handler>
  void Dispatch(Handler&& handler) noexcept;

  // The status line as it is shown.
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

 protected:
  // Qt's drag and drop: a drag that carries local files may drop on the window.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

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
  // Connects a control's signal to a handler, through the dispatcher.
  template <class Sender, class Signal, class... Args>
  void Route(Sender* sender, Signal signal, void (TForm1::*handler)(Args...));
  QAction* AddCommand(const char* caption, void (TForm1::*handler)());
  void ShowError(const std::exception& error);
  // The steps of "&Open BMP" once a file was confirmed.
  void OpenConfirmedFile(const std::string& path);
  // What "&Open BMP" does last, whether or not a file was chosen.
  void FinishOpen();

  std::unique_ptr<Dialogs> dialogs_;
  QLabel* statusText_ = nullptr;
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
    // with, and Qt must not see the exception.
  }
}

}  // namespace gw::ui
