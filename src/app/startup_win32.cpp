#include "startup_win32.h"

#include "platform/windows_api.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "ui/win32/about_box.h"
#include "ui/win32/main_window.h"
#include "ui/win32/wide_text.h"

namespace gw::win32 {

int RunGlyphwright(const wchar_t* commandLine, int showCommand) {
  // The status bar and the tooltips are common controls; version 6 comes from the
  // executable's manifest.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  const std::vector<std::string> arguments = SplitCommandLine(commandLine);
  MainWindow form1;
  form1.SetQuitOnClose(true);
  form1.Form().Dispatch(&ui::TForm1::FormCreate,
                        arguments.size() > 1 ? arguments[1] : std::string());
  AboutBox form2(form1.Handle());
  form1.SetAboutBox(&form2);

  ShowWindow(form1.Handle(), showCommand);
  UpdateWindow(form1.Handle());
  MSG message;
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return 1;
    if (form1.TranslateAccelerators(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace gw::win32
