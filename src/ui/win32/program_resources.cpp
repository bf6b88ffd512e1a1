#include "ui/win32/program_resources.h"

namespace gw::win32 {

HICON LoadProgramIcon(int size) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), kMainIconName, IMAGE_ICON, size,
                                       size, LR_DEFAULTCOLOR));
}

HBITMAP LoadAboutPicture() {
  // A DIB section keeps the picture's 16 colours as they are, whatever the screen's depth.
  return static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), kAboutPictureName, IMAGE_BITMAP,
                                         0, 0, LR_CREATEDIBSECTION));
}

}  // namespace gw::win32
