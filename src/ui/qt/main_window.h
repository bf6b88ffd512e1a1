#pragma once

#include <memory>
#include <string>

#include <QMainWindow>

#include "ui/form_view.h"
#include "ui/main_form.h"
#include "ui/qt/bevel_panel.h"
#include "ui/qt/dialogs.h"
#include "ui/qt/image_control.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;

namespace gw::qt {

class AboutBox;

// The main window on Qt Widgets: its controls and menu, drawn from what the core holds.
// Every event goes to the form's handler through its dispatcher.
class MainWindow : public QMainWindow, private ui::FormView {
  Q_OBJECT

 public:
  // dialogs answers the form's dialogs; Qt's own when none is given.
  explicit MainWindow(std::unique_ptr<ui::FormDialogs> dialogs = nullptr,
                      QWidget* parent = nullptr);
  ~MainWindow() override;

  ui::TForm1& Form() { return form_; }
  const ui::TForm1& Form() const { return form_; }
  const IconCore& Core() const { return form_.Core(); }
  // The About box that Qt's dialogs show for "&About".
  void SetAboutBox(AboutBox* aboutBox);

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

 protected:
  // Qt's drag and drop: a drag that carries local files may drop on the window.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // The close button, the system menu and Alt+F4: the form may keep the window open.
  void closeEvent(QCloseEvent* event) override;
  // The window losing the focus takes the pointer from a stroke.
  void changeEvent(QEvent* event) override;

  // --- What the core and the form tell their view. ---
  void PreviewChanged(const Picture& source, int left, int top, int width, int height) override;
  void SwatchColorChanged(TColor color) override;
  void WorkingCopyChanged(const Picture& copy) override;
  void CellChanged(int x, int y) override;
  void ViewShownChanged(bool shown) override;
  void StatusTextChanged(const std::string& text) override;
  void EditingItemsEnabledChanged(bool enabled) override;
  void SetViewCursor(ui::TCursor cursor) override;
  void ReleasePointer() override;
  void ShowError(const std::string& caption, const std::string& text) override;

 private:
  void BuildMenu();
  void BindAccelerators();
  void BuildControls();
  // Connects a control's signal to a form handler, through the dispatcher.
  template <class Sender, class Signal, class... Args>
  void Route(Sender* sender, Signal signal, void (ui::TForm1::*handler)(Args...));
  QAction* AddCommand(const char* caption, void (ui::TForm1::*handler)());
  // A menu, a lost focus or the like took the pointer from the view.
  void CancelPointerMode();

  std::unique_ptr<ui::FormDialogs> MakeQtDialogs();

  QtDialogs* qtDialogs_ = nullptr;  // dialogs_ when the window made them itself
  std::unique_ptr<ui::FormDialogs> dialogs_;
  QLabel* statusText_ = nullptr;
  ui::TForm1 form_;
};

}  // namespace gw::qt
