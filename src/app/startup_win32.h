#pragma once

namespace gw::win32 {

// The program's start-up and message loop: the common controls, the main window (which
// loads the picture named by the first argument of commandLine), the hidden About box,
// the first show as the system asks (showCommand), then messages until the main window
// closes. Returns the program's exit status: 2 when the windows cannot be made, which is
// told in one line on stderr and, where one can be shown, in a message box.
int RunGlyphwright(const wchar_t* commandLine, int showCommand);

}  // namespace gw::win32
