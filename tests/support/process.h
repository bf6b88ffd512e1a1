#pragma once

#include <string>
#include <vector>

namespace gw::test {

// How a program of this system ends a line of text it writes.
#ifdef _WIN32
inline constexpr char kLineEnd[] = "\r\n";
#else
inline constexpr char kLineEnd[] = "\n";
#endif

// What a finished child process left: its exit status (-1 if it did not exit normally)
// and everything it wrote on its two output streams.
struct ProcessResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs program with args, no shell in between, standard input empty; waits for it.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args);

}  // namespace gw::test
