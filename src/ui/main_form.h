#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "core/edit_mode.h"
#include "core/icon_core.h"
#include "ui/form_dialogs.h"
#include "ui/form_view.h"
#include "ui/window_texts.h"

namespace gw::ui {

// The main window's behaviour, whatever draws it: every handler, the order of its steps
// around the core, the dialogs' state and the view's cursor. A toolkit's window holds one,
// forwards each raw event to its handler through Dispatch and draws what the core holds.
class TForm1 {
 public:
  // view and dialogs must outlive the form.
  TForm1(FormView& view, FormDialogs& dialogs);
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // The editing model the window shows.
  IconCore& Core() { return core_; }
  const IconCore& Core() const { return core_; }

  // The window's creation: start values, then the picture named by the first command-line
  // argument when it names an existing file.
  void FormCreate(const std::string& firstArgument);
  // The window is about to close (its close button, its system menu, Alt+F4): CanClose
  // says whether it may. Marks changed since the last save are discarded only when the
  // user says so.
  void FormCloseQuery(bool& CanClose);
  // Asks first, as closing does, when marks not yet saved would be lost.
  void OpenBMP1Click();
  // A file dropped on the window: opened as "&Open BMP" opens a file confirmed in its
  // dialog, after the same question.
  void FormDropFile(const std::string& path);
  // The items of "&Mask Icon", "&Save ICO" and "&Refresh" do nothing while their items are
  // off: before a picture is accepted and after a load that was rejected or failed.
  void Selectcolor1Click();
  void Painttotoggletransparency1Click();
  void SaveICO1Click();
  void Refresh1Click();
  void About1Click();
  void Panel2Click();
  void Image1Click();
  // The window's accelerators (kAccelerators below), bound to no menu item: the marks go
  // back or forward by one edit. Mode, cursor and status text stay as they are.
  void Undo1Execute();
  void Redo1Execute();
  // The enlarged view's pointer, in view pixels from its top-left corner.
  void Image2MouseDown(int X, int Y);
  void Image2MouseMove(int X, int Y);
  void Image2MouseUp(int X, int Y);
  // Something took the pointer from the view before a release could reach it: a menu
  // opened, by key or by mouse, the window lost the focus, the view lost its capture. A
  // running stroke ends there, as one step of the cells it crossed, so that moves with no
  // button held paint nothing afterwards. The form ends it itself before every box and
  // dialog it shows.
  void Image2CancelMode();

  // The cursor the enlarged view shows in a mode: the cross while a masking method is
  // chosen, the arrow otherwise.
  static TCursor CursorFor(gw::EditMode mode);

  // Runs one handler to completion: no exception leaves it, since neither toolkit's event
  // loop survives one. A failure gives up the pointer, then shows the error box with the
  // message and a final "."; the handler's later steps do not run.
  template <class Handler>
  void Dispatch(Handler&& handler) noexcept {
    try {
      try {
        handler();
      } catch (const std::exception& error) {
        ShowError(error);
      }
    } catch (...) {
      // The error box itself failed (out of memory): nothing is left to tell the user
      // with, and the event loop must not see the exception.
    }
  }
  template <class... Params, class... Args>
  void Dispatch(void (TForm1::*handler)(Params...), Args&&... args) noexcept {
    Dispatch([&] { (this->*handler)(std::forward<Args>(args)...); });
  }

  // The dialogs' own state: what each file dialog is asked to show (with the path last
  // confirmed in it) and the colour last confirmed in the colour dialog (black until then,
  // whatever the swatch shows).
  FileDialogRequest OpenDialog1{msg::kOpenFilter, false, {}, {}};
  FileDialogRequest SaveDialog1{msg::kSaveFilter, true, {}, {}};
  TColor ColorDialog1Color = clBlack;

 private:
  void ShowError(const std::exception& error);
  // The dialogs, once a running stroke has ended: a modal box takes the pointer, and the
  // release would go to the box.
  FormDialogs& Modal();
  // Whether whatever is about to replace or close the picture may go on: nothing to lose,
  // or the user chose to discard the marks.
  bool MayDiscardMarks();
  // Where a file dialog opens: until a file was confirmed in it, in the current directory
  // (the folder a file confirmed in the other dialog made current); afterwards on the
  // name last confirmed, in its folder.
  static void ChooseInitialFolder(FileDialogRequest& dialog);
  void OpenConfirmedFile(const std::string& path);
  // What "&Open BMP" does last, whether or not a file was chosen.
  void FinishOpen();
  void ShowCursorOfMode();

  FormView& view_;
  FormDialogs& dialogs_;
  IconCore core_;
};

// Why a name confirmed in the save dialog is refused, in the error box's words (its final
// "." included), or nothing when an icon or cursor may be written there: never into a
// program, a driver or a resource file. Each toolkit's save dialog asks it before it closes
// and, on a refusal, shows the text and stays open.
std::optional<std::string> SaveNameRefusal(const std::string& path);

// A key pressed with Ctrl held, and the handler it runs wherever the focus is in the main
// window. Each toolkit binds these and no other keys.
struct Accelerator {
  char key;  // an upper-case letter
  bool shift;
  void (TForm1::*handler)();
};
inline constexpr Accelerator kAccelerators[] = {
    {'Z', false, &TForm1::Undo1Execute},
    {'Y', false, &TForm1::Redo1Execute},
    {'Z', true, &TForm1::Redo1Execute},
};

}  // namespace gw::ui
