#include "ui/win32/dialogs.h"
// Trap: <windows.h> makes FormatMessage a macro for FormatMessageW, which would rename the
// program's own FormatMessage of errors.h here; the system's is not used in this file.
#undef FormatMessage

#include "platform/errors.h"
#include "ui/main_form.h"
#include "ui/win32/about_box.h"
#include "ui/win32/color_ref.h"
#include "ui/win32/wide_text.h"
#include "ui/window_texts.h"

namespace gw::win32 {

namespace {

// Long paths are allowed by the dialogs; this is room for a long one, not a limit on it.
constexpr std::size_t kFileNameCapacity = 32768;

// A COM object's one reference held for a scope.
template <class T>
struct ComRef {
  T* p = nullptr;
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
};

std::wstring FileSystemPath(IShellItem* item) {
  PWSTR path = nullptr;
  if (!item || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return {};
  std::wstring out(path);
  CoTaskMemFree(path);
  return out;
}

// The path confirmed in dialog, as typed, while it asks its events whether it may close.
// Trap: Wine's dialog adds the chosen type's extension to a name typed with another one or
// none ("tool.exe" becomes "tool.exe.ico"), though no default extension was set; the name
// is used as typed, as the older dialog used it.
std::wstring PathAsTyped(IFileDialog* dialog) {
  std::wstring path;
  ComRef<IShellItem> item;
  if (SUCCEEDED(dialog->GetResult(&item.p))) path = FileSystemPath(item.p);
  PWSTR typed = nullptr;
  if (FAILED(dialog->GetFileName(&typed)) || !typed) return path;
  std::wstring name(typed);
  CoTaskMemFree(typed);
  name = name.substr(name.find_last_of(L"\\/") + 1);
  const std::size_t slash = path.find_last_of(L"\\/");
  if (path.empty() || slash == std::wstring::npos) return path;
  const std::wstring got = path.substr(slash + 1);
  // Only an extension added after the whole typed name is taken off again.
  if (!name.empty() && got.size() > name.size() && got[name.size()] == L'.' &&
      _wcsnicmp(got.c_str(), name.c_str(), name.size()) == 0 &&
      got.find(L'.', name.size() + 1) == std::wstring::npos)
    path = path.substr(0, slash + 1) + got.substr(0, name.size());
  return path;
}

bool IsExistingFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

HWND WindowOf(IFileDialog* dialog) {
  HWND window = nullptr;
  ComRef<IOleWindow> ole;
  if (SUCCEEDED(dialog->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&ole.p))))
    ole->GetWindow(&window);
  return window;
}

// Decides, inside the dialog, whether a confirmed name may close it: never one the window
// does not write to, and an existing file only once the user says it may be replaced. The
// dialog is told to ask nothing itself, since it would ask about the name with its added
// extension, and before the refusal.
class SaveNameEvents final : public IFileDialogEvents {
 public:
  explicit SaveNameEvents(bool askBeforeReplacing) : askBeforeReplacing_(askBeforeReplacing) {}

  IFACEMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IFileDialogEvents) {
      *out = static_cast<IFileDialogEvents*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  IFACEMETHODIMP_(ULONG) AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
  }
  IFACEMETHODIMP_(ULONG) Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  // S_FALSE keeps the dialog open.
  IFACEMETHODIMP OnFileOk(IFileDialog* dialog) override {
    const std::wstring path = PathAsTyped(dialog);
    if (path.empty()) return S_FALSE;
    if (const auto refusal = ui::SaveNameRefusal(Utf8(path))) {
      ShowErrorBox(WindowOf(dialog), msg::kApplicationTitle, *refusal);
      return S_FALSE;
    }
    if (askBeforeReplacing_ && IsExistingFile(path)) {
      const std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
      const std::wstring question = Wide(FormatMessage(msg::kReplaceQuestion, Utf8(name)));
      if (MessageBoxW(WindowOf(dialog), question.c_str(), Wide(msg::kApplicationTitle).c_str(),
                      kReplaceBoxType) != IDYES)
        return S_FALSE;
    }
    chosen_ = path;
    return S_OK;
  }
  IFACEMETHODIMP OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE* response) override {
    *response = FDEOR_ACCEPT;  // asked in OnFileOk
    return S_OK;
  }
  IFACEMETHODIMP OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
  IFACEMETHODIMP OnFolderChange(IFileDialog*) override { return S_OK; }
  IFACEMETHODIMP OnSelectionChange(IFileDialog*) override { return S_OK; }
  IFACEMETHODIMP OnShareViolation(IFileDialog*, IShellItem*,
                                  FDE_SHAREVIOLATION_RESPONSE* response) override {
    *response = FDESVR_DEFAULT;
    return S_OK;
  }
  IFACEMETHODIMP OnTypeChange(IFileDialog*) override { return S_OK; }

  // The name the dialog closed on, as typed; empty before one.
  const std::wstring& Chosen() const { return chosen_; }

 private:
  ~SaveNameEvents() = default;
  bool askBeforeReplacing_;
  std::wstring chosen_;
  LONG refs_ = 1;
};

// COM for the calling thread for as long as it is held, when it was not on already.
struct ComApartment {
  ComApartment() : ok(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (ok) CoUninitialize();
  }
  bool ok;
};

std::optional<std::string> RunOlderSaveDialog(HWND owner, const ui::FileDialogRequest& request) {
  OpenFileNameRequest dialog(owner, request);
  if (!GetSaveFileNameW(&dialog.ofn)) return std::nullopt;
  return Utf8(dialog.fileName.data());
}

}  // namespace

SaveDialogRequest::SaveDialogRequest(const ui::FileDialogRequest& request)
    : overwritePrompt(request.OverwritePrompt) {
  std::wstring filter = Wide(request.Filter);
  std::vector<std::wstring> parts;
  for (std::size_t from = 0;;) {
    const std::size_t bar = filter.find(L'|', from);
    parts.push_back(filter.substr(from, bar == std::wstring::npos ? bar : bar - from));
    if (bar == std::wstring::npos) break;
    from = bar + 1;
  }
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    typeNames.push_back(parts[i]);
    typeSpecs.push_back(parts[i + 1]);
  }
  const std::wstring last = Wide(request.FileName);
  const std::size_t slash = last.find_last_of(L"\\/");
  if (!last.empty() && slash != std::wstring::npos) {
    folder = last.substr(0, slash);
    // A drive's root keeps its backslash: "C:" alone names the drive's current folder.
    if (folder.size() == 2 && folder[1] == L':') folder.push_back(L'\\');
    fileName = last.substr(slash + 1);
  } else {
    fileName = last;
    folder = Wide(request.InitialFolder);
  }
}

HRESULT PrepareSaveDialog(IFileSaveDialog& dialog, const SaveDialogRequest& request) {
  std::vector<COMDLG_FILTERSPEC> types;
  for (std::size_t i = 0; i < request.typeNames.size(); ++i)
    types.push_back({request.typeNames[i].c_str(), request.typeSpecs[i].c_str()});
  HRESULT hr = dialog.SetFileTypes(static_cast<UINT>(types.size()), types.data());
  if (SUCCEEDED(hr)) hr = dialog.SetFileTypeIndex(1);  // one-based
  FILEOPENDIALOGOPTIONS options = 0;
  if (SUCCEEDED(hr)) hr = dialog.GetOptions(&options);
  if (FAILED(hr)) return hr;
  // The question before a file is replaced is the events' (SaveNameEvents), asked after the
  // refusal of a name the window does not write to. The folder a confirmed name was chosen
  // in becomes the current one: the form makes it so.
  options = (options | FOS_FORCEFILESYSTEM) & ~FOS_OVERWRITEPROMPT;
  hr = dialog.SetOptions(options);
  if (SUCCEEDED(hr) && !request.fileName.empty()) hr = dialog.SetFileName(request.fileName.c_str());
  if (SUCCEEDED(hr) && !request.folder.empty()) {
    ComRef<IShellItem> folder;
    // A folder that is gone leaves the system's choice.
    if (SUCCEEDED(SHCreateItemFromParsingName(request.folder.c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(&folder.p))))
      hr = dialog.SetFolder(folder.p);
  }
  return hr;
}

std::optional<std::string> RunSaveDialog(HWND owner, const ui::FileDialogRequest& request) {
  const ComApartment com;
  ComRef<IFileSaveDialog> dialog;
  if (!com.ok || FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IFileSaveDialog, reinterpret_cast<void**>(&dialog.p))))
    return RunOlderSaveDialog(owner, request);
  const SaveDialogRequest prepared(request);
  if (FAILED(PrepareSaveDialog(*dialog.p, prepared))) return RunOlderSaveDialog(owner, request);
  // Without the events no name could be refused in the dialog: the older one then.
  auto* events = new SaveNameEvents(prepared.overwritePrompt);
  DWORD cookie = 0;
  if (FAILED(dialog->Advise(events, &cookie))) {
    events->Release();
    return RunOlderSaveDialog(owner, request);
  }
  const HRESULT shown = dialog->Show(owner);
  dialog->Unadvise(cookie);
  std::optional<std::string> chosen;
  if (SUCCEEDED(shown) && !events->Chosen().empty()) chosen = Utf8(events->Chosen());
  events->Release();
  return chosen;  // nothing when cancelled
}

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
  return RunSaveDialog(owner_, request);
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
