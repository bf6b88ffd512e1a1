// The file runtime's Win32 body: Windows' error codes, its names and what other programs
// do to a file.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file_api.h"
#include "platform/file_replace.h"
#include "platform/paths.h"
#include "platform/placed_file.h"
#include "platform/record_file.h"
#include "platform/windows_api.h"
#include "support/bmp_builder.h"
#include "support/error_text.h"
#include "support/temp_dir.h"
#include "support/win32_files.h"

namespace gw {
namespace {

using test::MessageOf;

TEST(Win32Errors, MapOntoTheRuntimesCodesOrKeepTheirOwnNumber) {
  struct Case {
    DWORD code;
    const char* message;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, "File not found"},
      {ERROR_PATH_NOT_FOUND, "Invalid filename"},
      {ERROR_INVALID_NAME, "Invalid filename"},
      {ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
      {ERROR_ACCESS_DENIED, "File access denied"},
      {ERROR_SHARING_VIOLATION, "File access denied"},
      {ERROR_LOCK_VIOLATION, "File access denied"},
      {ERROR_HANDLE_EOF, "Read beyond end of file"},
      {ERROR_HANDLE_DISK_FULL, "Disk full"},
      {ERROR_DISK_FULL, "Disk full"},
      // Windows' own 100, 101 and 106 are not the runtime's codes of those numbers.
      {ERROR_TOO_MANY_SEMAPHORES, "I/O error 100"},
      {ERROR_EXCL_SEM_ALREADY_OWNED, "I/O error 101"},
      {ERROR_SEM_USER_LIMIT, "I/O error 106"},
      {ERROR_CRC, "I/O error 23"},
      {ERROR_NOT_READY, "I/O error 21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const InOutError e = InOutError::FromWin32(c.code, false);
    EXPECT_EQ(std::string(e.what()), c.message);
  }
  EXPECT_EQ(InOutError::FromWin32(ERROR_CRC, false).ErrorCode, 23);
}

// A fresh file for writing, through the runtime's one way of making files.
RecordFile NewFile(const std::string& path) {
  RecordFile f;
  if (!RecordFile::CreateExclusive(path, 1, f)) ADD_FAILURE() << path << " exists";
  return f;
}

// Whether Windows refuses to create over such a file is left out: Wine, run as root, lets
// root write it as Unix does. The replace step checks the attribute itself.
TEST(Win32RecordFile, ReadOnlyFilesOpenForReadingButRefuseErasing) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("ro"), {42});
  ASSERT_TRUE(test::AddAttributes(dir.File("ro"), FILE_ATTRIBUTE_READONLY));
  RecordFile f = RecordFile::OpenRead(dir.File("ro"), 1);
  std::uint8_t b = 0;
  f.Read({&b, 1});
  EXPECT_EQ(b, 42);
  f.Close();
  EXPECT_EQ(MessageOf([&] { RecordFile::Erase(dir.File("ro")); }), "File access denied");
  EXPECT_EQ(test::ReadFileBytes(dir.File("ro")), std::vector<std::uint8_t>{42});
}

TEST(Win32RecordFile, AFileAnotherProgramHoldsWithoutSharingIsAccessDenied) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("held"), {1, 2, 3});
  const test::HeldOpen held(dir.File("held"));
  ASSERT_TRUE(held.IsOpen());
  EXPECT_EQ(MessageOf([&] { RecordFile::OpenRead(dir.File("held"), 1); }), "File access denied");
  EXPECT_EQ(MessageOf([&] { RecordFile::Erase(dir.File("held")); }), "File access denied");
}

TEST(Win32RecordFile, AFileIsClosedBeforeItCanBeErased) {
  // Windows deletes no file that is open without delete sharing, so the order matters.
  test::TempDir dir;
  RecordFile f = NewFile(dir.File("f"));
  EXPECT_EQ(MessageOf([&] { RecordFile::Erase(dir.File("f")); }), "File access denied");
  f.Close();
  RecordFile::Erase(dir.File("f"));
  EXPECT_EQ(dir.Listing(), "");
}

TEST(Win32RecordFile, NamesAreUtf8AtEveryCall) {
  test::TempDir dir;
  for (const std::string name : {"été.bmp", "中文.bmp", "Ελληνικά ☃.bmp"}) {
    SCOPED_TRACE(name);
    RecordFile out = NewFile(dir.File(name));
    const std::uint8_t bytes[] = {7, 8, 9};
    out.Write(bytes);
    out.Close();
    EXPECT_TRUE(FileExists(dir.File(name)));
    EXPECT_EQ(dir.Listing(), name);
    EXPECT_EQ(ReadWholeFile(dir.File(name), 3), "\x07\x08\x09");
    RecordFile::Erase(dir.File(name));
    EXPECT_FALSE(FileExists(dir.File(name)));
  }
  // Bytes that are not UTF-8 name no file.
  EXPECT_EQ(MessageOf([&] { NewFile(dir.File("bad\xff.bmp")); }), "Invalid filename");
  EXPECT_FALSE(FileExists(dir.File("bad\xff.bmp")));
}

TEST(Win32Paths, TheFileNamePartEndsAtABackslashASlashOrADrivesColon) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\pictures\\flower.bmp", "flower.bmp"},
      {"C:/pictures/flower.bmp", "flower.bmp"},
      {"C:flower.bmp", "flower.bmp"},
      {"pictures\\sub/flower.bmp", "flower.bmp"},
      {"pictures/sub\\flower.bmp", "flower.bmp"},
      {"\\\\server\\share\\flower.bmp", "flower.bmp"},
      {"flower.bmp", "flower.bmp"},
      {"C:\\pictures\\", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileNamePart(c.path), c.name);
  }
  EXPECT_EQ(ExtensionOf("C:\\a.b\\c"), "");
  EXPECT_EQ(ExtensionOf("C:\\a\\FLOWER.BMP"), "bmp");
}

TEST(Win32Paths, BackslashAndDriveRelativePathsNameTheSameFile) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("f.bmp"), {1});
  std::string backslashed = dir.File("f.bmp");
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  EXPECT_TRUE(FileExists(backslashed));
  // The current folder is on the temporary folder's drive, so "X:f.bmp" names the file.
  const std::string driveRelative = dir.Path().substr(0, 2) + "f.bmp";
  ASSERT_EQ(driveRelative[1], ':');
  EXPECT_TRUE(FileExists(driveRelative));
  EXPECT_EQ(ReadWholeFile(driveRelative, 1), "\x01");
  EXPECT_FALSE(FileExists(dir.Path()));
}

// Plants a file of another program's at the name the old file is to be set aside under,
// right before ReplaceFileW runs: the name must already be the save's own.
class PlantAtSetAsideName : public FileApi {
 public:
  bool planted = false;
  std::string backupName;
  bool Replace(const std::string& replaced, const std::string& replacement,
               const std::string& backup) override {
    backupName = backup;
    const FileHandle h = FileApi::Open(kCurrentFolder, backup, OpenFor::CreatingNew);
    if (h != kNoFile) {
      planted = true;
      const char theirs[] = "theirs";
      FileApi::Write(h, theirs, sizeof theirs - 1);
      FileApi::Close(h);
    }
    return FileApi::Replace(replaced, replacement, backup);
  }
};

TEST(Win32Replace, TheSetAsideNameIsTheSavesOwnBeforeTheOldFileMoves) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("out.ico"), {'o', 'l', 'd'});
  PlantAtSetAsideName files;
  {
    ScopedFileApi seam(files);
    ReplaceFileWith(dir.File("out.ico"), std::vector<std::uint8_t>(766, 0x5A));
  }
  EXPECT_FALSE(files.backupName.empty());
  EXPECT_FALSE(files.planted) << "another program could take the set-aside name first";
  EXPECT_EQ(test::ReadFileBytes(dir.File("out.ico")), std::vector<std::uint8_t>(766, 0x5A));
  EXPECT_EQ(dir.Listing(), "out.ico");
}

}  // namespace
}  // namespace gw
