#include "startup_win32.h"

#include "platform/windows_api.h"

#include <commctrl.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "ui/win32/about_box.h"
#include "ui/win32/main_window.h"
#include "ui/win32/wide_text.h"
#include "ui/window_texts.h"

namespace gw::win32 {

namespace {

// What start-up exits with when the window cannot be made, as the Linux program does
// when it finds no display.
constexpr int kExitNoWindow = 2;

int RunWindow(const wchar_t* commandLine, int showCommand) {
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

}  // namespace

int RunGlyphwright(const wchar_t* commandLine, int showCommand) {
  // Every handler runs through the form's dispatcher; what can still fail here is the
  // making of the windows themselves (no desktop to put them on, no memory). Without this
  // the runtime would end the program with its own words about an uncaught exception.
  std::string reason;
  try {
    return RunWindow(commandLine, showCommand);
  } catch (const std::exception& error) {
    reason = error.what();
  } catch (...) {
    reason = "unknown error";
  }
  const std::string line = "glyphwright: cannot open the window (" + reason + ")";
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  // Where no window can be made at all, no box can be either, and this returns at once.
  MessageBoxW(nullptr, Wide(line).c_str(), Wide(msg::kApplicationTitle).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  return kExitNoWindow;
}

}  // namespace gw::win32
