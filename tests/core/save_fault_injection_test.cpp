// A save meeting faults of its own system calls, injected through the file seam with the
// system's own codes, on every system: each failure must leave the old icon byte for byte,
// nothing beside it, and the editing state as it was.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/status_texts.h"
#include "platform/errors.h"
#include "platform/file_api.h"
#include "platform/messages.h"
#include "support/bmp_builder.h"
#include "support/faulty_files.h"
#include "support/temp_dir.h"
#include "support/test_core.h"

namespace gw {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Call = test::FaultyFiles::Call;
using Target = test::FaultyFiles::Target;

const std::string kDeviceError = "I/O error " + std::to_string(syserr::kDeviceError);

// Which file a name shows now, as the runtime tells files apart.
std::uint64_t FileId(const std::string& path) {
  const FileHandle h = Files().Open(kCurrentFolder, path, OpenFor::Reading);
  FileInfo info;
  EXPECT_TRUE(h != kNoFile && Files().Inspect(h, &info)) << path;
  if (h != kNoFile) Files().Close(h);
  return info.id;
}

class SaveFaultInjection : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteFileBytes(dir.File("p.bmp"), test::BuildBmp(test::Bmp16()));
    core.StartEditing();
    core.DoLoadBMP(dir.File("p.bmp"));
    ASSERT_TRUE(core.PictureValid()) << core.StatusText();
    core.MarkMatchingCells(0, 0);
    core.FinishSave(dir.File("reference.ico"));
    reference = test::ReadFileBytes(dir.File("reference.ico"));
    std::filesystem::remove(dir.File("reference.ico"));
  }

  // Saves to out.ico through files and returns the message; "" when the save succeeded.
  std::string SaveThrough(test::FaultyFiles& files) {
    ScopedFileApi seam(files);
    try {
      core.FinishSave(dir.File("out.ico"));
    } catch (const GlyphError& e) {
      return e.what();
    }
    return "";
  }

  test::TempDir dir;
  test::TestCore core;
  Bytes reference;
};

TEST_F(SaveFaultInjection, AFailedSaveLeavesNothingBehindAndLosesNothing) {
  struct Case {
    const char* what;
    Call call;
    Target target;
    int error;
    bool storeNothing;
    std::string message;
  } cases[] = {
      {"temporary copy refused", Call::Create, Target::Copy, syserr::kAccessDenied, false,
       "Cannot create file " + dir.File("p.bmp.tmp")},
      {"temporary copy cut short", Call::Write, Target::Copy, syserr::kDiskFull, false,
       msg::kStreamWriteError},
      {"temporary copy stores nothing", Call::Write, Target::Copy, 0, true, msg::kStreamWriteError},
      {"no room for the icon's side file", Call::Create, Target::Side, syserr::kDiskFull, false,
       msg::kDiskFull},
      {"icon on a full disk", Call::Write, Target::Side, syserr::kDiskFull, false, msg::kDiskFull},
      {"icon stores nothing", Call::Write, Target::Side, 0, true, msg::kDiskFull},
      {"icon refused by the device", Call::Write, Target::Side, syserr::kDeviceError, false,
       kDeviceError},
      {"icon not flushed", Call::Sync, Target::Side, syserr::kDeviceError, false, kDeviceError},
      {"icon not put in place", Call::PutInPlace, Target::Side, syserr::kAccessDenied, false,
       msg::kFileAccessDenied},
  };
  const Bytes old = {'o', 'l', 'd', ' ', 'i', 'c', 'o', 'n'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Picture shown = core.WorkingCopy();
    const std::string status = core.StatusText();
    const EditMode mode = core.EditMode();
    test::WriteFileBytes(dir.File("out.ico"), old);
    test::FaultyFiles files(c.call, c.target, c.error, 0, c.storeNothing);
    EXPECT_EQ(SaveThrough(files), c.message);
    EXPECT_EQ(dir.Listing(), "out.ico p.bmp");
    EXPECT_EQ(test::ReadFileBytes(dir.File("out.ico")), old);
    EXPECT_EQ(core.StatusText(), status);
    EXPECT_EQ(core.EditMode(), mode);
    for (int x = 0; x < 32; ++x)
      for (int y = 0; y < 32; ++y)
        ASSERT_EQ(core.WorkingCopy().RawPixel(x, y), shown.RawPixel(x, y));
  }
}

#ifndef _WIN32
// Fails a call of one kind once the new icon has its name: closing a file, or syncing a
// folder (Windows closes every file before the move and syncs no folder).
class FailingAfterTheName : public FileApi {
 public:
  enum class Call { Close, SyncFolder };
  explicit FailingAfterTheName(Call call) : call_(call) {}

  FileHandle Open(FileHandle folder, const std::string& name, OpenFor how) override {
    const FileHandle h = FileApi::Open(folder, name, how);
    if (how == OpenFor::Folder && h != kNoFile) folders_.push_back(h);
    return h;
  }
  bool Rename(FileHandle folder, const std::string& from, const std::string& to,
              bool replaceExisting) override {
    named_ = FileApi::Rename(folder, from, to, replaceExisting);
    return named_;
  }
  bool LinkUnnamed(FileHandle file, FileHandle folder, const std::string& name) override {
    named_ = FileApi::LinkUnnamed(file, folder, name);
    return named_;
  }
  bool Close(FileHandle file) override {
    const bool folder = std::erase(folders_, file) > 0;
    const bool closed = FileApi::Close(file);
    if (!named_ || folder || call_ != Call::Close) return closed;
    SetLastSystemError(syserr::kDeviceError);
    return false;
  }
  bool Sync(FileHandle file) override {
    const bool folder = std::find(folders_.begin(), folders_.end(), file) != folders_.end();
    if (!named_ || !folder || call_ != Call::SyncFolder) return FileApi::Sync(file);
    SetLastSystemError(syserr::kDeviceError);
    return false;
  }

 private:
  Call call_;
  bool named_ = false;
  std::vector<FileHandle> folders_;
};

// Once the icon has its name it is whole and in place: what fails after that is told as a
// warning, and the save stands, with its status.
TEST_F(SaveFaultInjection, AFailureAfterTheIconTookItsNameLeavesTheSaveStanding) {
  struct Case {
    const char* what;
    FailingAfterTheName::Call call;
    bool replacing;
  } cases[] = {
      {"the new file's close, replacing", FailingAfterTheName::Call::Close, true},
      {"the new file's close, a new icon", FailingAfterTheName::Call::Close, false},
      {"the folder's sync, replacing", FailingAfterTheName::Call::SyncFolder, true},
      {"the folder's sync, a new icon", FailingAfterTheName::Call::SyncFolder, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir.File("out.ico"));
    if (c.replacing) test::WriteFileBytes(dir.File("out.ico"), Bytes(10000, 0xAB));
    FailingAfterTheName files(c.call);
    {
      ScopedFileApi seam(files);
      EXPECT_NO_THROW(core.FinishSave(dir.File("out.ico")));
    }
    EXPECT_EQ(core.LastSaveLateFailure(), kDeviceError);
    EXPECT_EQ(core.StatusText(), msg::kStatusSaved);
    EXPECT_EQ(test::ReadFileBytes(dir.File("out.ico")), reference);
    EXPECT_EQ(dir.Listing(), "out.ico p.bmp");
  }
  // The next save that meets nothing says nothing.
  core.FinishSave(dir.File("out.ico"));
  EXPECT_EQ(core.LastSaveLateFailure(), "");
}
#endif

// Where the icon cannot go beside the old file and take its place without changing what
// others see, it is written over the old file itself: the same file, now with the new bytes
// and its own length.
TEST_F(SaveFaultInjection, AnIconThatANewFileCannotReplaceIsWrittenInPlace) {
  struct Case {
    const char* what;
    Call call;
  } cases[] = {
      {"the folder takes no new file", Call::Create},
#ifndef _WIN32
      {"the owner cannot be handed on", Call::SetOwner},
      {"the mode cannot be handed on", Call::SetMode},
      {"an attribute cannot be carried", Call::SetAttribute},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFileBytes(dir.File("out.ico"), Bytes(10000, 0xAB));
#ifndef _WIN32
    const char note[] = "kept";
    if (c.call == Call::SetAttribute &&
        ::setxattr(dir.File("out.ico").c_str(), "user.note", note, sizeof note - 1, 0) != 0)
      GTEST_SKIP() << "no user attributes here";
#endif
    const std::uint64_t before = FileId(dir.File("out.ico"));
    test::FaultyFiles files(c.call, Target::Side, syserr::kAccessDenied);
    EXPECT_EQ(SaveThrough(files), "");
    EXPECT_EQ(test::ReadFileBytes(dir.File("out.ico")), reference);
    EXPECT_EQ(FileId(dir.File("out.ico")), before) << "replaced, not written over";
    EXPECT_EQ(dir.Listing(), "out.ico p.bmp");
  }

  // With no old file to write over, the folder's refusal is the save's.
  std::filesystem::remove(dir.File("out.ico"));
  test::FaultyFiles files(Call::Create, Target::Side, syserr::kAccessDenied);
  EXPECT_EQ(SaveThrough(files), msg::kFileAccessDenied);
  EXPECT_EQ(dir.Listing(), "p.bmp");
}

// A file with a second name is written in place. The growth comes first, so a disk with no
// room for it leaves the old bytes as they were; a failure once the old bytes were written
// over puts them back before it is reported.
TEST_F(SaveFaultInjection, AnInPlaceWriteThatFailsKeepsTheOldBytes) {
  struct Case {
    const char* what;
    Call call;
    int error;
    std::int64_t room;
    Bytes old;
    std::string message;
  } cases[] = {
      {"no room to grow", Call::Grow, syserr::kDiskFull, 0, Bytes(8, 0xAB), msg::kDiskFull},
      {"room for part of the growth", Call::Grow, syserr::kDiskFull, 100, Bytes(8, 0xAB),
       msg::kDiskFull},
      {"the device fails partway over the old bytes", Call::Write, syserr::kDeviceError, 300,
       Bytes(10000, 0xAB), kDeviceError},
      {"the file cannot be cut to length", Call::Truncate, syserr::kDeviceError, 0,
       Bytes(10000, 0xAB), kDeviceError},
      {"the file cannot be flushed", Call::Sync, syserr::kDeviceError, 0, Bytes(10000, 0xAB),
       kDeviceError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFileBytes(dir.File("out.ico"), c.old);
    std::filesystem::create_hard_link(dir.File("out.ico"), dir.File("second.ico"));
    test::FaultyFiles files(c.call, Target::Existing, c.error, c.room);
    EXPECT_EQ(SaveThrough(files), c.message);
    EXPECT_EQ(dir.Listing(), "out.ico p.bmp second.ico");
    EXPECT_EQ(test::ReadFileBytes(dir.File("out.ico")), c.old);
    EXPECT_EQ(test::ReadFileBytes(dir.File("second.ico")), c.old);
    EXPECT_EQ(FileId(dir.File("out.ico")), FileId(dir.File("second.ico")));
    std::filesystem::remove(dir.File("out.ico"));
    std::filesystem::remove(dir.File("second.ico"));
  }
}

#ifndef _WIN32
// Ends the process, as a kill would, right before one call of the save's side file.
class KillAt : public FileApi {
 public:
  enum class At { WriteSide, SyncSide, PutInPlace };
  explicit KillAt(At at) : at_(at) {}
  FileHandle Open(FileHandle folder, const std::string& name, OpenFor how) override {
    const FileHandle h = FileApi::Open(folder, name, how);
    if (how == OpenFor::CreatingNew) side_ = h;
    return h;
  }
  FileHandle CreateUnnamed(FileHandle folder) override {
    // The first is the temporary copy.
    const FileHandle h = FileApi::CreateUnnamed(folder);
    if (std::exchange(copyMade_, true)) side_ = h;
    return h;
  }
  std::int64_t Write(FileHandle file, const void* buf, std::size_t count) override {
    if (file == side_ && at_ == At::WriteSide) Die();
    return FileApi::Write(file, buf, count);
  }
  bool Sync(FileHandle file) override {
    if (file == side_ && at_ == At::SyncSide) Die();
    return FileApi::Sync(file);
  }
  bool Rename(FileHandle folder, const std::string& from, const std::string& to,
              bool replaceExisting) override {
    if (at_ == At::PutInPlace) Die();
    return FileApi::Rename(folder, from, to, replaceExisting);
  }
  bool LinkUnnamed(FileHandle file, FileHandle folder, const std::string& name) override {
    if (at_ == At::PutInPlace) Die();
    return FileApi::LinkUnnamed(file, folder, name);
  }

 private:
  [[noreturn]] static void Die() {
    ::raise(SIGKILL);
    ::_exit(1);
  }
  At at_;
  FileHandle side_ = kNoFile;
  bool copyMade_ = false;
};

TEST_F(SaveFaultInjection, ASaveKilledPartwayLeavesNothingBehind) {
  struct Case {
    const char* what;
    KillAt::At at;
  } cases[] = {
      {"while the side file is written", KillAt::At::WriteSide},
      {"before it is flushed", KillAt::At::SyncSide},
      {"before it takes the name", KillAt::At::PutInPlace},
  };
  const Bytes old = {'o', 'l', 'd'};
  for (const bool replacing : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (replacing ? ", replacing" : ", a new file"));
      if (replacing) test::WriteFileBytes(dir.File("out.ico"), old);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        KillAt files(c.at);
        ScopedFileApi seam(files);
        try {
          core.FinishSave(dir.File("out.ico"));
        } catch (...) {
        }
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status)) << "the save was not where it should be killed";
      EXPECT_EQ(dir.Listing(), replacing ? "out.ico p.bmp" : "p.bmp");
      if (replacing) {
        EXPECT_EQ(test::ReadFileBytes(dir.File("out.ico")), old);
      }
      std::filesystem::remove(dir.File("out.ico"));
    }
  }
}
#endif

}  // namespace
}  // namespace gw
