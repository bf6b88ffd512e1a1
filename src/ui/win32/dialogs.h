#pragma once

#include <windows.h>

#include <commdlg.h>
// <commdlg.h> makes ChooseColor a macro for ChooseColorA or ChooseColorW; the seam's method
// of that name must stay one name in every file, and the calls name ChooseColorW.
#undef ChooseColor

#include <optional>
#include <string>
#include <vector>

#include "platform/tcolor.h"

namespace gw::win32 {

class TForm2;

// What a file dialog is asked to show. The filter is name|pattern pairs, the first one
// selected; Flags are the OPENFILENAMEW options; FileName is the path last confirmed in
// this dialog, filled in when it opens again; InitialDir, when not empty, the folder it
// opens in.
struct FileDialogSettings {
  std::string Filter;
  DWORD Flags = 0;
  std::string FileName;
  std::string InitialDir;
};

// Every modal the main window shows goes through here, so tests can answer them without
// running a modal loop. Each call returns only once the user has answered.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The confirmed path, or nothing when cancelled.
  virtual std::optional<std::string> OpenFileName(HWND owner, const FileDialogSettings& dialog) = 0;
  virtual std::optional<std::string> SaveFileName(HWND owner, const FileDialogSettings& dialog) = 0;
  // Opens on initial; the confirmed colour, or nothing when cancelled.
  virtual std::optional<TColor> ChooseColor(HWND owner, TColor initial) = 0;
  // A modal box with an error icon and one OK button.
  virtual void ShowError(HWND owner, const std::string& caption, const std::string& text) = 0;
  virtual void ShowAbout(TForm2& aboutBox) = 0;
};

// The common dialogs and MessageBoxW.
class CommonDialogs : public Dialogs {
 public:
  std::optional<std::string> OpenFileName(HWND owner, const FileDialogSettings& dialog) override;
  std::optional<std::string> SaveFileName(HWND owner, const FileDialogSettings& dialog) override;
  std::optional<TColor> ChooseColor(HWND owner, TColor initial) override;
  void ShowError(HWND owner, const std::string& caption, const std::string& text) override;
  void ShowAbout(TForm2& aboutBox) override;

 private:
  // The colour dialog's custom colours: the user's own for as long as the program runs.
  COLORREF customColors_[16] = {};
};

// A file dialog's request as GetOpenFileNameW and GetSaveFileNameW take it, with the
// buffers it points into; apart so that tests can look at it without a modal loop.
struct FileDialogRequest {
  explicit FileDialogRequest(HWND owner, const FileDialogSettings& settings);
  FileDialogRequest(const FileDialogRequest&) = delete;
  FileDialogRequest& operator=(const FileDialogRequest&) = delete;

  OPENFILENAMEW ofn{};
  std::wstring filter;            // pairs separated by NULs, ending in two
  std::vector<wchar_t> fileName;  // the path typed or chosen
  std::wstring initialDir;        // empty: none
};

// The colour dialog's request: opens on initial, custom colours in customColors.
CHOOSECOLORW ColorDialogRequest(HWND owner, TColor initial, COLORREF* customColors);

// The error box's type: an error icon and one OK button.
inline constexpr UINT kErrorBoxType = MB_OK | MB_ICONERROR;

// A name|pattern filter as the file dialogs take it: every '|' becomes a NUL, and two NULs
// end the list.
std::wstring CommonDialogFilter(const std::string& filter);

}  // namespace gw::win32
