#include "app/display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_dir.h"

namespace gw::test {
namespace {

using app::DisplaySettings;
using app::MissingDisplayMessage;

struct DisplayCase {
  const char* name;
  // The cases fill this in order: the X display, the Wayland display, the runtime folder, and
  // whether a platform was already chosen for Qt.
  DisplaySettings settings;
  std::set<std::string> accepting;  // the sockets a server listens on
  const char* expected;             // a part of the message, or nullptr for none
};

TEST(DisplayCheck, SaysInOneLineWhatToSetWhenNoDisplayCanBeOpened) {
  // An abstract socket name starts with a zero byte. It is built as a one-character string because
  // a literal starting with that byte would convert to an empty string.
  const std::string abstractX5 = std::string(1, '\0') + "/tmp/.X11-unix/X5";
  const DisplayCase cases[] = {
      {"nothing set", {}, {}, "no display to open: set DISPLAY"},
      {"X server not running", {":5", "", "", false}, {}, "cannot open display ':5'"},
      {"other server running",
       {":5", "", "", false},
       {"/tmp/.X11-unix/X6"},
       "cannot open display ':5'"},
      {"X server on its socket file", {":5", "", "", false}, {"/tmp/.X11-unix/X5"}, nullptr},
      {"X server, screen given", {":5.0", "", "", false}, {"/tmp/.X11-unix/X5"}, nullptr},
      {"X server on the abstract name only", {"unix:5", "", "", false}, {abstractX5}, nullptr},
      {"remote X server, not probed", {"far.example:10.0", "", "", false}, {}, nullptr},
      {"Wayland compositor",
       {"", "wayland-0", "/run/user/7", false},
       {"/run/user/7/wayland-0"},
       nullptr},
      {"Wayland by absolute path", {"", "/run/w/sock", "", false}, {"/run/w/sock"}, nullptr},
      {"Wayland not running",
       {"", "wayland-0", "/run/user/7", false},
       {},
       "cannot open Wayland display 'wayland-0'"},
      {"Wayland without a runtime folder",
       {"", "wayland-0", "", false},
       {"/run/user/7/wayland-0"},
       "cannot open Wayland display"},
      {"Wayland gone, X there",
       {":5", "wayland-0", "/run/user/7", false},
       {"/tmp/.X11-unix/X5"},
       nullptr},
      {"both gone: the X variable named",
       {":5", "wayland-0", "/run/user/7", false},
       {},
       "cannot open display ':5'"},
      {"a platform chosen for Qt", {"", "", "", true}, {}, nullptr},
  };
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> probed;
    // Stands in for the real probe: a path accepts only if the case lists it. With ":5" and only
    // X6 listed, the lookup of X5 gives 0, so a message is expected.
    const auto message = MissingDisplayMessage(c.settings, [&](const std::string& path) {
      probed.push_back(path);
      return c.accepting.count(path) > 0;
    });
    if (!c.expected) {
      EXPECT_FALSE(message) << *message;
      continue;
    }
    // Stops the whole test, later cases included, because the checks below dereference the
    // message.
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->starts_with("glyphwright: ")) << *message;
    EXPECT_NE(message->find(c.expected), std::string::npos) << *message;
    EXPECT_NE(message->find("glyphwright-convert converts without one"), std::string::npos);
    EXPECT_EQ(message->find('\n'), std::string::npos) << "more than one line";
  }
}

// QT_QPA_PLATFORM is removed first so that the arguments alone decide. "-platformish.bmp" shows
// that merely starting with "-platform" is not enough, while "--platform=vnc" counts with its
// value attached.
TEST(DisplayCheck, TakesQtsPlatformOptionAsTheChoiceOfDisplay) {
  const struct {
    std::vector<std::string> args;
    bool chosen;
  } cases[] = {
      {{"glyphwright"}, false},
      {{"glyphwright", "picture.bmp"}, false},
      {{"glyphwright", "-platform", "offscreen"}, true},
      {{"glyphwright", "picture.bmp", "--platform=vnc"}, true},
      {{"glyphwright", "-platformish.bmp"}, false},
  };
  const char* saved = std::getenv("QT_QPA_PLATFORM");
  // Copied before the variable is unset, since the pointer from getenv may not stay valid after
  // that.
  const std::string savedValue = saved ? saved : "";
  ::unsetenv("QT_QPA_PLATFORM");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    // argv needs writable characters and the case is const. The copy must not change once argv
    // holds pointers into it.
    std::vector<std::string> copy = c.args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    // Ends the array as main's argv does; the count passed below leaves it out.
    argv.push_back(nullptr);
    EXPECT_EQ(app::DisplaySettingsFromEnvironment(static_cast<int>(copy.size()), argv.data())
                  .platformChosen,
              c.chosen);
  }
  // Tests the pointer and not the text, so a variable that was set but empty is put back, and one
  // that was unset stays unset.
  if (saved) ::setenv("QT_QPA_PLATFORM", savedValue.c_str(), 1);
}

TEST(DisplayCheck, ProbesOnlyASocketThatAListenerHolds) {
  TempDir dir;
  const std::string listening = dir.File("listening"), closed = dir.File("closed"),
                    plain = dir.File("plain");
  // Returns a socket that is bound but not yet listening; the caller closes it. Binding creates
  // the socket file, which closing does not remove.
  const auto bindAt = [](const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds, so the zeroed last byte still ends the
    // path.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    return fd;
  };
  const int server = bindAt(listening);
  // Nothing here calls accept, so listening alone must be enough for the probe to say yes. The
  // server stays open until the probes are done.
  ASSERT_EQ(::listen(server, 1), 0);
  ::close(bindAt(closed));  // the file stays, nobody listens
  std::ofstream(plain) << "not a socket";

  EXPECT_TRUE(app::LocalSocketAccepts(listening));
  EXPECT_FALSE(app::LocalSocketAccepts(closed));
  EXPECT_FALSE(app::LocalSocketAccepts(plain));
  EXPECT_FALSE(app::LocalSocketAccepts(dir.File("absent")));
  EXPECT_FALSE(app::LocalSocketAccepts(""));
  ::close(server);
}

// A display number that no server on this machine holds.
std::string UnusedDisplay() {
  // Counts up from 917 until neither the socket file nor the abstract name answers: if X917
  // accepts on either one, 918 is tried next.
  for (int n = 917;; ++n) {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    if (!app::LocalSocketAccepts(socket) && !app::LocalSocketAccepts('\0' + socket))
      return ":" + std::to_string(n);
  }
}

TEST(DisplayCheck, TheProgramExitsWithStatusTwoAndOneLineWithoutADisplay) {
  // Must outlive the cases, since the second one's expected text points into this string.
  const std::string unused = UnusedDisplay();
  const struct {
    const char* name;
    std::vector<std::string> env;
    const char* expected;
  } cases[] = {
      {"no variable", {"-u", "DISPLAY"}, "set DISPLAY"},
      {"a display nobody serves", {"DISPLAY=" + unused}, unused.c_str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // These are arguments for env, which takes its -u options before any NAME=value. The case's
    // own words therefore follow, then the program and its argument. Removing both variables
    // leaves DISPLAY alone to decide.
    std::vector<std::string> args = {"-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
    args.insert(args.end(), c.env.begin(), c.env.end());
    args.push_back(GLYPHWRIGHT_PROGRAM);
    args.push_back("picture.bmp");
    const ProcessResult run = RunProcess("/usr/bin/env", args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Needed before the next check: on empty output, find gives npos and size() - 1 wraps to the
    // same value, so the two would compare equal.
    ASSERT_FALSE(run.err.empty());
    // The first line end must also be the last character, which means exactly one finished line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace gw::test
