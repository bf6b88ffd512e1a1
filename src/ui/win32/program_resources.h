#pragma once

#include "platform/windows_api.h"

namespace gw::win32 {

// The program's own resources, compiled into the executable from the artwork the build
// made: its icon and the About box's picture.
inline constexpr wchar_t kMainIconName[] = L"MAINICON";
inline constexpr wchar_t kAboutPictureName[] = L"ABOUTPICTURE";

// The program's icon at size x size pixels (drawn from its one 32 x 32 image), or null
// when the running executable carries none. The caller destroys it.
HICON LoadProgramIcon(int size);
// The About box's picture as a DIB section with its own colour table, or null. The
// caller deletes it.
HBITMAP LoadAboutPicture();

}  // namespace gw::win32
