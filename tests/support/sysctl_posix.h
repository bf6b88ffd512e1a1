#pragma once

// POSIX only: the kernel's settings under /proc/sys, for tests that must hold without the
// kernel's own guards.

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "support/bmp_builder.h"

namespace gw::test {

// Sets a file under /proc/sys for the guard's lifetime, then puts back what it was.
class SysctlAt {
 public:
  SysctlAt(const std::string& name, const std::string& value) : path_("/proc/sys/" + name) {
    old_ = Read();
    set_ = !old_.empty() && Write(value) && Read() == value;
  }
  ~SysctlAt() {
    if (!old_.empty()) Write(old_);
  }
  SysctlAt(const SysctlAt&) = delete;
  SysctlAt& operator=(const SysctlAt&) = delete;
  bool Set() const { return set_; }

 private:
  std::string Read() const {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path_);
    std::string s(bytes.begin(), bytes.end());
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  bool Write(const std::string& value) const {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
    ::close(fd);
    return ok;
  }
  std::string path_, old_;
  bool set_ = false;
};

// fs.protected_symlinks, protected_hardlinks and protected_regular at 0 for the guard's
// lifetime, as on many machines, and put back in the reverse order after.
class KernelGuardsOff {
 public:
  KernelGuardsOff() {
    symlinks_.emplace("fs/protected_symlinks", "0");
    hardlinks_.emplace("fs/protected_hardlinks", "0");
    regular_.emplace("fs/protected_regular", "0");
  }
  bool Set() const { return symlinks_->Set() && hardlinks_->Set() && regular_->Set(); }

 private:
  std::optional<SysctlAt> symlinks_, hardlinks_, regular_;
};

}  // namespace gw::test
