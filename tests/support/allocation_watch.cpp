#include "support/allocation_watch.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {
bool gTracking = false;
std::size_t gLargest = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (gTracking) gLargest = std::max(gLargest, size);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Not inlined: GCC with the sanitizers otherwise sees free() meet a pointer from operator
// new where a test object is deleted, and warns of a mismatch that is not there.
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace gw::test {

AllocationWatch::AllocationWatch() {
  gLargest = 0;
  gTracking = true;
}

AllocationWatch::~AllocationWatch() {
  Stop();
}

void AllocationWatch::Stop() {
  gTracking = false;
}

std::size_t AllocationWatch::Largest() const {
  return gLargest;
}

}  // namespace gw::test
