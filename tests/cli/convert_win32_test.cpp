// The Windows converter as a whole process: its command line arrives in UTF-16, paths
// take Windows' forms, and other programs and attributes may stand in a save's way.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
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
  EXPECT_EQ(missing.err, "glyphwright-convert: Cannot open file ça.bmp.\r\n");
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
    EXPECT_EQ(r.err, "glyphwright-convert: File access denied.\r\n");
  }
  EXPECT_EQ(test::ReadFileBytes("ro.ico"), kOldIcon);
  EXPECT_EQ(dir.Listing(), "held.ico p.bmp ro.ico");
}

// The child's two streams on a console screen buffer of their own; what it shows is read
// back as characters once the child has ended. Nothing when no console can be had: Wine's
// console host needs a display to start.
std::optional<std::vector<std::wstring>> ConvertInConsole(const std::vector<std::string>& args) {
  // One console for the whole test process, not the one it was started with, which under
  // Wine may be a stand-in for a Unix terminal that offers no screen buffers.
  static const bool console = (FreeConsole(), AllocConsole() != 0);
  if (!console) return std::nullopt;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE screen =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inherit, CONSOLE_TEXTMODE_BUFFER, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info)) {
    if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
    return std::nullopt;
  }

  std::wstring commandLine = L"\"" + WidePath(kConvert) + L"\"";
  for (const std::string& a : args) commandLine += L" \"" + WidePath(a) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = screen;
  startup.hStdError = screen;
  PROCESS_INFORMATION child{};
  const bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &child) != 0;
  EXPECT_TRUE(started);
  if (started) {
    WaitForSingleObject(child.hProcess, INFINITE);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  std::vector<std::wstring> rows;
  const SHORT width = info.dwSize.X;
  for (SHORT y = 0; y < info.dwSize.Y; ++y) {
    std::wstring row(static_cast<std::size_t>(width), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(width), COORD{0, y}, &read);
    row.resize(read);
    row.erase(row.find_last_not_of(L' ') + 1);
    if (!row.empty()) rows.push_back(row);
  }
  CloseHandle(screen);
  return rows;
}

TEST(ConvertOnWindows, AConsoleShowsEveryCharacterOfTheMessages) {
  test::TempDir dir;
  test::WriteFileBytes("ça.bmp", test::BuildBmp(test::Bmp16()));
  struct Case {
    std::vector<std::string> args;
    std::wstring firstRow;
    std::size_t rows;
  } cases[] = {
      {{"Ελληνικά.bmp", "o.ico"}, L"glyphwright-convert: Cannot open file Ελληνικά.bmp.", 1},
      {{"ça.bmp", "o.ico", "--toggle", "☃"},
       L"glyphwright-convert: --toggle needs a cell X,Y, not '☃'",
       0},
      {{"ça.bmp", "中文.ico", "--color", "123456"},
       L"glyphwright-convert: colour 123456 is not in the picture; nothing marked",
       1},
      {{"--version"}, L"1.1.00", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const auto rows = ConvertInConsole(c.args);
    if (!rows) GTEST_SKIP() << "no console to write to (under Wine it takes a display)";
    ASSERT_FALSE(rows->empty());
    EXPECT_EQ(rows->front(), c.firstRow);
    // One row a line: the line ends moved the cursor back to the left edge.
    if (c.rows != 0) {
      EXPECT_EQ(rows->size(), c.rows);
    }
  }
  // The line that follows a mistake points at --help, on a row of its own.
  const auto usage = ConvertInConsole({"--frobnicate"});
  ASSERT_TRUE(usage && usage->size() == 2);
  EXPECT_EQ((*usage)[1], L"Try 'glyphwright-convert --help' for more information.");
}

TEST(ConvertOnWindows, RedirectedTextIsUtf8WithTheSystemsLineEnds) {
  const ProcessResult help = Convert({"--help"});
  EXPECT_EQ(help.status, 0);
  ASSERT_FALSE(help.out.empty());
  // Every line ends in CRLF, and no CR stands alone.
  for (std::size_t i = 0; i < help.out.size(); ++i) {
    if (help.out[i] == '\n') {
      EXPECT_TRUE(i > 0 && help.out[i - 1] == '\r') << "bare LF at " << i;
    }
    if (help.out[i] == '\r') {
      EXPECT_TRUE(i + 1 < help.out.size() && help.out[i + 1] == '\n') << "lone CR at " << i;
    }
  }
  EXPECT_EQ(help.out.substr(help.out.size() - 2), "\r\n");
  const ProcessResult usage = Convert({"--frobnicate=☃"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err.rfind("glyphwright-convert: unknown option '--frobnicate=☃'\r\n", 0), 0u)
      << usage.err;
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
