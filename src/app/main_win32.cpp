#include "platform/windows_api.h"

#include "startup_win32.h"

// The command line is read as the system keeps it, in UTF-16, so that any file name
// reaches the program whole.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
  return gw::win32::RunGlyphwright(GetCommandLineW(), showCommand);
}
