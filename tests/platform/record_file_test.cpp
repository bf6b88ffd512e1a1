/*
 * Checks reading and writing files as fixed-size records, and the message that each kind of
 * failure ends in. Failures that a real folder can bring about are made in a temporary one. For
 * the others a FileApi subclass is put in place with ScopedFileApi, and file calls go through it
 * while that object lives: FailingFiles returns chosen errors, and CountingFiles shows whether a
 * file was refused before its bytes were read.
 */
#include "platform/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file_api.h"
#include "platform/placed_file.h"
#include "support/bmp_builder.h"
#include "support/error_text.h"
#include "support/temp_dir.h"

namespace gw {
namespace {

using test::MessageOf;

// Makes one kind of call fail with the system's code, or writes fall short.
class FailingFiles : public FileApi {
 public:
  // 0 means the call goes through to the real system; another value is the system code the call
  // then fails with.
  int openError = 0, writeError = 0, closeError = 0;
  bool shortWrites = false;
  FileHandle Open(FileHandle folder, const std::string& name, OpenFor how) override {
    if (openError) return SetLastSystemError(openError), kNoFile;
    return FileApi::Open(folder, name, how);
  }
  std::int64_t Write(FileHandle f, const void* b, std::size_t n) override {
    if (writeError) return SetLastSystemError(writeError), -1;
    // Storing 0 bytes sets no error code, so the "Disk full" expected for this case has to come
    // from the count alone.
    return shortWrites ? 0 : FileApi::Write(f, b, n);
  }
  bool Close(FileHandle f) override {
    // The real close comes first, so the handle is released even when a failure is reported. The
    // code is set after it, so that the real call cannot overwrite it.
    const bool closed = FileApi::Close(f);
    if (closeError) return SetLastSystemError(closeError), false;
    return closed;
  }
};

// A fresh file for writing, through the runtime's one way of making files.
RecordFile NewFile(const std::string& path) {
  RecordFile f;
  // A false return is taken to mean that the name already exists. Other failures, such as a
  // missing folder, leave as exceptions, which the message tests below rely on.
  if (!RecordFile::CreateExclusive(path, 1, f)) ADD_FAILURE() << path << " exists";
  return f;
}

TEST(RecordFile, ReadsRecordsAtTheirPositions) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("f"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  RecordFile f = RecordFile::OpenRead(dir.File("f"), 2);
  std::uint8_t two[2];
  // With records of 2 bytes, record 5 starts at byte 10. Positions count records, not bytes.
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
      {"creating in a missing folder", [&] { NewFile(dir.File("no/f")); }, "Invalid filename"},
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

TEST(RecordFile, WordsInjectedSystemFailures) {
  test::TempDir dir;
  // The number is built in from the constant because the message shows the system's own code,
  // which need not be the same on each platform.
  const std::string kDeviceErrorMessage = "I/O error " + std::to_string(syserr::kDeviceError);
  struct Case {
    const char* what;
    std::function<void(FailingFiles&)> setUp;
    std::string message;
  } cases[] = {
      {"too many open files", [](FailingFiles& f) { f.openError = syserr::kTooManyOpenFiles; },
       "Too many open files"},
      {"a name the system does not take",
       [](FailingFiles& f) { f.openError = syserr::kInvalidName; }, "Invalid filename"},
      {"a write that stores nothing", [](FailingFiles& f) { f.shortWrites = true; }, "Disk full"},
      {"no space left", [](FailingFiles& f) { f.writeError = syserr::kDiskFull; }, "Disk full"},
      {"a code with no word of its own",
       [](FailingFiles& f) { f.writeError = syserr::kDeviceError; }, kDeviceErrorMessage},
      {"a failing close", [](FailingFiles& f) { f.closeError = syserr::kDeviceError; },
       kDeviceErrorMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FailingFiles files;
    c.setUp(files);
    // Declared after files, so it is destroyed first and the installed object outlives its use.
    ScopedFileApi seam(files);
    EXPECT_EQ(MessageOf([&] {
                RecordFile f = NewFile(dir.File("out"));
                const std::uint8_t b[3] = {1, 2, 3};
                f.Write(b);
                // An explicit close inside the lambda puts the injected close failure where
                // MessageOf can catch it.
                f.Close();
              }),
              c.message);
    // NewFile refuses a name that exists, so a file left by one case would break the next. When
    // the open itself failed there is nothing to remove, and remove then just returns false.
    std::filesystem::remove(dir.File("out"));
  }
}

// Counts the reads: a file refused for its kind must have none.
class CountingFiles : public FileApi {
 public:
  int reads = 0;
  std::int64_t Read(FileHandle f, void* b, std::size_t n) override {
    // Counted before the call, so an attempt that fails counts too.
    ++reads;
    return FileApi::Read(f, b, n);
  }
};

TEST(RecordFile, OnlyARegularFileIsReadAndNothingElseWaitedOn) {
  test::TempDir dir;
  // A folder, a device and, outside Windows, a FIFO: things that can be named like a file but have
  // no fixed content to read.
  std::vector<std::string> others = {dir.Path()};
#ifdef _WIN32
  others.push_back("NUL");  // the null device, endless to a reader
#else
  others.push_back("/dev/zero");  // endless: read to the size limit before it was refused
  // With no writer, a plain open for reading would wait for ever.
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0666), 0);
  others.push_back(dir.File("fifo"));
#endif
  for (const std::string& path : others) {
    SCOPED_TRACE(path);
    CountingFiles files;
    ScopedFileApi seam(files);
    // The limit of 1 MiB plays no part in the message. An oversized regular file is worded "Cannot
    // open file" with its path, as the last test shows, so this text tells a refusal by kind from
    // one by size.
    EXPECT_EQ(MessageOf([&] { ReadWholeFile(path, 1 << 20); }), "File access denied");
    EXPECT_EQ(files.reads, 0);
  }
}

TEST(RecordFile, ReadOnlyFilesOpenForReading) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("ro"), {42});
  // With write permission taken away, an open that asked for more than reading would be refused to
  // an ordinary user.
  chmod(dir.File("ro").c_str(), 0444);
  RecordFile f = RecordFile::OpenRead(dir.File("ro"), 1);
  std::uint8_t b;
  f.Read({&b, 1});
  EXPECT_EQ(b, 42);
}

TEST(RecordFile, ReadWholeFileRefusesOversizedFilesFromTheirSizeUnread) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("f"), std::vector<std::uint8_t>(100, 7));
  // The limit is inclusive: 100 bytes pass a limit of 100 and fail one of 99. This read happens
  // before the counting object is installed, so it does not add to the count checked below.
  EXPECT_EQ(ReadWholeFile(dir.File("f"), 100).size(), 100u);
  CountingFiles files;
  ScopedFileApi seam(files);
  EXPECT_EQ(MessageOf([&] { ReadWholeFile(dir.File("f"), 99); }),
            "Cannot open file " + dir.File("f"));
  EXPECT_EQ(files.reads, 0);
}

}  // namespace
}  // namespace gw
