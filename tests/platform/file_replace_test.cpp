// The replace step against an attacker who acts at the exact call: a fake runtime performs
// the attacker's step right before the save's own call goes through, instead of racing it
// with timing.

#include "platform/file_replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/file_api.h"
#include "support/bmp_builder.h"
#include "support/error_text.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/xattr.h>
#endif

namespace gw {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const Bytes kNew(766, 0x5A);
const Bytes kOld = {'o', 'l', 'd'};
const Bytes kTheirs = {'t', 'h', 'e', 'i', 'r', 's'};

using test::MessageOf;

// Runs step once, right before the first call of a kind; records every call by name.
class AttackerFiles : public FileApi {
 public:
  std::string when;  // the call the step comes before
  std::function<void()> step;
  std::vector<std::string> calls;

  FileHandle Open(FileHandle folder, const std::string& name, OpenFor how) override {
    Before(how == OpenFor::CreatingNew ? "create"
           : how == OpenFor::Folder    ? "open folder"
                                       : "open");
    const FileHandle h = FileApi::Open(folder, name, how);
    if (how == OpenFor::Folder && h != kNoFile) folders_.push_back(h);
    if (how == OpenFor::CreatingNew && h != kNoFile) side_ = h;
    return h;
  }
  FileHandle CreateUnnamed(FileHandle folder) override {
    Before("create");
    return side_ = FileApi::CreateUnnamed(folder);
  }
  std::int64_t Write(FileHandle file, const void* buf, std::size_t count) override {
    if (file == side_) Before("write side");
    return FileApi::Write(file, buf, count);
  }
  bool Sync(FileHandle file) override {
    Before(std::find(folders_.begin(), folders_.end(), file) != folders_.end() ? "sync folder"
                                                                               : "sync");
    return FileApi::Sync(file);
  }
  bool Close(FileHandle file) override {
    // A number closed is free for the next file opened.
    std::erase(folders_, file);
    return FileApi::Close(file);
  }
  bool Rename(FileHandle folder, const std::string& from, const std::string& to,
              bool replaceExisting) override {
    Before("put in place");
    return FileApi::Rename(folder, from, to, replaceExisting);
  }
  bool LinkUnnamed(FileHandle file, FileHandle folder, const std::string& name) override {
    Before("put in place");
    return FileApi::LinkUnnamed(file, folder, name);
  }
  bool Move(const std::string& from, const std::string& to, bool replaceExisting) override {
    Before("put in place");
    return FileApi::Move(from, to, replaceExisting);
  }
  bool Replace(const std::string& replaced, const std::string& replacement,
               const std::string& backup) override {
    Before("put in place");
    return FileApi::Replace(replaced, replacement, backup);
  }
  FileHandle side_ = kNoFile;

 private:
  void Before(const std::string& call) {
    calls.push_back(call);
    if (step && call == when) std::exchange(step, nullptr)();
  }
  std::vector<FileHandle> folders_;
};

TEST(ReplaceRaces, ANewFileNeverReplacesOneThatAppearedMeanwhile) {
  test::TempDir dir;
  AttackerFiles files;
  files.when = "put in place";
  files.step = [&] { test::WriteFileBytes(dir.File("out.ico"), kTheirs); };
  {
    ScopedFileApi seam(files);
    EXPECT_EQ(MessageOf([&] { ReplaceFileWith(dir.File("out.ico"), kNew); }), "File access denied");
  }
  EXPECT_EQ(test::ReadFileBytes(dir.File("out.ico")), kTheirs);
  EXPECT_EQ(dir.Listing(), "out.ico");
}

#ifndef _WIN32
TEST(ReplaceRaces, AFolderSwappedBetweenTwoStepsChangesNothing) {
  // The save has looked at icons/out.ico when icons is moved away and a link to a folder
  // of the victim's put in its place: every later step must still go to the folder first
  // opened, never into the other.
  test::TempDir dir;
  fs::create_directory(dir.File("icons"));
  fs::create_directory(dir.File("victim"));
  for (const bool replacing : {true, false}) {
    SCOPED_TRACE(replacing ? "replacing" : "a new file");
    if (replacing) test::WriteFileBytes(dir.File("icons/out.ico"), kOld);
    AttackerFiles files;
    files.when = "create";
    files.step = [&] {
      fs::rename(dir.File("icons"), dir.File("moved"));
      fs::create_directory_symlink("victim", dir.File("icons"));
    };
    {
      ScopedFileApi seam(files);
      ReplaceFileWith(dir.File("icons/out.ico"), kNew);
    }
    EXPECT_EQ(test::ReadFileBytes(dir.File("moved/out.ico")), kNew);
    EXPECT_TRUE(fs::is_empty(dir.File("victim")));
    fs::remove(dir.File("icons"));
    fs::remove_all(dir.File("moved"));
    fs::create_directory(dir.File("icons"));
  }
}

TEST(ReplaceRaces, NoOtherUserCanReadTheNewBytesBeforeTheyCarryTheOldRights) {
  test::TempDir dir;
  for (const bool replacing : {true, false}) {
    SCOPED_TRACE(replacing ? "replacing a 0600 file" : "a new file");
    if (replacing) {
      test::WriteFileBytes(dir.File("out.ico"), kOld);
      ASSERT_EQ(::chmod(dir.File("out.ico").c_str(), 0600), 0);
    }
    AttackerFiles files;
    files.when = "write side";
    mode_t seen = 0777;
    files.step = [&] {
      struct stat st {};
      ASSERT_EQ(::fstat(static_cast<int>(files.side_), &st), 0);
      seen = st.st_mode & 0777;
    };
    {
      ScopedFileApi seam(files);
      ReplaceFileWith(dir.File("out.ico"), kNew);
    }
    EXPECT_EQ(seen, 0600u) << "the side file was open to others while the bytes went in";
    EXPECT_EQ(test::ReadFileBytes(dir.File("out.ico")), kNew);
    fs::remove(dir.File("out.ico"));
  }
}

// A file system that makes no unnamed files, and the names the side file is made under.
class NoUnnamedFiles : public FileApi {
 public:
  std::vector<std::string> created;
  FileHandle CreateUnnamed(FileHandle) override {
    SetLastSystemError(syserr::kNotSupported);
    return kNoFile;
  }
  FileHandle Open(FileHandle folder, const std::string& name, OpenFor how) override {
    if (how == OpenFor::CreatingNew) created.push_back(name);
    return FileApi::Open(folder, name, how);
  }
};

// Unnamed files that could never be named: no /proc/self/fd, and no right to link the
// descriptor itself.
class UnnamedFilesNoOneCanName : public NoUnnamedFiles {
 public:
  FileHandle CreateUnnamed(FileHandle folder) override { return FileApi::CreateUnnamed(folder); }
  bool MayLinkUnnamed(FileHandle, FileHandle) override {
    SetLastSystemError(syserr::kNotSupported);
    return false;
  }
};

TEST(ReplaceRaces, WithoutUnnamedFilesTheSideFileTakesANameNoOneCanGuess) {
  test::TempDir dir;
  // Names an attacker would plant: the ones a predictable search would take first.
  for (const char* planted : {"out.ico.new", "out.ico.new1", "out.ico.new00000000"})
    test::WriteFileBytes(dir.File(planted), kTheirs);
  for (const bool madeUnnamed : {false, true})
    for (const bool replacing : {true, false}) {
      SCOPED_TRACE(std::string(madeUnnamed ? "unnamed files no one can name" : "no unnamed files") +
                   (replacing ? ", replacing" : ", a new file"));
      if (replacing) test::WriteFileBytes(dir.File("out.ico"), kOld);
      NoUnnamedFiles none;
      UnnamedFilesNoOneCanName unnameable;
      NoUnnamedFiles& files = madeUnnamed ? unnameable : none;
      {
        ScopedFileApi seam(files);
        ReplaceFileWith(dir.File("out.ico"), kNew);
      }
      EXPECT_EQ(test::ReadFileBytes(dir.File("out.ico")), kNew);
      EXPECT_EQ(dir.Listing(), "out.ico out.ico.new out.ico.new00000000 out.ico.new1");
      ASSERT_EQ(files.created.size(), 1u);
      EXPECT_EQ(files.created[0].size(), std::string("out.ico.new").size() + 8);
      fs::remove(dir.File("out.ico"));
    }
}

// The named side file, and its mode right before each call that hands it the old file's
// owner, attributes and mode.
class WatchedCarry : public NoUnnamedFiles {
 public:
  std::vector<std::string> steps;
  FileHandle side = kNoFile;

  FileHandle Open(FileHandle folder, const std::string& name, OpenFor how) override {
    const FileHandle h = NoUnnamedFiles::Open(folder, name, how);
    if (how == OpenFor::CreatingNew) side = h;
    return h;
  }
  bool SetOwner(FileHandle file, std::uint32_t owner, std::uint32_t group) override {
    Note(file, "owner");
    return FileApi::SetOwner(file, owner, group);
  }
  bool SetAttribute(FileHandle file, const std::string& name,
                    const std::vector<std::uint8_t>& value) override {
    Note(file, "attribute");
    return FileApi::SetAttribute(file, name, value);
  }
  bool SetMode(FileHandle file, std::uint32_t mode) override {
    Note(file, "mode");
    return FileApi::SetMode(file, mode);
  }

 private:
  void Note(FileHandle file, const char* call) {
    struct stat st {};
    if (file != side || ::fstat(static_cast<int>(file), &st) != 0) return;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", st.st_mode & 0777);
    steps.push_back(std::string(call) + " at " + mode);
  }
};

TEST(ReplaceRaces, ANamedSideFileIsItsOwnersAloneUntilItsModeComesLast) {
  // The old file's mode may give its group more than its access list does; given first,
  // it would open the named side file to the group until the list came.
  test::TempDir dir;
  test::WriteFileBytes(dir.File("out.ico"), kOld);
  ASSERT_EQ(::chmod(dir.File("out.ico").c_str(), 0640), 0);
  const char note[] = "kept";
  if (::setxattr(dir.File("out.ico").c_str(), "user.note", note, sizeof note - 1, 0) != 0)
    GTEST_SKIP() << "no user attributes here";
  WatchedCarry files;
  {
    ScopedFileApi seam(files);
    ReplaceFileWith(dir.File("out.ico"), kNew);
  }
  EXPECT_EQ(files.steps,
            (std::vector<std::string>{"owner at 0600", "attribute at 0600", "mode at 0600"}));
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("out.ico").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  char got[8] = {};
  EXPECT_EQ(::getxattr(dir.File("out.ico").c_str(), "user.note", got, sizeof got), 4);
  EXPECT_EQ(test::ReadFileBytes(dir.File("out.ico")), kNew);
}

TEST(ReplaceRaces, TheFileAndItsFolderAreOnDiskBeforeTheSaveIsDone) {
  test::TempDir dir;
  for (const bool replacing : {true, false}) {
    SCOPED_TRACE(replacing ? "replacing" : "a new file");
    if (replacing) test::WriteFileBytes(dir.File("out.ico"), kOld);
    AttackerFiles files;
    {
      ScopedFileApi seam(files);
      ReplaceFileWith(dir.File("out.ico"), kNew);
    }
    // A name may take two steps (a link, then a rename over the old one).
    std::vector<std::string> order;
    for (const std::string& c : files.calls)
      if ((c == "sync" || c == "put in place" || c == "sync folder") &&
          (order.empty() || order.back() != c))
        order.push_back(c);
    EXPECT_EQ(order, (std::vector<std::string>{"sync", "put in place", "sync folder"}));
    fs::remove(dir.File("out.ico"));
  }
}
#endif

}  // namespace
}  // namespace gw
