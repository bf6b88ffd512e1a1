// The icon writer on Windows: the faults of its own system calls, and what other programs
// and the file's attributes do to a save. Each failure must leave the old icon byte for
// byte, nothing beside it, and the editing state as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file_api.h"
#include "platform/messages.h"
#include "platform/utf16_win32.h"
#include "platform/windows_api.h"
#include "support/bmp_builder.h"
#include "support/faulty_files.h"
#include "support/temp_dir.h"
#include "support/test_core.h"
#include "support/win32_files.h"

namespace gw {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kOldIcon = {'o', 'l', 'd', ' ', 'i', 'c', 'o', 'n'};

class Win32IconWriterTest : public ::testing::Test {
 protected:
  void Load(const std::string& name = "p.bmp") {
    test::WriteFileBytes(dir.File(name), test::BuildBmp(test::Bmp16()));
    core.StartEditing();
    core.DoLoadBMP(dir.File(name));
    ASSERT_TRUE(core.PictureValid()) << core.StatusText();
    core.MarkMatchingCells(0, 0);
  }
  // Saves to path and expects message; the icon there and the editing state must be kept.
  void ExpectRefused(const std::string& path, const std::string& message) {
    const std::string status = core.StatusText();
    const EditMode mode = core.EditMode();
    try {
      core.FinishSave(path);
      ADD_FAILURE() << "the save succeeded";
    } catch (const GlyphError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_EQ(core.StatusText(), status);
    EXPECT_EQ(core.EditMode(), mode);
  }

  test::TempDir dir;
  test::TestCore core;
};

// The replace step's own Windows failures, which the faults of every system leave out.
class ReplaceFaults : public test::FaultyFiles {
 public:
  // setAside: the old file is moved to the set-aside name before the replace fails, as
  // Windows leaves it when the new file cannot take the name.
  ReplaceFaults(DWORD error, bool setAside)
      : FaultyFiles(Call::PutInPlace, Target::Side, static_cast<int>(error)), setAside_(setAside) {}
  bool Replace(const std::string& replaced, const std::string& /*replacement*/,
               const std::string& backup) override {
    if (setAside_)
      ::MoveFileExW(WidePath(replaced).c_str(), WidePath(backup).c_str(),
                    MOVEFILE_REPLACE_EXISTING);
    return Fail();
  }

 private:
  bool setAside_;
};

TEST_F(Win32IconWriterTest, AReplaceThatFailsKeepsTheOldIcon) {
  struct Case {
    const char* what;
    DWORD error;
    bool setAside;
    std::string message;
  } cases[] = {
      {"old icon held by another program", ERROR_UNABLE_TO_REMOVE_REPLACED, false,
       msg::kFileAccessDenied},
      {"old icon set aside, new one not moved", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, true,
       "I/O error 1177"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Load());
    const Picture shown = core.WorkingCopy();
    test::WriteFileBytes(dir.File("out.ico"), kOldIcon);
    {
      ReplaceFaults files(c.error, c.setAside);
      ScopedFileApi seam(files);
      ExpectRefused(dir.File("out.ico"), c.message);
    }
    EXPECT_EQ(dir.Listing(), "out.ico p.bmp");
    EXPECT_EQ(test::ReadFileBytes(dir.File("out.ico")), kOldIcon);
    for (int x = 0; x < 32; ++x)
      for (int y = 0; y < 32; ++y)
        ASSERT_EQ(core.WorkingCopy().RawPixel(x, y), shown.RawPixel(x, y));
  }
}

TEST_F(Win32IconWriterTest, AReadOnlyIconOrOneHeldOpenIsAccessDenied) {
  ASSERT_NO_FATAL_FAILURE(Load());
  test::WriteFileBytes(dir.File("ro.ico"), kOldIcon);
  ASSERT_TRUE(test::AddAttributes(dir.File("ro.ico"), FILE_ATTRIBUTE_READONLY));
  ExpectRefused(dir.File("ro.ico"), msg::kFileAccessDenied);
  EXPECT_EQ(test::ReadFileBytes(dir.File("ro.ico")), kOldIcon);

  test::WriteFileBytes(dir.File("held.ico"), kOldIcon);
  {
    const test::HeldOpen held(dir.File("held.ico"));
    ASSERT_TRUE(held.IsOpen());
    ExpectRefused(dir.File("held.ico"), msg::kFileAccessDenied);
  }
  EXPECT_EQ(test::ReadFileBytes(dir.File("held.ico")), kOldIcon);
  EXPECT_EQ(dir.Listing(), "held.ico p.bmp ro.ico");
}

TEST_F(Win32IconWriterTest, ASourceHeldOpenWithoutSharingCannotBeLoaded) {
  test::WriteFileBytes(dir.File("p.bmp"), test::BuildBmp(test::Bmp16()));
  const test::HeldOpen held(dir.File("p.bmp"));
  ASSERT_TRUE(held.IsOpen());
  core.StartEditing();
  try {
    core.DoLoadBMP(dir.File("p.bmp"));
    ADD_FAILURE() << "the load succeeded";
  } catch (const GlyphError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + dir.File("p.bmp"));
  }
}

TEST_F(Win32IconWriterTest, AReplacedIconIsReplacedWholeAndKeepsItsAttributes) {
  ASSERT_NO_FATAL_FAILURE(Load());
  const Bytes expected =
      (core.FinishSave(dir.File("new.ico")), test::ReadFileBytes(dir.File("new.ico")));
  test::WriteFileBytes(dir.File("out.ico"), Bytes(10000, 0xAB));
  ASSERT_TRUE(test::AddAttributes(dir.File("out.ico"), FILE_ATTRIBUTE_HIDDEN));
  core.FinishSave(dir.File("out.ico"));
  EXPECT_EQ(test::ReadFileBytes(dir.File("out.ico")), expected);
  EXPECT_EQ(dir.Listing(), "new.ico out.ico p.bmp");
  if (test::UnderWine()) GTEST_SKIP() << "Wine's ReplaceFileW carries no attributes over";
  EXPECT_TRUE(test::AttributesOf(dir.File("out.ico")) & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(Win32IconWriterTest, AnIconWithASecondNameIsWrittenInPlace) {
  ASSERT_NO_FATAL_FAILURE(Load());
  const Bytes expected =
      (core.FinishSave(dir.File("new.ico")), test::ReadFileBytes(dir.File("new.ico")));
  test::WriteFileBytes(dir.File("out.ico"), Bytes(10000, 0xAB));
  ASSERT_TRUE(::CreateHardLinkW(WidePath(dir.File("second.ico")).c_str(),
                                WidePath(dir.File("out.ico")).c_str(), nullptr));
  core.FinishSave(dir.File("out.ico"));
  EXPECT_EQ(test::ReadFileBytes(dir.File("out.ico")), expected);
  EXPECT_EQ(test::ReadFileBytes(dir.File("second.ico")), expected);
  EXPECT_EQ(dir.Listing(), "new.ico out.ico p.bmp second.ico");
}

// Written in place, the growth goes first: a disk with no room for it, by either of
// Windows' codes, stops the save before an old byte is touched.
TEST_F(Win32IconWriterTest, FailuresWritingInPlaceKeepTheOldBytes) {
  struct Case {
    const char* what;
    DWORD error;
    std::string message;
  } cases[] = {
      {"no room to grow", ERROR_DISK_FULL, msg::kDiskFull},
      {"no room to grow, by handle", ERROR_HANDLE_DISK_FULL, msg::kDiskFull},
  };
  ASSERT_NO_FATAL_FAILURE(Load());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFileBytes(dir.File("out.ico"), kOldIcon);
    ASSERT_TRUE(::CreateHardLinkW(WidePath(dir.File("second.ico")).c_str(),
                                  WidePath(dir.File("out.ico")).c_str(), nullptr));
    {
      test::FaultyFiles files(test::FaultyFiles::Call::Grow, test::FaultyFiles::Target::Existing,
                              static_cast<int>(c.error));
      ScopedFileApi seam(files);
      ExpectRefused(dir.File("out.ico"), c.message);
    }
    EXPECT_EQ(test::ReadFileBytes(dir.File("out.ico")), kOldIcon);
    EXPECT_EQ(test::ReadFileBytes(dir.File("second.ico")), kOldIcon);
    EXPECT_EQ(dir.Listing(), "out.ico p.bmp second.ico");
    std::filesystem::remove(WidePath(dir.File("second.ico")));
  }
}

TEST_F(Win32IconWriterTest, NamesOutsideTheCodePageAndWindowsPathsSave) {
  std::string backslashed = dir.Path() + "\\";
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  // The current folder is the test's, on its drive: "X:name" names a file in it.
  const std::string drive = dir.Path().substr(0, 2);
  struct Case {
    std::string file;    // the source's name in the folder
    std::string source;  // the path the source is loaded by
    std::string icon;
    std::string listing;  // the temporary copy, named after the source, must be gone
  } cases[] = {
      {"été.bmp", dir.File("été.bmp"), dir.File("中文.ico"), "été.bmp 中文.ico"},
      {"Ελληνικά ☃.bmp", dir.File("Ελληνικά ☃.bmp"), "ok.ico", "ok.ico Ελληνικά ☃.bmp"},
      {"p.bmp", backslashed + "p.bmp", backslashed + "back.ico", "back.ico p.bmp"},
      {"p.bmp", drive + "p.bmp", drive + "drive.ico", "drive.ico p.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " to " + c.icon);
    for (const auto& e : std::filesystem::directory_iterator(WidePath(dir.Path())))
      std::filesystem::remove(e.path());
    test::WriteFileBytes(dir.File(c.file), test::BuildBmp(test::Bmp16()));
    core.StartEditing();
    core.DoLoadBMP(c.source);
    ASSERT_TRUE(core.PictureValid()) << core.StatusText();
    core.FinishSave(c.icon);
    EXPECT_EQ(test::ReadFileBytes(c.icon).size(), 766u);
    EXPECT_EQ(dir.Listing(), c.listing);
  }
}

// A drive with almost no room, which scripts/test-windows makes from a small tmpfs.
TEST_F(Win32IconWriterTest, AFullDiskKeepsTheOldIcon) {
  const char* drive = std::getenv("GLYPHWRIGHT_SMALL_DRIVE");
  if (!drive || !*drive)
    GTEST_SKIP() << "no small drive to fill: scripts/test-windows makes one when run as root";
  const std::wstring root = WidePath(drive);
  const std::string icon = std::string(drive) + "out.ico";
  // Listing an empty drive's root fails: unlike a folder's, it holds no "." to find.
  const auto clear = [&] {
    for (const wchar_t* name : {L"out.ico", L"filler"}) ::DeleteFileW((root + name).c_str());
  };
  clear();
  test::WriteFileBytes(icon, kOldIcon);
  {
    // Fill the drive up to its last byte.
    HANDLE h = ::CreateFileW((root + L"filler").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const std::vector<char> block(4096, 'f');
    DWORD put = 0;
    for (std::size_t size = block.size(); size > 0; size /= 2)
      while (::WriteFile(h, block.data(), static_cast<DWORD>(size), &put, nullptr) && put > 0) {
      }
    ::CloseHandle(h);
  }
  ASSERT_NO_FATAL_FAILURE(Load());
  // The temporary copy is made beside the icon, so the full drive stops the save there.
  ExpectRefused(icon, msg::kStreamWriteError);
  EXPECT_EQ(test::ReadFileBytes(icon), kOldIcon);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(root))
    left.push_back(Utf8FromWide(e.path().filename().native()));
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"filler", "out.ico"}));
  clear();
}

}  // namespace
}  // namespace gw
