#pragma once

#include <string>

namespace gw::test {

// Holds a file open as another program might: for writing, sharing nothing, so that every
// other open, delete or replace of it is a sharing violation. Closed by the destructor.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path);
  ~HeldOpen();
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool IsOpen() const;

 private:
  void* handle_;
};

// Adds attributes (FILE_ATTRIBUTE_*) to a file; false when Windows refuses.
bool AddAttributes(const std::string& path, unsigned long attributes);
// The file's attributes; INVALID_FILE_ATTRIBUTES when it does not exist.
unsigned long AttributesOf(const std::string& path);

// Whether the program runs under Wine, which is Windows in most but not every respect.
bool UnderWine();

}  // namespace gw::test
