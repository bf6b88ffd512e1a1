// A batch makes its files durable together: one round of syncs, then the names, then each
// folder once; a file never bears its name before its bytes are durable.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/errors.h"
#include "platform/file_api.h"
#include "platform/file_batch.h"
#include "platform/placed_file.h"
#include "support/bmp_builder.h"
#include "support/temp_dir.h"

namespace gw {
namespace {

using Data = std::vector<std::uint8_t>;

// Bytes of file n, of a size that differs from file to file.
Data BytesOf(int n) {
  Data d(static_cast<std::size_t>(500 + 37 * n));
  for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(n * 31 + i);
  return d;
}

std::string NameOf(int n) {
  return "out" + std::to_string(n) + ".ico";
}

// Counts the syncs, and fails the calls a case names.
class CountingFiles : public FileApi {
 public:
  int fileSystemSyncs = 0, syncs = 0, links = 0;
  bool failFileSystemSync = false;
  int failSyncNumber = -1;  // the n-th file sync fails with a device error
  int failLinkNumber = -1;  // the n-th name given fails

  bool SyncFileSystem(FileHandle file) override {
    ++fileSystemSyncs;
    if (failFileSystemSync) {
      SetLastSystemError(syserr::kNotSupported);
      return false;
    }
    return FileApi::SyncFileSystem(file);
  }
  bool Sync(FileHandle file) override {
    if (syncs++ == failSyncNumber) {
      SetLastSystemError(syserr::kDeviceError);
      return false;
    }
    return FileApi::Sync(file);
  }
  bool LinkUnnamed(FileHandle file, FileHandle folder, const std::string& name) override {
    if (links++ == failLinkNumber) {
      SetLastSystemError(syserr::kDiskFull);
      return false;
    }
    return FileApi::LinkUnnamed(file, folder, name);
  }
  bool Move(const std::string& from, const std::string& to, bool replaceExisting) override {
    if (links++ == failLinkNumber) {
      SetLastSystemError(syserr::kDiskFull);
      return false;
    }
    return FileApi::Move(from, to, replaceExisting);
  }
};

std::set<std::string> Names(const test::TempDir& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    names.insert(e.path().filename().string());
  return names;
}

struct Failure {
  std::size_t index;
  std::string message;
};

// Saves count files through a batch of the given round; returns the failures.
std::vector<Failure> SaveBatch(const test::TempDir& dir, int count, std::size_t round) {
  std::vector<Failure> failures;
  FileBatch batch(
      [&](std::size_t i, const GlyphError& e) {
        failures.push_back({i, e.what()});
      },
      round);
  for (int n = 0; n < count; ++n)
    EXPECT_EQ(batch.Add(dir.File(NameOf(n)), BytesOf(n)), static_cast<std::size_t>(n));
  batch.Finish();
  return failures;
}

TEST(FileBatch, SyncsOnceARoundAndEachFolderOnceAndWritesEveryFileWhole) {
  struct Case {
    int files;
    std::size_t round;
    int rounds;
  } cases[] = {{1, 128, 1}, {10, 128, 1}, {10, 4, 3}, {8, 4, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.files) + " files in rounds of " + std::to_string(c.round));
    test::TempDir dir;
    // One file there already, replaced as the single save replaces it.
    test::WriteFileBytes(dir.File(NameOf(0)), {1, 2, 3});
    CountingFiles files;
    ScopedFileApi use(files);
    EXPECT_TRUE(SaveBatch(dir, c.files, c.round).empty());
#ifdef _WIN32
    // No sync of a file system or a folder there: each file's own, once.
    EXPECT_EQ(files.syncs, c.files);
#else
    EXPECT_EQ(files.fileSystemSyncs, c.rounds);
    EXPECT_EQ(files.syncs, 1);    // the one folder
#endif
    EXPECT_EQ(Names(dir).size(), static_cast<std::size_t>(c.files));
    for (int n = 0; n < c.files; ++n)
      EXPECT_EQ(test::ReadFileBytes(dir.File(NameOf(n))), BytesOf(n));
  }
}

#ifndef _WIN32
TEST(FileBatch, SyncsEveryFolderItPutANameIntoOnceHoweverItWasNamed) {
  for (bool holding : {false, true}) {
    SCOPED_TRACE(holding ? "folders held" : "each path walked");
    test::TempDir dir;
    std::filesystem::create_directory(dir.File("sub"));
    std::filesystem::create_directory_symlink("sub", dir.File("link"));
    CountingFiles files;
    ScopedFileApi use(files);
    std::optional<HeldFolders> held;
    if (holding) held.emplace();
    FileBatch batch([](std::size_t, const GlyphError& e) { ADD_FAILURE() << e.what(); }, 2);
    // The same folder by three paths, and the batch's own folder.
    for (const char* path : {"sub/a.ico", "link/b.ico", "b.ico", "./sub/c.ico", "c.ico"})
      batch.Add(dir.File(path), BytesOf(1));
    batch.Finish();
    EXPECT_EQ(files.syncs, 2);
    EXPECT_EQ(test::ReadFileBytes(dir.File("sub/b.ico")), BytesOf(1));
    EXPECT_EQ(test::ReadFileBytes(dir.File("sub/c.ico")), BytesOf(1));
  }
}

// Held folders: a path whose folder is swapped for a link mid-batch still names the folder
// first placed, as within one save.
TEST(FileBatch, AFolderSwappedForALinkMidBatchKeepsTakingItsFiles) {
  for (std::size_t round : {std::size_t{1}, FileBatch::kRound}) {
    SCOPED_TRACE("rounds of " + std::to_string(round));
    test::TempDir dir;
    std::filesystem::create_directory(dir.File("out"));
    std::filesystem::create_directory(dir.File("elsewhere"));
    HeldFolders held;
    FileBatch batch([](std::size_t, const GlyphError& e) { ADD_FAILURE() << e.what(); }, round);
    batch.Add(dir.File("out/a.ico"), BytesOf(1));
    std::filesystem::rename(dir.File("out"), dir.File("placed"));
    std::filesystem::create_directory_symlink("elsewhere", dir.File("out"));
    batch.Add(dir.File("out/b.ico"), BytesOf(2));
    batch.Finish();
    EXPECT_EQ(test::ReadFileBytes(dir.File("placed/a.ico")), BytesOf(1));
    EXPECT_EQ(test::ReadFileBytes(dir.File("placed/b.ico")), BytesOf(2));
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("elsewhere")));
  }
}

// A link at the last name may end anywhere: it is followed by the whole path's rules, and
// the folder it ends in is synced with the rest.
TEST(FileBatch, ALinkAtAFilesNameInAHeldFolderIsFollowed) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.File("out"));
  std::filesystem::create_directory(dir.File("other"));
  std::filesystem::create_symlink("../other/b.ico", dir.File("out/b.ico"));
  CountingFiles files;
  ScopedFileApi use(files);
  HeldFolders held;
  FileBatch batch([](std::size_t, const GlyphError& e) { ADD_FAILURE() << e.what(); });
  for (const char* name : {"out/a.ico", "out/b.ico", "out/c.ico"})
    batch.Add(dir.File(name), BytesOf(3));
  batch.Finish();
  EXPECT_EQ(files.syncs, 2);  // out and other, once each
  EXPECT_EQ(test::ReadFileBytes(dir.File("other/b.ico")), BytesOf(3));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("out/b.ico")));
  EXPECT_EQ(test::ReadFileBytes(dir.File("out/c.ico")), BytesOf(3));
}
#endif

TEST(FileBatch, WithoutAFileSystemSyncSyncsEachFileAndPlacesNoneWhoseSyncFailed) {
  test::TempDir dir;
  CountingFiles files;
  files.failFileSystemSync = true;
  files.failSyncNumber = 2;  // the third file's
  ScopedFileApi use(files);
  const std::vector<Failure> failures = SaveBatch(dir, 5, 128);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].index, 2u);
  EXPECT_EQ(failures[0].message, InOutError::FromSystem(syserr::kDeviceError, true).what());
#ifdef _WIN32
  EXPECT_EQ(files.syncs, 5);
#else
  EXPECT_EQ(files.syncs, 5 + 1);  // and the folder's
#endif
  EXPECT_EQ(Names(dir), (std::set<std::string>{NameOf(0), NameOf(1), NameOf(3), NameOf(4)}));
  for (int n : {0, 1, 3, 4}) EXPECT_EQ(test::ReadFileBytes(dir.File(NameOf(n))), BytesOf(n));
}

TEST(FileBatch, AFileThatCannotTakeItsNameFailsAloneAndLeavesNothing) {
  test::TempDir dir;
  CountingFiles files;
  files.failLinkNumber = 1;
  ScopedFileApi use(files);
  const std::vector<Failure> failures = SaveBatch(dir, 3, 128);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].index, 1u);
  EXPECT_EQ(failures[0].message, "Disk full");
  EXPECT_EQ(Names(dir), (std::set<std::string>{NameOf(0), NameOf(2)}));
}

TEST(FileBatch, AFileThatCannotBePlacedRaisesFromAddAndTheBatchGoesOn) {
  test::TempDir dir;
  std::vector<Failure> failures;
  FileBatch batch([&](std::size_t i, const GlyphError& e) { failures.push_back({i, e.what()}); });
  batch.Add(dir.File(NameOf(0)), BytesOf(0));
  EXPECT_THROW(batch.Add(dir.File("missing/" + NameOf(1)), BytesOf(1)), InOutError);
  batch.Add(dir.File(NameOf(2)), BytesOf(2));
  batch.Finish();
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(Names(dir), (std::set<std::string>{NameOf(0), NameOf(2)}));
}

TEST(FileBatch, ABatchDroppedBeforeItsEndLeavesEveryTargetAsItWas) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File(NameOf(0)), {1, 2, 3});
  {
    FileBatch batch([](std::size_t, const GlyphError&) { ADD_FAILURE(); });
    for (int n = 0; n < 3; ++n) batch.Add(dir.File(NameOf(n)), BytesOf(n));
  }
  EXPECT_EQ(Names(dir), std::set<std::string>{NameOf(0)});
  EXPECT_EQ(test::ReadFileBytes(dir.File(NameOf(0))), (Data{1, 2, 3}));
}

#ifndef _WIN32
// Kills the process at the n-th call of one kind.
class KillingFiles : public FileApi {
 public:
  std::string at;  // "write", "sync" or "name"
  int n = 0;
  std::int64_t Write(FileHandle file, const void* buf, std::size_t count) override {
    Step("write");
    return FileApi::Write(file, buf, count);
  }
  bool SyncFileSystem(FileHandle file) override {
    Step("sync");
    return FileApi::SyncFileSystem(file);
  }
  bool LinkUnnamed(FileHandle file, FileHandle folder, const std::string& name) override {
    Step("name");
    return FileApi::LinkUnnamed(file, folder, name);
  }
  bool Rename(FileHandle folder, const std::string& from, const std::string& to,
              bool replaceExisting) override {
    Step("name");
    return FileApi::Rename(folder, from, to, replaceExisting);
  }

 private:
  void Step(const char* kind) {
    if (at == kind && n-- == 0) ::raise(SIGKILL);
  }
};

TEST(FileBatch, AKillAnywhereInABatchLeavesOnlyWholeFiles) {
  constexpr int kFiles = 10;
  // A new file takes its name in one step; one that replaces an old file first takes a
  // name no one can guess, then the old one's: "name" n counts those steps.
  struct Case {
    const char* at;
    int n;
    int placed;  // how many of the new files are in place when it dies
  } cases[] = {{"write", 0, 0}, {"write", 6, 4}, {"sync", 0, 0}, {"sync", 1, 4}, {"name", 0, 0},
               {"name", 1, 0},  {"name", 2, 1},  {"name", 4, 2}, {"name", 5, 3}, {"name", 14, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.at) + " " + std::to_string(c.n));
    test::TempDir dir;
    // Old files under half of the names: each must stay old or become the new one whole.
    for (int n = 0; n < kFiles; n += 2) test::WriteFileBytes(dir.File(NameOf(n)), {9, 9});
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      KillingFiles files;
      files.at = c.at;
      files.n = c.n;
      ScopedFileApi use(files);
      try {
        SaveBatch(dir, kFiles, 4);
      } catch (...) {
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    int placed = 0;
    for (const std::string& name : Names(dir)) {
      SCOPED_TRACE(name);
      int n = -1;
      bool aside = false;
      for (int i = 0; i < kFiles; ++i) {
        if (name == NameOf(i)) n = i;
        // Killed between its two steps, a replacing file is left whole beside the old one.
        if (name.starts_with(NameOf(i) + ".new") && name.size() == NameOf(i).size() + 12) {
          n = i;
          aside = true;
        }
      }
      ASSERT_NE(n, -1) << "a file the batch left behind";
      if (aside) {
        EXPECT_EQ(test::ReadFileBytes(dir.File(name)), BytesOf(n));
        continue;
      }
      const Data bytes = test::ReadFileBytes(dir.File(name));
      if (bytes == BytesOf(n)) {
        ++placed;
        continue;
      }
      EXPECT_EQ(n % 2, 0);
      EXPECT_EQ(bytes, (Data{9, 9}));
    }
    EXPECT_EQ(placed, c.placed);
  }
}
#endif

}  // namespace
}  // namespace gw
