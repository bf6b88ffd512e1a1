#include "ui/win32/dialogs.h"

#include "ui/win32/about_box.h"
#include "ui/win32/color_ref.h"
#include "ui/win32/wide_text.h"
#include "ui/window_texts.h"

namespace gw::win32 {

namespace {

// Long paths are allowed by the dialogs; this is room for a long one, not a limit on it.
constexpr std::size_t kFileNameCapacity = 32768;

}  // namespace

std::wstring CommonDialogFilter(const std::string& filter) {
  std::wstring out = Wide(filter);
  for (wchar_t& c : out)
    if (c == L'|') c = L'\0';
  out.push_back(L'\0');
  out.push_back(L'\0');
  return out;
}

OpenFileNameRequest::OpenFileNameRequest(HWND owner, const ui::FileDialogRequest& request)
    : filter(CommonDialogFilter(request.Filter)),
      fileName(kFileNameCapacity, L'\0'),
      initialDir(Wide(request.InitialFolder)) {
  const std::wstring last = Wide(request.FileName);
  last.copy(fileName.data(), fileName.size() - 1);
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = fileName.data();
  ofn.nMaxFile = static_cast<DWORD>(fileName.size());
  ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
  // OFN_EXPLORER for the modern dialog; no OFN_NOCHANGEDIR, so a confirmed file's folder
  // becomes the current directory; no default extension, so a name is used as typed.
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | (request.OverwritePrompt ? OFN_OVERWRITEPROMPT : 0);
}

CHOOSECOLORW ColorDialogRequest(HWND owner, TColor initial, COLORREF* customColors) {
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = owner;
  cc.rgbResult = ToColorRef(initial);
  cc.lpCustColors = customColors;
  // CC_RGBINIT only makes the dialog open on rgbResult; no other option.
  cc.Flags = CC_RGBINIT;
  return cc;
}

std::optional<std::string> CommonDialogs::OpenFileName(const ui::FileDialogRequest& request) {
  OpenFileNameRequest dialog(owner_, request);
  if (!GetOpenFileNameW(&dialog.ofn)) return std::nullopt;
  return Utf8(dialog.fileName.data());
}

std::optional<std::string> CommonDialogs::SaveFileName(const ui::FileDialogRequest& request) {
  OpenFileNameRequest dialog(owner_, request);
  if (!GetSaveFileNameW(&dialog.ofn)) return std::nullopt;
  return Utf8(dialog.fileName.data());
}

std::optional<TColor> CommonDialogs::ChooseColor(TColor initial) {
  CHOOSECOLORW cc = ColorDialogRequest(owner_, initial, customColors_);
  if (!ChooseColorW(&cc)) return std::nullopt;
  return FromColorRef(cc.rgbResult);
}

void ShowErrorBox(HWND owner, const std::string& caption, const std::string& text) {
  MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), kErrorBoxType);
}

bool CommonDialogs::ConfirmDiscardMarks() {
  return MessageBoxW(owner_, Wide(msg::kDiscardMarksText).c_str(),
                     Wide(msg::kApplicationTitle).c_str(), kDiscardBoxType) == IDOK;
}

void CommonDialogs::ShowAbout() {
  if (aboutBox_) aboutBox_->ShowModal();
}

}  // namespace gw::win32
