#pragma once

#include <string>

namespace gw::test {

// A fresh folder that is the current directory for the guard's lifetime (the icon writer
// puts its temporary copy in the current directory), removed with everything in it after.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Names of the entries in the folder, sorted.
  std::string Listing() const;

 private:
  std::string path_;
  std::string previousCwd_;
};

}  // namespace gw::test
