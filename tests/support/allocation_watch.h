#pragma once

#include <cstddef>

namespace gw::test {

// The largest single allocation made while a watch runs, so a test can tell a refusal made
// from a file's fields from one made after reserving what they claim. The counting
// operator new lives in allocation_watch.cpp, which only the binaries that measure link:
// no other test pays for it.
class AllocationWatch {
 public:
  AllocationWatch();  // starts counting, from nothing
  ~AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  // Stops counting; later allocations are not seen.
  void Stop();
  // The largest allocation seen so far.
  std::size_t Largest() const;
};

}  // namespace gw::test
