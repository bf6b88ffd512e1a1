// A save meeting faults of its own system calls, injected through the file seam with the
// system's own codes, on every system: each failure must leave the old icon byte for byte,
// nothing beside it, and the editing state as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

class SaveFaultInjection : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteFileBytes(dir.File("p.bmp"), test::BuildBmp(test::Bmp16()));
    window.StartEditing();
    window.DoLoadBMP(dir.File("p.bmp"));
    ASSERT_TRUE(window.PictureValid) << window.StatusText();
    window.MarkMatchingCells(0, 0);
    window.SaveIcon(dir.File("reference.ico"));
    reference = test::ReadFileBytes(dir.File("reference.ico"));
    std::filesystem::remove(dir.File("reference.ico"));
  }

  // Saves to out.ico through files and returns the message; "" when the save succeeded.
  std::string SaveThrough(test::FaultyFiles& files) {
    ScopedFileApi seam(files);
    try {
      window.SaveIcon(dir.File("out.ico"));
    } catch (const GlyphError& e) {
      return e.what();
    }
    return "";
  }

  test::TempDir dir;
  test::TestCore window;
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
       "Cannot create file p.bmp.tmp"},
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
    const Picture shown = window.WorkingCopy();
    const std::string status = window.StatusText();
    const EditMode mode = window.EditMode;
    test::WriteFileBytes(dir.File("out.ico"), old);
    test::FaultyFiles files(c.call, c.target, c.error, 0, c.storeNothing);
    EXPECT_EQ(SaveThrough(files), c.message);
    EXPECT_EQ(dir.Listing(), "out.ico p.bmp");
    EXPECT_EQ(test::ReadFileBytes(dir.File("out.ico")), old);
    EXPECT_EQ(window.StatusText(), status);
    EXPECT_EQ(window.EditMode, mode);
    for (int x = 0; x < 32; ++x)
      for (int y = 0; y < 32; ++y)
        ASSERT_EQ(window.WorkingCopy().RawPixel(x, y), shown.RawPixel(x, y));
  }
}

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
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFileBytes(dir.File("out.ico"), Bytes(10000, 0xAB));
    const std::uintmax_t before = std::filesystem::hard_link_count(dir.File("out.ico"));
    test::FaultyFiles files(c.call, Target::Side, syserr::kAccessDenied);
    EXPECT_EQ(SaveThrough(files), "");
    EXPECT_EQ(test::ReadFileBytes(dir.File("out.ico")), reference);
    EXPECT_EQ(std::filesystem::hard_link_count(dir.File("out.ico")), before);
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
    EXPECT_EQ(std::filesystem::hard_link_count(dir.File("out.ico")), 2u);
    std::filesystem::remove(dir.File("out.ico"));
    std::filesystem::remove(dir.File("second.ico"));
  }
}

}  // namespace
}  // namespace gw
