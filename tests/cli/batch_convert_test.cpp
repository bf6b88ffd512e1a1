// The converter's batch form, --out DIR, as a whole process: every source on its own with
// the same edits, a failing source named with its reason, each icon byte for byte what the
// one-file form writes, and a batch killed at any moment leaves only whole icons.

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/bmp_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace gw {
namespace {

using test::RunProcess;

const std::string kConvert = GLYPHWRIGHT_CONVERT;

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.insert(e.path().filename().string());
  return names;
}

// What the one-file form writes for source with args.
std::vector<std::uint8_t> Single(const std::string& source, const std::string& target,
                                 std::vector<std::string> args) {
  args.insert(args.begin(), {source, target});
  EXPECT_EQ(RunProcess(kConvert, args).status, 0);
  return test::ReadFileBytes(target);
}

TEST(BatchConvert, ConvertsEachSourceWithTheSameEditsAndNamesEveryFailureWithItsReason) {
  test::TempDir dir;
  test::WriteFileBytes("a.bmp", test::BuildBmp(test::Bmp16()));
  test::WriteFileBytes("b.picture.bmp", test::BuildBmp(test::Bmp256()));
  test::WriteFileBytes("junk.bmp", {'B', 'M', 1, 2, 3});
  std::filesystem::create_directory("out");
  struct Case {
    std::vector<std::string> edits;
    bool cursor;
  } cases[] = {
      {{}, false}, {{"--pick", "0,0", "--toggle", "3,4"}, false}, {{"--pick", "1,1"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor ? "cursor" : std::to_string(c.edits.size()) + " edit words");
    std::filesystem::remove_all("out");
    std::filesystem::create_directory("out");
    std::vector<std::string> args = {"--out", "out"};
    if (c.cursor) args.push_back("--cursor");
    args.insert(args.end(), c.edits.begin(), c.edits.end());
    args.insert(args.end(), {"a.bmp", "junk.bmp", "missing.bmp", "b.picture.bmp"});
    const test::ProcessResult r = RunProcess(kConvert, args);
    EXPECT_EQ(r.status, 1);
    // Into a pipe: the failures alone, no progress and no summary.
    EXPECT_EQ(r.err, std::string("glyphwright-convert: junk.bmp: Stream read error.") +
                         test::kLineEnd + "glyphwright-convert: missing.bmp: Cannot open file " +
                         "missing.bmp." + test::kLineEnd);
    EXPECT_EQ(r.out, "");
    const std::string ext = c.cursor ? ".cur" : ".ico";
    EXPECT_EQ(Names("out"), (std::set<std::string>{"a" + ext, "b.picture" + ext}));
    for (const char* stem : {"a", "b.picture"}) {
      SCOPED_TRACE(stem);
      EXPECT_EQ(test::ReadFileBytes("out/" + std::string(stem) + ext),
                Single(std::string(stem) + ".bmp", "single" + ext, c.edits));
    }
  }
}

TEST(BatchConvert, AllWrittenExitsZeroAndMistakesAreUsageErrors) {
  test::TempDir dir;
  test::WriteFileBytes("a.bmp", test::BuildBmp(test::Bmp16()));
  std::filesystem::create_directory("out");
  EXPECT_EQ(RunProcess(kConvert, {"--out", "out", "a.bmp"}).status, 0);
  EXPECT_EQ(Names("out"), std::set<std::string>{"a.ico"});
  const std::vector<std::vector<std::string>> mistakes = {
      {"--out", "out"},
      {"--out", "out", "a.bmp", "--add", "a.bmp"},
      {"--out", "out", "--set", "a.bmp"},
      {"--cursor", "a.bmp", "a.cur"},
      {"a.bmp", "x.ico", "y.ico"}};
  for (const std::vector<std::string>& args : mistakes) {
    SCOPED_TRACE(args.back());
    const test::ProcessResult r = RunProcess(kConvert, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("glyphwright-convert: "), std::string::npos);
  }
}

// Runs the converter with its standard error on a pseudo-terminal; returns what it showed.
std::string OnTerminal(const std::vector<std::string>& args) {
  int terminal = -1, side = -1;
  if (::openpty(&terminal, &side, nullptr, nullptr, nullptr) != 0) return "no pty";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(terminal);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(side, 2);
    std::vector<char*> argv = {const_cast<char*>(kConvert.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(side);
  std::string shown;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(terminal, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the child has closed its side
    shown.append(buf, static_cast<std::size_t>(n));
  }
  ::close(terminal);
  int status = 0;
  ::waitpid(child, &status, 0);
  return shown;
}

TEST(BatchConvert, OnATerminalShowsOneProgressLineAndASummary) {
  test::TempDir dir;
  test::WriteFileBytes("a.bmp", test::BuildBmp(test::Bmp16()));
  test::WriteFileBytes("bb.bmp", test::BuildBmp(test::Bmp16()));
  test::WriteFileBytes("junk.bmp", {'B', 'M'});
  std::filesystem::create_directory("out");
  const std::string shown = OnTerminal({"--out", "out", "bb.bmp", "junk.bmp", "a.bmp"});
  // The terminal turns each "\n" into "\r\n". Each progress line is written over the one
  // before it, blanks wiping a longer one; a failure clears the line before it is said.
  EXPECT_EQ(shown,
            "\r[1/3] bb.bmp"
            "\r[2/3] junk.bmp"
            "\r              \r"
            "glyphwright-convert: junk.bmp: Stream read error.\r\n"
            "\r[3/3] a.bmp"
            "\r           \r"
            "glyphwright-convert: 2 of 3 written\r\n");
}

// --info of a folder walks it and its folders in the order of their names, checks each
// file of a kind it reads and nothing else, and sums up on a terminal alone.
TEST(InfoFolders, AFolderIsCheckedWholeInNameOrderWithOneSummaryOnATerminal) {
  test::TempDir dir;
  test::WriteFileBytes("p.bmp", test::BuildBmp(test::Bmp16()));
  std::filesystem::create_directories("icons/b/c");
  std::filesystem::create_directories("icons/a");
  for (const char* target : {"icons/z.ico", "icons/b/c/deep.cur", "icons/a/x.ico", "icons/b.ico"})
    ASSERT_EQ(RunProcess(kConvert, {"p.bmp", target}).status, 0);
  test::WriteFileBytes("icons/a/notes.txt", {'h', 'i'});
  test::WriteFileBytes("icons/b/broken.ico", {0, 0, 1, 0, 0, 0});
  const test::ProcessResult r = RunProcess(kConvert, {"--info", "icons", "p.bmp"});
  EXPECT_EQ(r.status, 1);  // broken.ico, and the picture, which is no icon
  std::vector<std::string> files;
  for (std::size_t at = 0; at < r.out.size();) {
    const std::size_t end = r.out.find('\n', at);
    const std::string line = r.out.substr(at, end - at);
    const std::string file = line.substr(0, line.find(": "));
    if (files.empty() || files.back() != file) files.push_back(file);
    at = end + 1;
  }
  const std::vector<std::string> expected = {"icons/a/x.ico",      "icons/b.ico",
                                             "icons/b/broken.ico", "icons/b/c/deep.cur",
                                             "icons/z.ico",        "p.bmp"};
  EXPECT_EQ(files, expected) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(OnTerminal({"--info", "icons"}), "glyphwright-convert: 4 of 5 files pass\r\n");
  // JSON gives the same files in the same order.
  const test::ProcessResult json = RunProcess(kConvert, {"--info", "--json", "icons"});
  std::size_t last = 0;
  for (const std::string& f : expected) {
    if (f == "p.bmp") continue;
    const std::size_t at = json.out.find("\"file\":\"" + f + "\"");
    EXPECT_NE(at, std::string::npos) << f;
    EXPECT_GT(at, last) << f;
    last = at;
  }
}

TEST(BatchConvert, ABatchKilledAtAnyMomentLeavesOnlyWholeIcons) {
  test::TempDir dir;
  constexpr int kSources = 600;  // five rounds of the batch
  test::WriteFileBytes("p.bmp", test::BuildBmp(test::Bmp256()));
  const std::vector<std::uint8_t> whole = Single("p.bmp", "single.ico", {"--pick", "0,0"});
  std::vector<std::string> args = {"--out", "out", "--pick", "0,0"};
  for (int n = 0; n < kSources; ++n) {
    const std::string name = "p" + std::to_string(n) + ".bmp";
    std::filesystem::copy_file("p.bmp", name);
    args.push_back(name);
  }
  // Killed before any icon is in place, and as soon as a first, a second and a third round
  // begin to take their names.
  int killedMidway = 0;
  for (std::size_t seen : {0, 1, 129, 257}) {
    SCOPED_TRACE(seen);
    std::filesystem::remove_all("out");
    std::filesystem::create_directory("out");
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      std::vector<char*> argv = {const_cast<char*>(kConvert.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 2);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    while (Names("out").size() < seen && ::waitpid(child, &status, WNOHANG) == 0)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    const std::size_t left = Names("out").size();
    if (left > 0 && left < kSources) ++killedMidway;
    for (const std::string& name : Names("out")) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(name.starts_with("p") && name.ends_with(".ico"));
      EXPECT_EQ(test::ReadFileBytes("out/" + name), whole);
    }
  }
  EXPECT_GT(killedMidway, 0) << "every kill came before the first icon or after the last";
}

}  // namespace
}  // namespace gw
