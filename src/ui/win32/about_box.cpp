#include "ui/win32/about_box.h"

#include <algorithm>

#include "platform/errors.h"
#include "ui/win32/color_ref.h"
#include "ui/win32/program_resources.h"
#include "ui/win32/wide_text.h"
#include "ui/window_texts.h"

namespace gw::win32 {

namespace {

using ui::TForm2;

const COLORREF kSilver = ToColorRef(TForm2::kSilver);
constexpr int kEdit1Id = 101;
// A fixed dialog frame: no sizing, no icon in the caption, a close box only.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

HFONT BoxFont(int pixelHeight, bool bold) {
  return CreateFontW(-pixelHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
}

// The in-memory template of an empty dialog: the components are made in pixels once the
// dialog exists, since a template's units depend on its font.
std::vector<WORD> EmptyDialogTemplate(const std::wstring& caption) {
  std::vector<WORD> t(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
  auto* header = reinterpret_cast<DLGTEMPLATE*>(t.data());
  header->style = kStyle;
  t.push_back(0);  // no menu
  t.push_back(0);  // the standard dialog class
  t.insert(t.end(), caption.begin(), caption.end());
  t.push_back(0);
  return t;
}

struct DisabledWindows {
  HWND except;
  std::vector<HWND> windows;
};

BOOL CALLBACK DisableOne(HWND hwnd, LPARAM lParam) {
  auto* state = reinterpret_cast<DisabledWindows*>(lParam);
  if (hwnd != state->except && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
    EnableWindow(hwnd, FALSE);
    state->windows.push_back(hwnd);
  }
  return TRUE;
}

RECT Bounds(const TForm2::Rect& r) {
  return {r.Left, r.Top, r.Left + r.Width, r.Top + r.Height};
}

}  // namespace

AboutBox::AboutBox(HWND owner) {
  font_ = BoxFont(TForm2::Label3.FontPixelHeight, false);
  titleFont_ = BoxFont(TForm2::Label1.FontPixelHeight, TForm2::Label1.Bold);
  editBrush_ = CreateSolidBrush(kSilver);
  picture_ = LoadAboutPicture();
  icon_ = LoadProgramIcon(32);
  const std::vector<WORD> dialog = EmptyDialogTemplate(Wide(msg::kAboutCaption));
  CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                             reinterpret_cast<const DLGTEMPLATE*>(dialog.data()), owner,
                             &AboutBox::DialogProc, reinterpret_cast<LPARAM>(this));
  if (!hwnd_) throw GlyphError("CreateDialogIndirectParamW failed");
  FitFrameToClient();
  CreateComponents();
}

AboutBox::~AboutBox() {
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
    DestroyWindow(hwnd_);
  }
  DeleteObject(font_);
  DeleteObject(titleFont_);
  DeleteObject(editBrush_);
  if (picture_) DeleteObject(picture_);
  if (icon_) DestroyIcon(icon_);
}

void AboutBox::FitFrameToClient() {
  RECT window{}, client{};
  GetWindowRect(hwnd_, &window);
  GetClientRect(hwnd_, &client);
  SetWindowPos(hwnd_, nullptr, 0, 0,
               window.right - window.left - client.right + TForm2::kClientWidth,
               window.bottom - window.top - client.bottom + TForm2::kClientHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

AboutBox::TLabel AboutBox::MakeLabel(const TForm2::LabelDesign& design) const {
  const HFONT font = design.Bold ? titleFont_ : font_;
  const int left = design.Left, top = design.Top;
  TLabel label{
      {left, top, left, top + design.Height}, Wide(design.Caption), font, ToColorRef(design.Color)};
  // A label is as wide as its text.
  HDC dc = GetDC(hwnd_);
  const HGDIOBJ old = SelectObject(dc, font);
  SIZE extent{};
  GetTextExtentPoint32W(dc, label.Caption.c_str(), static_cast<int>(label.Caption.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);
  label.BoundsRect.right = left + extent.cx;
  return label;
}

void AboutBox::CreateComponents() {
  // The picture spans the client width; it is drawn from the top-left at its own size and
  // the strip to its right keeps the window colour.
  BITMAP bm{};
  if (picture_) GetObjectW(picture_, sizeof bm, &bm);
  Image1.BoundsRect = {TForm2::kImage1Left, TForm2::kImage1Top, TForm2::kClientWidth,
                       TForm2::kImage1Top + bm.bmHeight};
  Label1 = MakeLabel(TForm2::Label1);
  Label2 = MakeLabel(TForm2::Label2);
  Label3 = MakeLabel(TForm2::Label3);
  Label4 = MakeLabel(TForm2::Label4);
  Image2.BoundsRect = Bounds(TForm2::Image2);

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // IDOK with BS_DEFPUSHBUTTON: Enter presses it from either control.
  Button1 =
      CreateWindowExW(0, L"BUTTON", Wide(msg::kAboutOk).c_str(),
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, TForm2::Button1.Left,
                      TForm2::Button1.Top, TForm2::Button1.Width, TForm2::Button1.Height, hwnd_,
                      reinterpret_cast<HMENU>(IDOK), instance, nullptr);
  Edit1 = CreateWindowExW(0, L"EDIT", Wide(msg::kAboutEditLine).c_str(),
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL,
                          TForm2::Edit1.Left, TForm2::Edit1.Top, TForm2::Edit1.Width,
                          TForm2::Edit1.Height, hwnd_, reinterpret_cast<HMENU>(kEdit1Id), instance,
                          nullptr);
  for (HWND control : {Button1, Edit1})
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  // Created in tab order, Button1 first; the edit lies above the picture's last rows.
  SetWindowPos(Edit1, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(Button1, Edit1, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void AboutBox::Paint(HDC dc) const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  SetDCBrushColor(dc, GetSysColor(COLOR_BTNFACE));
  const auto face = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
  FillRect(dc, &client, face);
  if (picture_) {
    HDC source = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(source, picture_);
    BITMAP bm{};
    GetObjectW(picture_, sizeof bm, &bm);
    BitBlt(dc, Image1.BoundsRect.left, Image1.BoundsRect.top, bm.bmWidth, bm.bmHeight, source, 0, 0,
           SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
  }
  // Labels are opaque: each fills its rectangle with the window colour behind its text.
  for (const TLabel* label : {&Label1, &Label2, &Label3, &Label4}) {
    const HGDIOBJ old = SelectObject(dc, label->Font);
    SetTextColor(dc, label->Color);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetBkMode(dc, OPAQUE);
    ExtTextOutW(dc, label->BoundsRect.left, label->BoundsRect.top, ETO_OPAQUE | ETO_CLIPPED,
                &label->BoundsRect, label->Caption.c_str(),
                static_cast<UINT>(label->Caption.size()), nullptr);
    SelectObject(dc, old);
  }
  // Drawn through its mask: its transparent cells show the picture beneath.
  if (icon_)
    DrawIconEx(dc, Image2.BoundsRect.left, Image2.BoundsRect.top, icon_,
               Image2.BoundsRect.right - Image2.BoundsRect.left,
               Image2.BoundsRect.bottom - Image2.BoundsRect.top, 0, nullptr, DI_NORMAL);
}

int AboutBox::ShowModal() {
  if (IsWindowVisible(hwnd_)) throw GlyphError(msg::kCannotMakeVisibleModal);
  RECT outer{};
  GetWindowRect(hwnd_, &outer);
  TForm2::Point at{};
  if (Form2.PlaceForShowing(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                            outer.right - outer.left, outer.bottom - outer.top, at))
    SetWindowPos(hwnd_, nullptr, at.X, at.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // While the box is up every other window of the program takes no input.
  DisabledWindows disabled{hwnd_, {}};
  EnumThreadWindows(GetCurrentThreadId(), &DisableOne, reinterpret_cast<LPARAM>(&disabled));
  modalResult_ = 0;
  modal_ = true;
  ShowWindow(hwnd_, SW_SHOW);
  // Every showing starts on the first control in tab order, whatever had the focus last.
  SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Button1), TRUE);
  MSG message;
  while (modalResult_ == 0) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      // Told to quit: the showing ends as if the box was closed, and the quit goes on to
      // the main loop.
      PostQuitMessage(static_cast<int>(message.wParam));
      modalResult_ = mrCancel;
      break;
    }
    if (got == -1) break;
    if (!IsDialogMessageW(hwnd_, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  modal_ = false;
  // The others are enabled before the box hides, so that activation goes back to the
  // main window rather than to another program.
  for (HWND w : disabled.windows) EnableWindow(w, TRUE);
  ShowWindow(hwnd_, SW_HIDE);
  const HWND owner = GetWindow(hwnd_, GW_OWNER);
  if (owner) SetActiveWindow(owner);
  return modalResult_ ? modalResult_ : mrCancel;
}

void AboutBox::Button1Click() {
  // Like the caption bar's close box: the modal loop ends and the box is hidden.
  if (modal_)
    modalResult_ = mrCancel;
  else
    ShowWindow(hwnd_, SW_HIDE);
}

INT_PTR CALLBACK AboutBox::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<AboutBox*>(lParam);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    return FALSE;  // the showing sets the focus
  }
  auto* self = reinterpret_cast<AboutBox*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (!self) return FALSE;
  try {
    return self->HandleMessage(message, wParam, lParam);
  } catch (...) {
    return FALSE;  // nothing here raises; the system could not unwind if it did
  }
}

INT_PTR AboutBox::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
        Button1Click();
        return TRUE;
      }
      // Esc asks for IDCANCEL; no button of the box cancels it, so it does nothing.
      return LOWORD(wParam) == IDCANCEL;
    case WM_CLOSE:
      Button1Click();
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      Paint(dc);
      EndPaint(hwnd_, &ps);
      return TRUE;
    }
    case WM_PRINTCLIENT:
      Paint(reinterpret_cast<HDC>(wParam));
      return TRUE;
    case WM_CTLCOLORSTATIC:
      // A read-only edit asks for its colours as a static control does.
      if (reinterpret_cast<HWND>(lParam) == Edit1) {
        SetBkColor(reinterpret_cast<HDC>(wParam), kSilver);
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<INT_PTR>(editBrush_);
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace gw::win32
