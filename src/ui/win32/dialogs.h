#pragma once

#include "platform/windows_api.h"

#include <commdlg.h>
#include <shobjidl.h>
// <commdlg.h> makes ChooseColor a macro for ChooseColorA or ChooseColorW; the seam's method
// of that name must stay one name in every file, and the calls name ChooseColorW.
#undef ChooseColor

#include <optional>
#include <string>
#include <vector>

#include "platform/tcolor.h"
#include "ui/form_dialogs.h"

namespace gw::win32 {

class AboutBox;

// The form's dialogs on the system's common dialogs, owned by a window.
class CommonDialogs : public ui::FormDialogs {
 public:
  // GetOpenFileNameW, and the Common Item Dialog's save dialog (RunSaveDialog).
  std::optional<std::string> OpenFileName(const ui::FileDialogRequest& request) override;
  std::optional<std::string> SaveFileName(const ui::FileDialogRequest& request) override;
  // ChooseColorW, with the custom colours the user defined for as long as the program runs.
  std::optional<TColor> ChooseColor(TColor initial) override;
  // The box set here; without one the command does nothing.
  void ShowAbout() override;
  void SetAboutBox(AboutBox* aboutBox) { aboutBox_ = aboutBox; }
  // A message box over the owner: OK discards, Cancel (and Escape) goes back.
  bool ConfirmDiscardMarks() override;
  // The window the dialogs belong to, once it exists.
  void SetOwner(HWND owner) { owner_ = owner; }

 private:
  COLORREF customColors_[16] = {};
  HWND owner_ = nullptr;
  AboutBox* aboutBox_ = nullptr;
};

// A file dialog's request as GetOpenFileNameW and GetSaveFileNameW take it, with the
// buffers it points into; apart so that tests can look at it without a modal loop.
struct OpenFileNameRequest {
  OpenFileNameRequest(HWND owner, const ui::FileDialogRequest& request);
  OpenFileNameRequest(const OpenFileNameRequest&) = delete;
  OpenFileNameRequest& operator=(const OpenFileNameRequest&) = delete;

  OPENFILENAMEW ofn{};
  std::wstring filter;            // pairs separated by NULs, ending in two
  std::vector<wchar_t> fileName;  // the path typed or chosen
  std::wstring initialDir;        // empty: none
};

// The save dialog's request as the Common Item Dialog takes it; apart so that tests can
// look at it without a modal loop. No title and no default extension: a name typed without
// one is used as typed.
struct SaveDialogRequest {
  explicit SaveDialogRequest(const ui::FileDialogRequest& request);

  std::vector<std::wstring> typeNames, typeSpecs;  // one of each per filter entry
  std::wstring fileName;  // the name last confirmed, without its folder; empty: none
  std::wstring folder;    // where it opens: that name's folder, else the request's; may be empty
  bool overwritePrompt = false;
};
// Sets dialog up as request says: its file types with the first chosen, the options (the
// question before replacing a file is RunSaveDialog's own, not the dialog's), the name and
// the folder. Fails only where the system does.
HRESULT PrepareSaveDialog(IFileSaveDialog& dialog, const SaveDialogRequest& request);
// Shows the save dialog over owner until a name is confirmed (the path, as typed) or it is
// cancelled (nothing). A name ui::SaveNameRefusal refuses is refused inside the dialog as
// it is confirmed, before any question about replacing the file: the error box shows over
// the dialog, which stays open for another name. With the request's OverwritePrompt, an
// existing file is replaced only once the user answers Yes to msg::kReplaceQuestion. Where the
// system has no such dialog, the older one is shown, and the form refuses such a name once it has
// closed.
std::optional<std::string> RunSaveDialog(HWND owner, const ui::FileDialogRequest& request);

// The colour dialog's request: opens on initial, custom colours in customColors.
CHOOSECOLORW ColorDialogRequest(HWND owner, TColor initial, COLORREF* customColors);

// The error box's type: an error icon and one OK button.
inline constexpr UINT kErrorBoxType = MB_OK | MB_ICONERROR;
// The question before marks not yet saved are lost: a warning, OK to discard them and
// Cancel, the default, to go back.
inline constexpr UINT kDiscardBoxType = MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2;
// The question before a confirmed name that exists is replaced: Yes replaces it, No (the
// default) goes back to the dialog.
inline constexpr UINT kReplaceBoxType = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;
// The error box over owner.
void ShowErrorBox(HWND owner, const std::string& caption, const std::string& text);

// A name|pattern filter as the file dialogs take it: every '|' becomes a NUL, and two NULs
// end the list.
std::wstring CommonDialogFilter(const std::string& filter);

}  // namespace gw::win32
