/*
 * Ties a system window to a C++ object through the window's user data. Create passes the object as
 * the creation parameter, StaticWndProc stores it on WM_NCCREATE, and later messages look it up
 * there and go to the virtual WndProc. The binding ends in Destroy or on WM_NCDESTROY, whichever
 * comes first, and both clear hwnd_. A class must be registered before Create names it.
 */
#include "ui/win32/window.h"

#include <stdexcept>

namespace gw::win32 {

Window::~Window() {
  // Does nothing when a derived destructor has already called Destroy, since hwnd_ is null by
  // then.
  Destroy();
}

void Window::Destroy() {
  if (!hwnd_) return;
  // Unbound first: the messages of its destruction reach no half-destroyed object.
  const HWND hwnd = hwnd_;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  hwnd_ = nullptr;
  DestroyWindow(hwnd);
}

void Window::RegisterClassOnce(const wchar_t* className, HCURSOR cursor, HBRUSH background,
                               UINT style) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  if (GetClassInfoExW(instance, className, &existing)) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = &Window::StaticWndProc;
  wc.hInstance = instance;
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.lpszClassName = className;
  if (!RegisterClassExW(&wc)) throw std::runtime_error("RegisterClassExW failed");
}

void Window::Create(const wchar_t* className, const wchar_t* caption, DWORD style, DWORD exStyle,
                    int left, int top, int width, int height, HWND parent, HMENU menu) {
  CreateWindowExW(exStyle, className, caption, style, left, top, width, height, parent, menu,
                  GetModuleHandleW(nullptr), this);
  // WM_NCCREATE sets hwnd_ inside the call above, and a creation that fails after that clears it
  // again on WM_NCDESTROY.
  if (!hwnd_) throw std::runtime_error("CreateWindowExW failed");
}

std::optional<LRESULT> Window::PaintMessage(UINT message, WPARAM wParam) const {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint also validates the update region; without it the system would keep sending
      // WM_PAINT.
      HDC dc = BeginPaint(hwnd_, &ps);
      Paint(dc);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(reinterpret_cast<HDC>(wParam));
      return 0;
    default:
      return std::nullopt;
  }
}

LRESULT Window::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return Default(message, wParam, lParam);
}

LRESULT CALLBACK Window::StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages sent before WM_NCCREATE, such as WM_GETMINMAXINFO, and those after unbinding find no
  // object.
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  LRESULT result = 0;
  try {
    result = self->WndProc(message, wParam, lParam);
  } catch (...) {
    // Only a failure outside every handler gets here (painting out of memory); the system
    // cannot unwind C++ frames, so the message goes to the default procedure instead.
    result = DefWindowProcW(hwnd, message, wParam, lParam);
  }
  // Unbound only after WndProc has run, because Default still needs hwnd_ for this last message.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
  }
  return result;
}

}  // namespace gw::win32
