/*
 * Works out, before Qt starts, whether a display would answer, and if not makes the line that says
 * so. The environment and arguments are gathered into one settings struct; then a chosen platform,
 * Wayland and X11 are tried in that order, and the first that holds ends the check. Reaching a
 * display means connecting to its local socket through a probe passed in as a function, so the
 * decision can run with another probe. No state is kept between calls.
 */
#include "app/display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace gw::app {
namespace {

constexpr int kExitNoDisplay = 2;
constexpr char kConverterHint[] = "; glyphwright-convert converts without one";

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The local sockets an X display name such as ":0", ":1.0" or "unix:2" stands for, or
// nothing for a display on another host (or a name this program does not parse).
std::optional<std::string> LocalX11Socket(std::string_view display) {
  // The last colon splits host from number, and the screen after a dot is dropped: ":1.0" gives
  // "1" and so /tmp/.X11-unix/X1. Without a dot, find returns npos and substr keeps the whole
  // number.
  const auto colon = display.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view host = display.substr(0, colon);
  if (!host.empty() && host != "unix") return std::nullopt;
  std::string_view number = display.substr(colon + 1);
  number = number.substr(0, number.find('.'));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  return "/tmp/.X11-unix/X" + std::string(number);
}

bool X11Reachable(const std::string& display, const SocketProbe& probe) {
  const auto socket = LocalX11Socket(display);
  // A name that does not parse counts as reachable too, so it yields no message here.
  if (!socket) return true;
  // Servers on Linux listen on the abstract name too, which works where /tmp is private.
  return probe(*socket) || probe(std::string(1, '\0') + *socket);
}

bool WaylandReachable(const DisplaySettings& s, const SocketProbe& probe) {
  // front() needs a non-empty name, which MissingDisplayMessage tests first. A relative name
  // without a runtime directory is unreachable.
  if (s.waylandDisplay.front() == '/') return probe(s.waylandDisplay);
  return !s.runtimeDir.empty() && probe(s.runtimeDir + "/" + s.waylandDisplay);
}

}  // namespace

DisplaySettings DisplaySettingsFromEnvironment(int argc, char** argv) {
  DisplaySettings s;
  s.display = Variable("DISPLAY");
  s.waylandDisplay = Variable("WAYLAND_DISPLAY");
  s.runtimeDir = Variable("XDG_RUNTIME_DIR");
  // Set but empty counts as not chosen, and the arguments are then searched.
  s.platformChosen = !Variable("QT_QPA_PLATFORM").empty();
  for (int i = 1; i < argc && !s.platformChosen; ++i) {
    const std::string_view arg = argv[i];
    s.platformChosen = arg == "-platform" || arg == "--platform" || arg.starts_with("-platform=") ||
                       arg.starts_with("--platform=");
  }
  return s;
}

bool LocalSocketAccepts(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The size test leaves a byte for the terminating zero, which the zeroed address supplies; the
  // empty test lets front() be called below.
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // An abstract name's length is exact; a path's ends at its terminating zero.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() +
                                             (path.front() == '\0' ? 0 : 1));
  const bool accepted = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  ::close(fd);
  return accepted;
}

std::optional<std::string> MissingDisplayMessage(const DisplaySettings& s,
                                                 const SocketProbe& probe) {
  if (s.platformChosen) return std::nullopt;
  if (!s.waylandDisplay.empty() && WaylandReachable(s, probe)) return std::nullopt;
  if (!s.display.empty() && X11Reachable(s.display, probe)) return std::nullopt;
  std::string line = "glyphwright: ";
  if (s.display.empty() && s.waylandDisplay.empty())
    line += "no display to open: set DISPLAY to an X server (or WAYLAND_DISPLAY)";
  else if (!s.display.empty())
    line += "cannot open display '" + s.display + "': set DISPLAY to a running X server";
  else
    line += "cannot open Wayland display '" + s.waylandDisplay +
            "': set WAYLAND_DISPLAY to a running compositor (or DISPLAY)";
  return line + kConverterHint;
}

int CheckDisplay(int argc, char** argv) {
  const auto message = MissingDisplayMessage(DisplaySettingsFromEnvironment(argc, argv));
  if (!message) return 0;
  std::fprintf(stderr, "%s\n", message->c_str());
  return kExitNoDisplay;
}

}  // namespace gw::app
