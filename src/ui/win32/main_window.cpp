#include "ui/win32/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <iterator>
#include <vector>

#include "ui/form_layout.h"
#include "ui/win32/program_resources.h"
#include "ui/win32/wide_text.h"
#include "ui/window_texts.h"

namespace gw::win32 {

using namespace ui::layout;
using ui::TForm1;

namespace {

constexpr wchar_t kClassName[] = L"GlyphwrightMainWindow";
// A fixed single border with the system menu and a minimise button only: no sizing
// frame and no maximise button.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

constexpr int kStatusBar1Id = 1;

// The window's density: its monitor's where the system tells it per window (Windows 10
// and later), the system's otherwise. Looked up at run time so that older systems still
// load the program.
int WindowDpi(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (getDpiForWindow)
    if (const UINT dpi = getDpiForWindow(window)) return static_cast<int>(dpi);
  HDC dc = GetDC(window);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  if (dc) ReleaseDC(window, dc);
  return dpi > 0 ? dpi : 96;
}

// The side of the icons the system shows for a window at dpi: large and small.
int IconSide(int metric, int dpi) {
  using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);
  static const auto forDpi =
      reinterpret_cast<GetSystemMetricsForDpiFunction>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetSystemMetricsForDpi")));
  if (forDpi)
    if (const int side = forDpi(metric, static_cast<UINT>(dpi)); side > 0) return side;
  return ui::layout::Scaled(metric == SM_CXICON ? 32 : 16, dpi);
}

void AppendCommand(HMENU menu, UINT command, const char* caption, bool enabled) {
  AppendMenuW(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), command, Wide(caption).c_str());
}

}  // namespace

MainWindow::MainWindow(std::unique_ptr<ui::FormDialogs> dialogs)
    : dialogs_(dialogs ? std::move(dialogs) : MakeCommonDialogs()), form_(*this, *dialogs_) {
  RegisterClassOnce(kClassName, LoadCursorW(nullptr, IDC_ARROW),
                    reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  Create(kClassName, Wide(msg::kApplicationTitle).c_str(), kStyle, 0, kFormLeft, kFormTop,
         kClientWidth, kClientHeight, nullptr, nullptr);
  dpi_ = WindowDpi(Handle());
  if (common_) common_->SetOwner(Handle());
  BuildMenu();
  BuildAccelerators();
  BuildControls();
  LayOut();
  // A picture dragged from the file manager opens as if chosen in the open dialog.
  DragAcceptFiles(Handle(), TRUE);
}

void MainWindow::LayOut() {
  // The layout was drawn for this face at 11 pixels at 96 dots per inch; it scales with
  // the rest.
  HFONT font = CreateFontW(-Px(kFontPixelHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
  SendMessageW(StatusBar1, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (font_) DeleteObject(font_);
  font_ = font;

  HICON icon = LoadProgramIcon(IconSide(SM_CXICON, dpi_));
  HICON smallIcon = LoadProgramIcon(IconSide(SM_CXSMICON, dpi_));
  if (icon) SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  if (smallIcon)
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
  if (icon_) DestroyIcon(icon_);
  if (smallIcon_) DestroyIcon(smallIcon_);
  icon_ = icon;
  smallIcon_ = smallIcon;

  constexpr UINT kMove = SWP_NOZORDER | SWP_NOACTIVATE;
  Panel1.SetStyle({BevelPanel::Bevel::Raised, BevelPanel::Bevel::Lowered,
                   ui::layout::Panel1BevelAt(dpi_), ui::layout::Panel1BorderAt(dpi_)});
  SetWindowPos(Panel1.Handle(), nullptr, 0, 0, Px(kPanel1Size), Px(kPanel1Size), kMove);
  PlaceView();
  Panel2.SetStyle({BevelPanel::Bevel::Lowered, BevelPanel::Bevel::None, Px(kPanel2Bevel), 0});
  SetWindowPos(Panel2.Handle(), nullptr, Px(kPanel2Left), 0, Px(kSwatchSize), Px(kSwatchSize),
               kMove);
  PlacePreview();
  const int clientHeight = Px(kClientHeight), statusHeight = Px(kStatusBarHeight);
  SetWindowPos(StatusBar1, nullptr, 0, clientHeight - statusHeight, Px(kClientWidth), statusHeight,
               kMove);
  FitFrameToClient();
}

void MainWindow::PlaceView() {
  // The picture's cells; the preview's size is the source picture's.
  const Picture& source = Core().Source();
  const int width = ui::layout::ViewSideAt(dpi_, source.IsEmpty() ? 0 : source.Width());
  const int height = ui::layout::ViewSideAt(dpi_, source.IsEmpty() ? 0 : source.Height());
  const RECT inside = Panel1.ClientRect();
  SetWindowPos(Image2.Handle(), nullptr, inside.left + (inside.right - inside.left - width) / 2,
               inside.top + (inside.bottom - inside.top - height) / 2, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  form_.Core().SetViewSize(width, height);
}

void MainWindow::PlacePreview() {
  const IconCore& core = Core();
  int left = Px(core.PreviewLeft()), top = Px(core.PreviewTop());
  int width = Px(core.PreviewWidth()), height = Px(core.PreviewHeight());
  if (!core.Source().IsEmpty()) {
    // A picture is shown at its own size, whatever the density, and centred as the core
    // centres it at 96: no rim of less than a pixel.
    width = core.PreviewWidth();
    height = core.PreviewHeight();
    const int swatch = Px(kSwatchSize);
    left = width < swatch - 2 ? (swatch - width) / 2 : 0;
    top = height < swatch - 2 ? (swatch - height) / 2 : 0;
  }
  SetWindowPos(Image1.Handle(), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

MainWindow::~MainWindow() {
  Destroy();
  if (Accelerators) DestroyAcceleratorTable(Accelerators);
  if (font_) DeleteObject(font_);
  if (icon_) DestroyIcon(icon_);
  if (smallIcon_) DestroyIcon(smallIcon_);
}

void MainWindow::BuildMenu() {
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

void MainWindow::BuildAccelerators() {
  std::vector<ACCEL> table;
  for (const ui::Accelerator& accelerator : ui::kAccelerators) {
    ACCEL entry{};
    // Virtual-key codes of letters are their upper-case character codes.
    entry.fVirt = static_cast<BYTE>(FVIRTKEY | FCONTROL | (accelerator.shift ? FSHIFT : 0));
    entry.key = static_cast<WORD>(accelerator.key);
    entry.cmd = static_cast<WORD>(kFirstAcceleratorCommand + table.size());
    table.push_back(entry);
  }
  Accelerators = CreateAcceleratorTableW(table.data(), static_cast<int>(table.size()));
}

bool MainWindow::TranslateAccelerators(MSG& message) {
  // The table is the main window's: keys typed into another top-level window (the About
  // box, whose loop does not come here anyway) stay that window's.
  if (!Accelerators || (message.hwnd != Handle() && !IsChild(Handle(), message.hwnd))) return false;
  return TranslateAcceleratorW(Handle(), Accelerators, &message) != 0;
}

void MainWindow::RunAccelerator(UINT command) {
  const UINT index = command - kFirstAcceleratorCommand;
  if (command < kFirstAcceleratorCommand || index >= std::size(ui::kAccelerators)) return;
  form_.Dispatch(ui::kAccelerators[index].handler);
}

void MainWindow::BuildControls() {
  Panel1.Create(
      Handle(), {0, 0, kPanel1Size, kPanel1Size},
      {BevelPanel::Bevel::Raised, BevelPanel::Bevel::Lowered, kPanel1Bevel, kPanel1Border});
  Image2.Create(Panel1.Handle(), Panel1.ClientRect(), ImageControl::Sizing::Stretch);
  Image2.OnMouseDown = [this](ImageControl::Button, std::int32_t x, std::int32_t y) {
    form_.Dispatch(&TForm1::Image2MouseDown, x, y);
  };
  Image2.OnMouseMove = [this](std::int32_t x, std::int32_t y) {
    form_.Dispatch(&TForm1::Image2MouseMove, x, y);
  };
  Image2.OnMouseUp = [this](ImageControl::Button, std::int32_t x, std::int32_t y) {
    form_.Dispatch(&TForm1::Image2MouseUp, x, y);
  };
  Image2.OnCaptureLost = [this] { form_.Dispatch(&TForm1::Image2CancelMode); };

  Panel2.Create(Handle(), {kPanel2Left, 0, kPanel2Left + kSwatchSize, kSwatchSize},
                {BevelPanel::Bevel::Lowered, BevelPanel::Bevel::None, kPanel2Bevel, 0});
  Panel2.OnClick = [this] { form_.Dispatch(&TForm1::Panel2Click); };
  Image1.Create(
      Panel2.Handle(),
      {Core().PreviewLeft(), Core().PreviewTop(), Core().PreviewLeft() + Core().PreviewWidth(),
       Core().PreviewTop() + Core().PreviewHeight()},
      ImageControl::Sizing::AutoSize);
  Image1.OnClick = [this] { form_.Dispatch(&TForm1::Image1Click); };

  // Placed by the layout, not by the bar itself: CCS_NORESIZE keeps the 22 rows given and
  // CCS_NOPARENTALIGN the place. No SBARS_SIZEGRIP: the window cannot be resized.
  StatusBar1 = CreateWindowExW(
      0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN, 0,
      kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight, Handle(),
      reinterpret_cast<HMENU>(kStatusBar1Id), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(StatusBar1, SB_SIMPLE, TRUE, 0);

  Hints = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                          WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, Handle(), nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  AddHint(Panel2.Handle());
  AddHint(Image1.Handle());
}

void MainWindow::AddHint(HWND control) {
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

void MainWindow::FitFrameToClient() {
  // The frame, the caption and the menu bar take what the system's metrics and the font
  // of the menu need; measuring them after the fact also covers a bar that wraps.
  for (int attempt = 0; attempt < 3; ++attempt) {
    RECT window{}, client{};
    GetWindowRect(Handle(), &window);
    GetClientRect(Handle(), &client);
    const int width = Px(kClientWidth), height = Px(kClientHeight);
    if (client.right == width && client.bottom == height) return;
    SetWindowPos(Handle(), nullptr, 0, 0, window.right - window.left - client.right + width,
                 window.bottom - window.top - client.bottom + height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void MainWindow::ReleasePointer() {
  // No item of the menu bar stays lit behind the error box either.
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
}

void MainWindow::ShowError(const std::string& caption, const std::string& text) {
  ShowErrorBox(Handle(), caption, text);
}

std::unique_ptr<ui::FormDialogs> MainWindow::MakeCommonDialogs() {
  auto made = std::make_unique<CommonDialogs>();
  common_ = made.get();
  return made;
}

void MainWindow::SetViewCursor(ui::TCursor cursor) {
  Image2.SetCursor(cursor);
}

std::string MainWindow::StatusText() const {
  // A simple bar keeps its one text as part 0.
  const auto length = LOWORD(SendMessageW(StatusBar1, SB_GETTEXTLENGTHW, 0, 0));
  std::wstring text(length + 1u, L'\0');
  SendMessageW(StatusBar1, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
  text.resize(length);
  return Utf8(text);
}

void MainWindow::RunCommand(UINT command) {
  // A greyed item sends nothing when clicked; a command that reaches the window anyway
  // (sent, not clicked) is held to the same rule.
  const UINT state = GetMenuState(MainMenu1, command, MF_BYCOMMAND);
  if (state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED))) return;
  if (command == Selectcolor1 || command == Painttotoggletransparency1) {
    const UINT parent = GetMenuState(MainMenu1, kMaskIcon1Position, MF_BYPOSITION);
    if (parent & (MF_GRAYED | MF_DISABLED)) return;
  }
  void (TForm1::*handler)() = nullptr;
  switch (command) {
    case OpenBMP1:
      handler = &TForm1::OpenBMP1Click;
      break;
    case Selectcolor1:
      handler = &TForm1::Selectcolor1Click;
      break;
    case Painttotoggletransparency1:
      handler = &TForm1::Painttotoggletransparency1Click;
      break;
    case SaveICO1:
      handler = &TForm1::SaveICO1Click;
      break;
    case Refresh1:
      handler = &TForm1::Refresh1Click;
      break;
    case About1:
      handler = &TForm1::About1Click;
      break;
    default:
      return;
  }
  form_.Dispatch(handler);
}

LRESULT MainWindow::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Menu items send no control handle; everything else is no command of ours.
      if (lParam == 0 && HIWORD(wParam) == 0) {
        RunCommand(LOWORD(wParam));
        return 0;
      }
      // An accelerator's command says 1 where a menu item's says 0.
      if (lParam == 0 && HIWORD(wParam) == 1) {
        RunAccelerator(LOWORD(wParam));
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
      if (!path.empty()) form_.Dispatch(&TForm1::FormDropFile, Utf8(path));
      return 0;
    }
    case WM_CLOSE: {
      // The close button, the system menu and Alt+F4 all come here. The window stays
      // unless the form says otherwise, also when asking it failed.
      bool canClose = false;
      form_.Dispatch(&TForm1::FormCloseQuery, canClose);
      return canClose ? Default(message, wParam, lParam) : 0;
    }
    case WM_ENTERMENULOOP:
      // A menu opened by key or by mouse, also one of a stroke begun with a button that
      // holds no capture: the release will go to the menu.
      form_.Dispatch(&TForm1::Image2CancelMode);
      return Default(message, wParam, lParam);
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) form_.Dispatch(&TForm1::Image2CancelMode);
      return Default(message, wParam, lParam);
    case WM_DPICHANGED: {
      // Moved to a monitor of another density: the place the system suggests, then the
      // whole layout at the new density (the frame and the menu bar the system's).
      dpi_ = HIWORD(wParam);
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(Handle(), nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      LayOut();
      return 0;
    }
    case WM_DESTROY:
      if (quitOnClose_) PostQuitMessage(0);
      return 0;
    default:
      return Default(message, wParam, lParam);
  }
}

// --- What the core and the form tell their view ---

void MainWindow::PreviewChanged(const Picture& source, int, int, int, int) {
  Image1.SetPicture(source);
  // The core's place is the layout's at 96 dots per inch; the window's density decides.
  PlacePreview();
  // A picture of another size has other cells: the view's whole pixels a cell follow.
  PlaceView();
}

void MainWindow::SwatchColorChanged(TColor color) {
  Panel2.SetColor(color);
  Image1.SetBackColor(color, Core().Source());
}

void MainWindow::WorkingCopyChanged(const Picture& copy) {
  Image2.SetPicture(copy);
}

void MainWindow::CellChanged(int x, int y) {
  Image2.PictureCellChanged(Core().ShownCopy(), x, y);
}

void MainWindow::ViewShownChanged(bool shown) {
  ShowWindow(Image2.Handle(), shown ? SW_SHOWNA : SW_HIDE);
}

void MainWindow::StatusTextChanged(const std::string& text) {
  SendMessageW(StatusBar1, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

void MainWindow::EditingItemsEnabledChanged(bool enabled) {
  const UINT state = enabled ? MF_ENABLED : MF_GRAYED;
  EnableMenuItem(MainMenu1, kMaskIcon1Position, MF_BYPOSITION | state);
  EnableMenuItem(MainMenu1, SaveICO1, MF_BYCOMMAND | state);
  EnableMenuItem(MainMenu1, Refresh1, MF_BYCOMMAND | state);
  // The bar does not redraw itself when its items change.
  DrawMenuBar(Handle());
}

}  // namespace gw::win32
