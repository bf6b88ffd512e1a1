// Where a path leads, walked one name at a time: the folder a name is finally taken in and
// the name itself, links followed by the walk as the kernel would follow them.

#include "platform/placed_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_api.h"
#include "support/bmp_builder.h"
#include "support/error_text.h"
#include "support/temp_dir.h"

namespace gw {
namespace {

namespace fs = std::filesystem;

// Which file or folder a path names now, as the runtime tells them apart.
std::uint64_t IdOf(const std::string& path) {
  const FileHandle h = Files().Open(kCurrentFolder, path, OpenFor::Folder);
  FileInfo info;
  EXPECT_TRUE(h != kNoFile && Files().Inspect(h, &info)) << path;
  if (h != kNoFile) Files().Close(h);
  return info.id;
}

TEST(PlaceFile, TakesTheLastNameInTheFolderThePathLeadsTo) {
  test::TempDir dir;
  fs::create_directories(dir.File("a/b"));
  test::WriteFileBytes(dir.File("a/b/f"), {1});
#ifndef _WIN32
  fs::create_directory_symlink("a", dir.File("la"));
  fs::create_directory_symlink("a/b", dir.File("lb"));
  fs::create_directory_symlink(dir.File("a"), dir.File("abs"));
  fs::create_directory_symlink("la/b", dir.File("chain"));
  fs::create_directory_symlink("../../a", dir.File("a/b/back"));
  fs::create_symlink("new.ico", dir.File("dangling"));
  fs::create_symlink("lb/f", dir.File("lf"));
#endif
  struct Case {
    std::string path;
    const char* folder;  // relative to the test's folder
    const char* name;
    bool exists;
  } cases[] = {
      {"a/b/f", "a/b", "f", true},
      {dir.File("a/b/f"), "a/b", "f", true},
      {"./a//b/./f", "a/b", "f", true},
      {"a/../a/b/f", "a/b", "f", true},
      {"a/b/new.ico", "a/b", "new.ico", false},
      {"a/b/", "a/b", ".", true},
      {"f", ".", "f", false},
#ifndef _WIN32
      {"la/b/f", "a/b", "f", true},
      {dir.File("lb/f"), "a/b", "f", true},
      {"abs/b/f", "a/b", "f", true},
      {"chain/f", "a/b", "f", true},
      {"a/b/back/b/f", "a/b", "f", true},
      // A link at the last name is followed too, to a name that need not exist.
      {"lf", "a/b", "f", true},
      {"lb", "a", "b", true},
      {"dangling", ".", "new.ico", false},
#endif
  };
  // Through held folders each path is placed as a walk of its own places it: the first time
  // its folder is walked and held, then taken from the folders held, whatever the spelling.
  HeldFolders held;
  for (const char* way : {"walked", "held first", "held again"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path + " " + way);
      const PlacedFile placed = way[0] == 'w' ? PlaceFile(c.path, true) : held.Place(c.path, true);
      EXPECT_EQ(placed.path, c.path);
      EXPECT_EQ(placed.name, c.name);
      EXPECT_EQ(placed.exists, c.exists);
      FileInfo folder;
      ASSERT_TRUE(Files().Inspect(placed.folder.Handle(), &folder));
      EXPECT_EQ(folder.id, IdOf(dir.File(c.folder)));
      if (c.exists) {
        EXPECT_NE(placed.info.kind, FileInfo::Kind::Link);
      }
    }
  }
}

TEST(PlaceFile, RefusesWhatLeadsNowhere) {
  // What each system says when a path names nothing.
#ifdef _WIN32
  const char* kMissing = "Invalid filename";
#else
  const char* kMissing = "File not found";
#endif
  test::TempDir dir;
  test::WriteFileBytes(dir.File("f"), {1});
#ifndef _WIN32
  fs::create_symlink("loop2", dir.File("loop1"));
  fs::create_symlink("loop1", dir.File("loop2"));
  fs::create_directory_symlink("missing", dir.File("nowhere"));
#endif
  struct Case {
    const char* path;
    const char* creating;  // the message when a file is to be made there
    const char* reading;   // and when one is to be read
  } cases[] = {
      {"", "Invalid filename", kMissing},
#ifdef _WIN32
      // Windows words a missing folder as a bad path on every open.
      {"missing/x", "Invalid filename", "Invalid filename"},
#else
      {"missing/x", "Invalid filename", "File not found"},
#endif
#ifndef _WIN32
      {"f/x", "Invalid filename", "Invalid filename"},
      {"loop1", "File access denied", "File access denied"},
      {"loop1/x", "File access denied", "File access denied"},
      {"nowhere/x", "Invalid filename", "File not found"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(test::MessageOf([&] { PlaceFile(c.path, true); }), c.creating);
    EXPECT_EQ(test::MessageOf([&] { PlaceFile(c.path, false); }), c.reading);
    // The same, and nothing held from it, where folders are held.
    HeldFolders held;
    for (int twice = 0; twice < 2; ++twice) {
      EXPECT_EQ(test::MessageOf([&] { held.Place(c.path, true); }), c.creating);
      EXPECT_EQ(test::MessageOf([&] { held.Place(c.path, false); }), c.reading);
    }
  }
}

}  // namespace
}  // namespace gw
