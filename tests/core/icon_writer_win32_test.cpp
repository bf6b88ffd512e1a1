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
#include "platform/file_api_win32.h"
#include "platform/messages.h"
#include "platform/utf16_win32.h"
#include "platform/windows_api.h"
#include "support/bmp_builder.h"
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

// Windows calls that fail on demand for names that contain a given text.
class FaultyFiles : public FileApi {
 public:
  // Grow: writes into an existing file opened under such a name fail where they would make
  // it longer than it was, as on a disk with no room left.
  enum class Call { Create, Write, Grow, Sync, Replace, ReplaceAfterSettingAside };
  FaultyFiles(Call call, const wchar_t* namePart, DWORD error, bool storeNothing = false)
      : call_(call), namePart_(namePart), error_(error), storeNothing_(storeNothing) {}

  Handle Create(const wchar_t* path, unsigned long access, unsigned long share,
                unsigned long disposition, unsigned long flags) override {
    const bool creating = disposition == CREATE_NEW || disposition == CREATE_ALWAYS;
    if (call_ == Call::Create && creating && Matches(path)) return Fail(), INVALID_HANDLE_VALUE;
    Handle h = FileApi::Create(path, access, share, disposition, flags);
    const bool inPlace =
        call_ == Call::Grow && disposition == OPEN_EXISTING && (access & GENERIC_WRITE);
    if ((creating || inPlace) && Matches(path)) faulty_ = h;
    LARGE_INTEGER size{};
    if (inPlace && h == faulty_ && ::GetFileSizeEx(h, &size)) room_ = size.QuadPart;
    return h;
  }
  bool Write(Handle h, const void* buf, unsigned long count, unsigned long* done) override {
    if (call_ == Call::Grow && h == faulty_) {
      if (position_ + count > room_) return Fail();
      position_ += count;
      return FileApi::Write(h, buf, count, done);
    }
    if (call_ == Call::Write && h == faulty_) {
      if (storeNothing_) return *done = 0, true;
      return Fail();
    }
    return FileApi::Write(h, buf, count, done);
  }
  bool Seek(Handle h, std::int64_t offset) override {
    if (h == faulty_) position_ = offset;
    return FileApi::Seek(h, offset);
  }
  bool Sync(Handle h) override {
    return call_ == Call::Sync && h == faulty_ ? Fail() : FileApi::Sync(h);
  }
  bool Replace(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup,
               unsigned long flags) override {
    if (call_ == Call::Replace && Matches(replacement)) return Fail();
    if (call_ == Call::ReplaceAfterSettingAside && Matches(replacement)) {
      // As Windows leaves it when the new file cannot take the name: the old file moved to
      // the backup name, the new one still under its own.
      ::MoveFileExW(replaced, backup, 0);
      return Fail();
    }
    return FileApi::Replace(replaced, replacement, backup, flags);
  }

 private:
  bool Matches(const wchar_t* path) const { return std::wcsstr(path, namePart_) != nullptr; }
  bool Fail() {
    ::SetLastError(error_);
    return false;
  }
  Call call_;
  const wchar_t* namePart_;
  DWORD error_;
  bool storeNothing_;
  Handle faulty_ = INVALID_HANDLE_VALUE;
  std::int64_t room_ = 0, position_ = 0;
};

TEST_F(Win32IconWriterTest, AFailedSaveLeavesNothingBehindAndLosesNothing) {
  using Call = FaultyFiles::Call;
  struct Case {
    const char* what;
    Call call;
    const wchar_t* namePart;
    DWORD error;
    bool storeNothing;
    std::string message;
  } cases[] = {
      {"temporary copy refused", Call::Create, L".tmp", ERROR_ACCESS_DENIED, false,
       "Cannot create file p.bmp.tmp"},
      {"temporary copy on a full disk", Call::Write, L".tmp", ERROR_DISK_FULL, false,
       msg::kStreamWriteError},
      {"temporary copy stores nothing", Call::Write, L".tmp", 0, true, msg::kStreamWriteError},
      {"no room for the icon's new name", Call::Create, L".ico.new", ERROR_DISK_FULL, false,
       msg::kDiskFull},
      {"icon on a full disk", Call::Write, L".ico.new", ERROR_HANDLE_DISK_FULL, false,
       msg::kDiskFull},
      {"icon stores nothing", Call::Write, L".ico.new", 0, true, msg::kDiskFull},
      {"icon refused by the device", Call::Write, L".ico.new", ERROR_CRC, false, "I/O error 23"},
      {"icon not flushed", Call::Sync, L".ico.new", ERROR_CRC, false, "I/O error 23"},
      {"old icon held by another program", Call::Replace, L".ico.new",
       ERROR_UNABLE_TO_REMOVE_REPLACED, false, msg::kFileAccessDenied},
      {"old icon set aside, new one not moved", Call::ReplaceAfterSettingAside, L".ico.new",
       ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, false, "I/O error 1177"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Load());
    const Picture shown = core.WorkingCopy();
    test::WriteFileBytes(dir.File("out.ico"), kOldIcon);
    {
      FaultyFiles files(c.call, c.namePart, c.error, c.storeNothing);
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

// Written in place, the growth goes first: a disk with no room for it stops the save before
// an old byte is touched.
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
      FaultyFiles files(FaultyFiles::Call::Grow, L"out.ico", c.error);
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
  ExpectRefused(icon, msg::kDiskFull);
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
