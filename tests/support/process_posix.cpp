/*
 * Runs a child process on POSIX and collects what it wrote. The child's output streams are pointed
 * at two temporary files, which are read back and removed once it has ended.
 */
#include "support/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// POSIX leaves it to the program to declare this; it hands the child our own environment.
extern char** environ;

namespace gw::test {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args) {
  // The streams go through files rather than pipes, so a chatty child can never block.
  // They live in the system's temporary folder, not the current one, which tests inspect.
  const std::string base = std::filesystem::temp_directory_path().string();
  std::string outPattern = base + "/gw-out-XXXXXX", errPattern = base + "/gw-err-XXXXXX";
  char* outName = outPattern.data();
  char* errName = errPattern.data();
  // mkstemp writes the chosen name over the X's in place, so outName and errName name the real
  // files from here on.
  const int outFd = ::mkstemp(outName), errFd = ::mkstemp(errName);
  if (outFd < 0 || errFd < 0) throw std::runtime_error("cannot make capture files");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  // The path is used as given, with no search of PATH.
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(outFd);
  ::close(errFd);

  ProcessResult result;
  if (spawned == 0) {
    int wstatus = 0;
    // A signal can interrupt the wait, so it is repeated until the child's status has been
    // collected.
    while (::waitpid(pid, &wstatus, 0) < 0) {
    }
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  }
  result.out = Slurp(outName);
  result.err = Slurp(errName);
  std::remove(outName);
  std::remove(errName);
  // Thrown only after the capture files are gone, so a failed start leaves none behind.
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
  return result;
}

}  // namespace gw::test
