#pragma once

#include "platform/windows_api.h"

#include "platform/tcolor.h"

namespace gw::win32 {

// A TColor as GDI takes it: COLORREF has the same 0x00BBGGRR layout.
inline COLORREF ToColorRef(TColor color) {
  return static_cast<COLORREF>(color & 0xFFFFFF);
}
inline TColor FromColorRef(COLORREF color) {
  return static_cast<TColor>(color & 0xFFFFFF);
}

}  // namespace gw::win32
