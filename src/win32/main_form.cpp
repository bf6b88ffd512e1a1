#include "win32/main_form.h"

#include <commctrl.h>
#include <shellapi.h>

#include <filesystem>
#include <system_error>

#include "core/window_layout.h"
#include "platform/errors.h"
#include "platform/picture_file.h"
#include "win32/about_form.h"
#include "win32/program_resources.h"
#include "win32/wide_text.h"
#include "window/window_texts.h"

namespace gw::win32 {

namespace {

constexpr wchar_t kClassName[] = L"GlyphwrightMainWindow";
// A fixed single border with the system menu and a minimise button only: no sizing
// frame and no maximise button.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

constexpr int kPanel1Size = 280;
constexpr int kPanel1Bevel = 1, kPanel1Border = 5;
// The view fills Panel1 inside its two bevels and its border.
static_assert(kPanel1Size - 2 * (2 * kPanel1Bevel + kPanel1Border) == layout::kViewSize);
constexpr int kPanel2Left = 288;
constexpr int kPanel2Bevel = 1;
constexpr int kStatusBar1Id = 1;

std::string CurrentDirectory() {
  std::error_code ignored;
  return Utf8(std::filesystem::current_path(ignored).wstring());
}

void AppendCommand(HMENU menu, UINT command, const char* caption, bool enabled) {
  AppendMenuW(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), command, Wide(caption).c_str());
}

}  // namespace

TForm1::TForm1(std::unique_ptr<Dialogs> dialogs)
    : dialogs_(dialogs ? std::move(dialogs) : std::make_unique<CommonDialogs>()) {
  OpenDialog1 = {msg::kOpenFilter, OFN_HIDEREADONLY, {}, {}};
  SaveDialog1 = {msg::kSaveFilter, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, {}, {}};
  // The layout was drawn for this face at 11 pixels; the window keeps its pixel sizes at
  // every density, so the font does too.
  font_ =
      CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
  icon_ = LoadProgramIcon(32);
  smallIcon_ = LoadProgramIcon(16);
  RegisterClassOnce(kClassName, LoadCursorW(nullptr, IDC_ARROW),
                    reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  Create(kClassName, Wide(msg::kApplicationTitle).c_str(), kStyle, 0, kLeft, kTop, kClientWidth,
         kClientHeight, nullptr, nullptr);
  if (icon_) SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  if (smallIcon_)
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  BuildMenu();
  BuildControls();
  FitFrameToClient();
  // A picture dragged from the file manager opens as if chosen in the open dialog.
  DragAcceptFiles(Handle(), TRUE);
}

TForm1::~TForm1() {
  Destroy();
  if (font_) DeleteObject(font_);
  if (icon_) DestroyIcon(icon_);
  if (smallIcon_) DestroyIcon(smallIcon_);
}

void TForm1::BuildMenu() {
  MainMenu1 = CreateMenu();
  MaskIcon1 = CreatePopupMenu();
  AppendCommand(MaskIcon1, Selectcolor1, msg::kMenuSelectColor, true);
  AppendCommand(MaskIcon1, Painttotoggletransparency1, msg::kMenuPaint, true);
  // Only "&Mask Icon" opens a submenu; the others are commands on the bar itself and act
  // as soon as they are clicked. None has a shortcut key.
  AppendCommand(MainMenu1, OpenBMP1, msg::kMenuOpenBmp, true);
  // Usable only once a picture has been accepted; nothing disables them again.
  AppendMenuW(MainMenu1, MF_POPUP | MF_GRAYED, reinterpret_cast<UINT_PTR>(MaskIcon1),
              Wide(msg::kMenuMaskIcon).c_str());
  AppendCommand(MainMenu1, SaveICO1, msg::kMenuSaveIco, false);
  AppendCommand(MainMenu1, Refresh1, msg::kMenuRefresh, false);
  AppendCommand(MainMenu1, About1, msg::kMenuAbout, true);
  SetMenu(Handle(), MainMenu1);
}

void TForm1::BuildControls() {
  Panel1.Create(
      Handle(), {0, 0, kPanel1Size, kPanel1Size},
      {BevelPanel::Bevel::Raised, BevelPanel::Bevel::Lowered, kPanel1Bevel, kPanel1Border});
  Image2.Create(Panel1.Handle(), Panel1.ClientRect(), ImageControl::Sizing::Stretch);
  Image2.OnMouseDown = [this](ImageControl::Button, std::int32_t x, std::int32_t y) {
    Dispatch([&] { Image2MouseDown(x, y); });
  };
  Image2.OnMouseMove = [this](std::int32_t x, std::int32_t y) {
    Dispatch([&] { Image2MouseMove(x, y); });
  };
  Image2.OnMouseUp = [this](ImageControl::Button, std::int32_t x, std::int32_t y) {
    Dispatch([&] { Image2MouseUp(x, y); });
  };

  Panel2.Create(Handle(), {kPanel2Left, 0, kPanel2Left + layout::kSwatchSize, layout::kSwatchSize},
                {BevelPanel::Bevel::Lowered, BevelPanel::Bevel::None, kPanel2Bevel, 0});
  Panel2.OnClick = [this] { Dispatch([this] { Panel2Click(); }); };
  Image1.Create(Panel2.Handle(),
                {layout::kPreviewStartLeft, layout::kPreviewStartTop,
                 layout::kPreviewStartLeft + layout::kPreviewStartSize,
                 layout::kPreviewStartTop + layout::kPreviewStartSize},
                ImageControl::Sizing::AutoSize);
  Image1.OnClick = [this] { Dispatch([this] { Image1Click(); }); };

  // Placed by the layout, not by the bar itself: CCS_NORESIZE keeps the 22 rows given and
  // CCS_NOPARENTALIGN the place. No SBARS_SIZEGRIP: the window cannot be resized.
  StatusBar1 = CreateWindowExW(
      0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN, 0,
      kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight, Handle(),
      reinterpret_cast<HMENU>(kStatusBar1Id), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(StatusBar1, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  SendMessageW(StatusBar1, SB_SIMPLE, TRUE, 0);

  Hints = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                          WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  AddHint(Panel2.Handle());
  AddHint(Image1.Handle());
}

void TForm1::AddHint(HWND control) {
  const std::wstring hint = Wide(msg::kSwatchHint);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // The tooltip watches the control's own messages and shows when the pointer rests on it.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = Handle();
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = const_cast<wchar_t*>(hint.c_str());
  SendMessageW(Hints, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TForm1::FitFrameToClient() {
  // The frame, the caption and the menu bar take what the system's metrics and the font
  // of the menu need; measuring them after the fact also covers a bar that wraps.
  for (int attempt = 0; attempt < 3; ++attempt) {
    RECT window{}, client{};
    GetWindowRect(Handle(), &window);
    GetClientRect(Handle(), &client);
    if (client.right == kClientWidth && client.bottom == kClientHeight) return;
    SetWindowPos(Handle(), nullptr, 0, 0, window.right - window.left - client.right + kClientWidth,
                 window.bottom - window.top - client.bottom + kClientHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TForm1::ShowError(const std::exception& error) {
  // The pointer is given up first, so no stroke goes on under the error box, and no item
  // of the menu bar stays lit behind it.
  ReleaseCapture();
  const int items = GetMenuItemCount(MainMenu1);
  for (int i = 0; i < items; ++i) {
    // Trap: Wine's HiliteMenuItem ignores MF_UNHILITE and lights the item instead; taking
    // the state bit away works on both.
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STATE;
    if (!GetMenuItemInfoW(MainMenu1, static_cast<UINT>(i), TRUE, &item) ||
        !(item.fState & MFS_HILITE))
      continue;
    item.fState &= ~static_cast<UINT>(MFS_HILITE);
    SetMenuItemInfoW(MainMenu1, static_cast<UINT>(i), TRUE, &item);
  }
  DrawMenuBar(Handle());
  dialogs_->ShowError(Handle(), msg::kApplicationTitle, ErrorBoxText(error));
}

std::string TForm1::StatusText() const {
  // A simple bar keeps its one text as part 0.
  const auto length = LOWORD(SendMessageW(StatusBar1, SB_GETTEXTLENGTHW, 0, 0));
  std::wstring text(length + 1u, L'\0');
  SendMessageW(StatusBar1, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
  text.resize(length);
  return Utf8(text);
}

void TForm1::RunCommand(UINT command) {
  // A greyed item sends nothing when clicked; a command that reaches the window anyway
  // (sent, not clicked) is held to the same rule.
  const UINT state = GetMenuState(MainMenu1, command, MF_BYCOMMAND);
  if (state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED))) return;
  if (command == Selectcolor1 || command == Painttotoggletransparency1) {
    const UINT parent = GetMenuState(MainMenu1, kMaskIcon1Position, MF_BYPOSITION);
    if (parent & (MF_GRAYED | MF_DISABLED)) return;
  }
  Dispatch([&] {
    switch (command) {
      case OpenBMP1:
        OpenBMP1Click();
        break;
      case Selectcolor1:
        Selectcolor1Click();
        break;
      case Painttotoggletransparency1:
        Painttotoggletransparency1Click();
        break;
      case SaveICO1:
        SaveICO1Click();
        break;
      case Refresh1:
        Refresh1Click();
        break;
      case About1:
        About1Click();
        break;
      default:
        break;
    }
  });
}

LRESULT TForm1::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Menu items send no control handle; everything else is no command of ours.
      if (lParam == 0 && HIWORD(wParam) == 0) {
        RunCommand(LOWORD(wParam));
        return 0;
      }
      return Default(message, wParam, lParam);
    case WM_DROPFILES: {
      // Of several files the first opens.
      const auto drop = reinterpret_cast<HDROP>(wParam);
      std::wstring path;
      if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
        path.resize(DragQueryFileW(drop, 0, nullptr, 0) + 1u);
        path.resize(DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size())));
      }
      DragFinish(drop);
      if (!path.empty()) Dispatch([&] { FormDropFile(Utf8(path)); });
      return 0;
    }
    case WM_DPICHANGED:
      // The layout keeps its pixels on every monitor; only the frame and the menu bar,
      // drawn by the system, change size.
      FitFrameToClient();
      return 0;
    case WM_DESTROY:
      if (quitOnClose_) PostQuitMessage(0);
      return 0;
    default:
      return Default(message, wParam, lParam);
  }
}

// --- Handlers ---

void TForm1::FormCreate(const std::string& firstArgument) {
  Dispatch([&] {
    core_.StartEditing();
    // Anything else (nothing given, a folder, a name that does not exist) is ignored.
    if (!firstArgument.empty() && FileExists(firstArgument)) core_.DoLoadBMP(firstArgument);
  });
}

void TForm1::OpenBMP1Click() {
  if (const auto path = dialogs_->OpenFileName(Handle(), OpenDialog1))
    OpenConfirmedFile(*path);
  else
    FinishOpen();
}

void TForm1::FormDropFile(const std::string& path) {
  OpenConfirmedFile(path);
}

void TForm1::OpenConfirmedFile(const std::string& path) {
  OpenDialog1.FileName = path;
  // The common dialogs make the folder current themselves; a drop does not, and this keeps
  // it true whatever the dialog did.
  MakeFolderCurrent(path);
  core_.DoLoadBMP(path);
  FinishOpen();
}

void TForm1::FinishOpen() {
  Image2.SetCursor(TCursor::crDefault);
  core_.RefreshImage();
}

void TForm1::Selectcolor1Click() {
  Image2.SetCursor(TCursor::crCross);
  core_.EnterSelectingColour();
}

void TForm1::Painttotoggletransparency1Click() {
  Image2.SetCursor(TCursor::crCross);
  core_.EnterPaintReady();
}

void TForm1::SaveICO1Click() {
  // A rejected or failed load leaves nothing that could be saved as one of the two icon
  // layouts; the core says so on the status line instead of a file being asked for.
  if (!core_.BeginSave()) return;
  // The first showing opens where the temporary copy would go, the current directory,
  // rather than in a folder the system remembers from earlier runs; later ones open on
  // the name last chosen.
  SaveDialog1.InitialDir = SaveDialog1.FileName.empty() ? CurrentDirectory() : std::string();
  const auto path = dialogs_->SaveFileName(Handle(), SaveDialog1);
  if (!path) return;
  SaveDialog1.FileName = *path;
  MakeFolderCurrent(*path);
  core_.FinishSave(*path);
  Image2.SetCursor(TCursor::crDefault);
}

void TForm1::Refresh1Click() {
  core_.RefreshImage();
}

void TForm1::About1Click() {
  if (Form2) dialogs_->ShowAbout(*Form2);
}

void TForm1::Panel2Click() {
  const auto color = dialogs_->ChooseColor(Handle(), ColorDialog1Color);
  if (!color) return;
  ColorDialog1Color = *color;
  core_.ApplyBackgroundColor(*color);
}

void TForm1::Image1Click() {
  Panel2Click();
}

void TForm1::Image2MouseDown(int X, int Y) {
  core_.Image2MouseDown(X, Y);
}

void TForm1::Image2MouseMove(int X, int Y) {
  core_.Image2MouseMove(X, Y);
}

void TForm1::Image2MouseUp(int X, int Y) {
  core_.Image2MouseUp(X, Y);
}

// --- What the core tells its view ---

void TForm1::PreviewChanged(const Picture& source, int left, int top, int width, int height) {
  Image1.SetPicture(source);
  SetWindowPos(Image1.Handle(), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm1::SwatchColorChanged(TColor color) {
  Panel2.SetColor(color);
  Image1.SetBackColor(color, core_.Source());
}

void TForm1::WorkingCopyChanged(const Picture& copy) {
  Image2.SetPicture(copy);
}

void TForm1::CellChanged(int x, int y) {
  Image2.PictureCellChanged(core_.WorkingCopy(), x, y);
}

void TForm1::ViewShownChanged(bool shown) {
  ShowWindow(Image2.Handle(), shown ? SW_SHOWNA : SW_HIDE);
}

void TForm1::StatusTextChanged(const std::string& text) {
  SendMessageW(StatusBar1, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

void TForm1::EditingItemsEnabledChanged(bool enabled) {
  const UINT state = enabled ? MF_ENABLED : MF_GRAYED;
  EnableMenuItem(MainMenu1, kMaskIcon1Position, MF_BYPOSITION | state);
  EnableMenuItem(MainMenu1, SaveICO1, MF_BYCOMMAND | state);
  EnableMenuItem(MainMenu1, Refresh1, MF_BYCOMMAND | state);
  // The bar does not redraw itself when its items change.
  DrawMenuBar(Handle());
}

}  // namespace gw::win32
