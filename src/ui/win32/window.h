#pragma once

#include "platform/windows_api.h"

#include <optional>

namespace gw::win32 {

// A window of one of our own classes, bound to its C++ object: the system's window
// procedure finds the object and calls its WndProc. No exception leaves WndProc into the
// system: handlers run through the form's dispatcher, and anything else that
// escapes is dropped at the boundary and the message left to the default procedure.
class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  HWND Handle() const { return hwnd_; }

  // Draws every pixel of the client area into dc. A window that draws itself overrides it
  // and answers its paint messages with PaintMessage.
  virtual void Paint(HDC) const {}

 protected:
  // Registers className once per process with this class's procedure; cursor null means
  // the window sets its own in WM_SETCURSOR.
  static void RegisterClassOnce(const wchar_t* className, HCURSOR cursor, HBRUSH background,
                                UINT style = 0);
  // Creates the window and binds it to this object.
  void Create(const wchar_t* className, const wchar_t* caption, DWORD style, DWORD exStyle,
              int left, int top, int width, int height, HWND parent, HMENU menu);

  // Destroys the window and its children now, while the derived object is still whole.
  void Destroy();

  virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
  // WM_ERASEBKGND (Paint covers every pixel, so nothing is erased), WM_PAINT and
  // WM_PRINTCLIENT, answered through Paint; nothing for any other message.
  std::optional<LRESULT> PaintMessage(UINT message, WPARAM wParam) const;
  LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd_, message, wParam, lParam);
  }

 private:
  static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HWND hwnd_ = nullptr;
};

}  // namespace gw::win32
