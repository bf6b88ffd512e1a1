// The Windows converter as a whole process: its command line arrives in UTF-16, paths
// take Windows' forms, and other programs and attributes may stand in a save's way.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/utf16_win32.h"
#include "platform/windows_api.h"
#include "support/bmp_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/win32_files.h"

namespace gw {
namespace {

using test::ProcessResult;

const std::string kConvert = GLYPHWRIGHT_CONVERT;
const std::vector<std::uint8_t> kOldIcon = {'o', 'l', 'd'};

ProcessResult Convert(const std::vector<std::string>& args) {
  return test::RunProcess(kConvert, args);
}

TEST(ConvertOnWindows, NamesOutsideTheCodePageArriveWhole) {
  test::TempDir dir;
  struct Case {
    std::string source, icon;
    std::string listing;  // the temporary copy must be gone
  } cases[] = {
      {"été.bmp", "中文.ico", "été.bmp 中文.ico"},
      {"my picture ☃.bmp", "my icon ☃.ico", "my icon ☃.ico my picture ☃.bmp"},
      {"Ελληνικά.bmp", "Ελληνικά.ico", "Ελληνικά.bmp Ελληνικά.ico"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    test::WriteFileBytes(c.source, test::BuildBmp(test::Bmp16()));
    const ProcessResult r = Convert({c.source, c.icon, "--pick", "0,0"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(test::ReadFileBytes(c.icon).size(), 766u);
    EXPECT_EQ(dir.Listing(), c.listing);
    std::filesystem::remove(WidePath(c.source));
    std::filesystem::remove(WidePath(c.icon));
  }
  // The messages carry the names as they were given, in UTF-8.
  const ProcessResult missing = Convert({"ça.bmp", "o.ico"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "glyphwright-convert: Cannot open file ça.bmp.\n");
}

TEST(ConvertOnWindows, BackslashAndDrivePathsNameTheirFiles) {
  test::TempDir dir;
  std::filesystem::create_directory(WidePath(dir.File("sub")));
  test::WriteFileBytes(dir.File("sub/p.bmp"), test::BuildBmp(test::Bmp256()));
  std::string absolute = dir.File("sub\\p.bmp");
  for (char& c : absolute)
    if (c == '/') c = '\\';
  const std::string drive = dir.Path().substr(0, 2);
  struct Case {
    std::string source, icon, iconInFolder;
  } cases[] = {
      {"sub\\p.bmp", "sub\\a.ico", "sub/a.ico"},
      {absolute, drive + "b.ico", "b.ico"},
      {drive + "sub\\p.bmp", ".\\sub/c.ico", "sub/c.ico"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " to " + c.icon);
    const ProcessResult r = Convert({c.source, c.icon});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::ReadFileBytes(dir.File(c.iconInFolder)).size(), 3774u);
  }
  // The temporary copies, named p.bmp.tmp after the last backslash, were made here and gone.
  EXPECT_EQ(dir.Listing(), "b.ico sub");
}

TEST(ConvertOnWindows, AnIconHeldOpenOrReadOnlyIsRefusedAndKept) {
  test::TempDir dir;
  test::WriteFileBytes("p.bmp", test::BuildBmp(test::Bmp16()));
  test::WriteFileBytes("held.ico", kOldIcon);
  test::WriteFileBytes("ro.ico", kOldIcon);
  ASSERT_TRUE(test::AddAttributes("ro.ico", FILE_ATTRIBUTE_READONLY));
  const test::HeldOpen held("held.ico");
  ASSERT_TRUE(held.IsOpen());
  for (const char* icon : {"held.ico", "ro.ico"}) {
    SCOPED_TRACE(icon);
    const ProcessResult r = Convert({"p.bmp", icon});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "glyphwright-convert: File access denied.\n");
  }
  EXPECT_EQ(test::ReadFileBytes("ro.ico"), kOldIcon);
  EXPECT_EQ(dir.Listing(), "held.ico p.bmp ro.ico");
}

TEST(ConvertOnWindows, AnExistingIconIsReplacedWhole) {
  test::TempDir dir;
  test::WriteFileBytes("p.bmp", test::BuildBmp(test::Bmp256()));
  ASSERT_EQ(Convert({"p.bmp", "new.ico", "--toggle", "3,4"}).status, 0);
  test::WriteFileBytes("old.ico", std::vector<std::uint8_t>(10000, 0xAB));
  const ProcessResult r = Convert({"p.bmp", "old.ico", "--toggle", "3,4"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::ReadFileBytes("old.ico"), test::ReadFileBytes("new.ico"));
  EXPECT_EQ(dir.Listing(), "new.ico old.ico p.bmp");
}

}  // namespace
}  // namespace gw
