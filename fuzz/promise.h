#pragma once

// The promises a fuzz target keeps for every input. A broken one aborts, which libFuzzer
// saves as a finding; the line says which target and which promise. A target defines
// kFuzzTarget, its name in that line, before it uses Require.

#include <cstdio>
#include <cstdlib>

namespace gw::fuzz {

[[noreturn]] inline void PromiseBroken(const char* target, int line) {
  std::fprintf(stderr, "%s: the promise at line %d is broken\n", target, line);
  std::abort();
}

}  // namespace gw::fuzz

#define Require(condition) \
  ((condition) ? static_cast<void>(0) : ::gw::fuzz::PromiseBroken(kFuzzTarget, __LINE__))
