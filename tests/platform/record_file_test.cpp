#include "platform/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/errors.h"
#ifdef _WIN32
#include "platform/file_api_win32.h"
#else
#include "platform/file_api.h"
#endif
#include "support/bmp_builder.h"
#include "support/temp_dir.h"

namespace gw {
namespace {

std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const GlyphError& e) {
    return e.what();
  }
  return "(no error)";
}

#ifndef _WIN32
// Makes one kind of call fail with an errno, or writes fall short.
class FailingFiles : public FileApi {
 public:
  int openErrno = 0, writeErrno = 0, closeErrno = 0;
  bool shortWrites = false;
  int Open(const char* p, int f, mode_t m) override {
    if (openErrno) return errno = openErrno, -1;
    return FileApi::Open(p, f, m);
  }
  ssize_t Write(int fd, const void* b, std::size_t n) override {
    if (writeErrno) return errno = writeErrno, -1;
    return shortWrites ? 0 : FileApi::Write(fd, b, n);
  }
  int Close(int fd) override {
    const int r = FileApi::Close(fd);
    if (closeErrno) return errno = closeErrno, -1;
    return r;
  }
};

#endif

TEST(RecordFile, ReadsRecordsAtTheirPositions) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("f"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  RecordFile f = RecordFile::OpenRead(dir.File("f"), 2);
  std::uint8_t two[2];
  f.Seek(5);
  f.Read(two);
  EXPECT_EQ(two[0], 10);
  EXPECT_EQ(two[1], 11);
  f.Seek(100);  // a position past the end is allowed; reading there is not
  EXPECT_EQ(MessageOf([&] { f.Read(two); }), "Read beyond end of file");
  f.Close();
}

TEST(RecordFile, WordsEachFailureByItsCode) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("f"), {1});
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"opening a missing file", [&] { RecordFile::OpenRead(dir.File("missing"), 1); },
       "File not found"},
      {"opening a folder", [&] { RecordFile::OpenRead(dir.Path(), 1); }, "File access denied"},
      {"creating in a missing folder", [&] { RecordFile::Create(dir.File("no/f"), 1); },
       "Invalid filename"},
      {"creating over a folder", [&] { RecordFile::Create(dir.Path(), 1); }, "File access denied"},
      {"a name through a file", [&] { RecordFile::OpenRead(dir.File("f/x"), 1); },
       "Invalid filename"},
      {"erasing a missing file", [&] { RecordFile::Erase(dir.File("missing")); }, "File not found"},
      {"a negative record", [&] { RecordFile::OpenRead(dir.File("f"), 1).Seek(-1); },
       "Invalid numeric input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MessageOf(c.call), c.message);
  }
}

#ifndef _WIN32
TEST(RecordFile, WordsInjectedSystemFailures) {
  test::TempDir dir;
  struct Case {
    const char* what;
    std::function<void(FailingFiles&)> setUp;
    const char* message;
  } cases[] = {
      {"too many open files", [](FailingFiles& f) { f.openErrno = EMFILE; }, "Too many open files"},
      {"a write that stores nothing", [](FailingFiles& f) { f.shortWrites = true; }, "Disk full"},
      {"no space left", [](FailingFiles& f) { f.writeErrno = ENOSPC; }, "Disk full"},
      {"a code with no word of its own", [](FailingFiles& f) { f.writeErrno = EIO; },
       "I/O error 5"},
      {"a failing close", [](FailingFiles& f) { f.closeErrno = EIO; }, "I/O error 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FailingFiles files;
    c.setUp(files);
    ScopedFileApi seam(files);
    EXPECT_EQ(MessageOf([&] {
                RecordFile f = RecordFile::Create(dir.File("out"), 1);
                const std::uint8_t b[3] = {1, 2, 3};
                f.Write(b);
                f.Close();
              }),
              c.message);
  }
}

#endif

TEST(RecordFile, ReadOnlyFilesOpenForReading) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("ro"), {42});
  chmod(dir.File("ro").c_str(), 0444);
  RecordFile f = RecordFile::OpenRead(dir.File("ro"), 1);
  std::uint8_t b;
  f.Read({&b, 1});
  EXPECT_EQ(b, 42);
}

TEST(RecordFile, ReadWholeFileRefusesOversizedFiles) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("f"), std::vector<std::uint8_t>(100, 7));
  EXPECT_EQ(ReadWholeFile(dir.File("f"), 100).size(), 100u);
  EXPECT_EQ(MessageOf([&] { ReadWholeFile(dir.File("f"), 99); }), "Out of system resources");
}

}  // namespace
}  // namespace gw
