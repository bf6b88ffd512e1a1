#pragma once

#include <functional>
#include <optional>
#include <string>

namespace gw::app {

// Where the window would be shown, as the environment and the command line say.
struct DisplaySettings {
  std::string display;          // DISPLAY
  std::string waylandDisplay;   // WAYLAND_DISPLAY
  std::string runtimeDir;       // XDG_RUNTIME_DIR, where a relative Wayland socket lives
  bool platformChosen = false;  // QT_QPA_PLATFORM or -platform: Qt is told what to use
};

DisplaySettings DisplaySettingsFromEnvironment(int argc, char** argv);

// Whether a local socket at this path accepts a connection; a name starting with '\0' is
// in the abstract namespace.
using SocketProbe = std::function<bool(const std::string& path)>;
bool LocalSocketAccepts(const std::string& path);

// The one line to print when no display can be opened, or nothing when one can (or when
// Qt was told which platform to use, whose own message is then the right one). Only local
// displays are probed: a remote X server is left for Qt to reach.
std::optional<std::string> MissingDisplayMessage(const DisplaySettings& settings,
                                                 const SocketProbe& probe = LocalSocketAccepts);

// Prints the message on stderr and returns 2 when there is no display, else returns 0.
int CheckDisplay(int argc, char** argv);

}  // namespace gw::app
