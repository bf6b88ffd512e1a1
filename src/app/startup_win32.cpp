#include "win32/startup.h"

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "win32/about_form.h"
#include "win32/main_form.h"
#include "win32/wide_text.h"

namespace gw::win32 {

int RunGlyphwright(const wchar_t* commandLine, int showCommand) {
  // The status bar and the tooltips are common controls; version 6 comes from the
  // executable's manifest.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  const std::vector<std::string> arguments = SplitCommandLine(commandLine);
  TForm1 form1;
  form1.SetQuitOnClose(true);
  form1.FormCreate(arguments.size() > 1 ? arguments[1] : std::string());
  TForm2 form2(form1.Handle());
  form1.SetAboutBox(&form2);

  ShowWindow(form1.Handle(), showCommand);
  UpdateWindow(form1.Handle());
  MSG message;
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return 1;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace gw::win32
