#include "platform/temp_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/bmp_codec.h"
#include "platform/errors.h"
#include "platform/file_api.h"
#include "support/bmp_builder.h"
#include "support/error_text.h"
#include "support/temp_dir.h"

namespace gw {
namespace {

using Bytes = std::vector<std::uint8_t>;

using test::MessageOf;

Picture PictureOf(const test::BmpSpec& spec) {
  const Bytes file = test::BuildBmp(spec);
  return DecodeBmp(gw::Bytes(file.data(), file.size()));
}

// The table and rows a copy of picture holds, straight from the encoder.
TempCopyContents Expected(const Picture& picture, std::size_t table, std::size_t pixels) {
  const Bytes bmp = EncodeBmp(picture);
  const std::size_t offBits = bmp[10] | bmp[11] << 8;
  return {Bytes(bmp.begin() + 54, bmp.begin() + 54 + static_cast<std::ptrdiff_t>(table)),
          Bytes(bmp.begin() + static_cast<std::ptrdiff_t>(offBits),
                bmp.begin() + static_cast<std::ptrdiff_t>(offBits + pixels))};
}

TEST(TempCopy, ReadsTheTableAndTheRowsBackAndLeavesNothing) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.File("icons"));
  struct Case {
    const char* what;
    test::BmpSpec spec;
    std::size_t table, pixels;
    std::string folder;  // where the copy goes
  } cases[] = {
      {"16 colours, current directory", test::Bmp16(), 64, 512, ""},
      {"256 colours, a folder with its separator", test::Bmp256(), 1024, 2304, dir.File("icons/")},
      {"a folder without its separator", test::Bmp16(), 64, 512, dir.File("icons")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Picture p = PictureOf(c.spec);
    const TempCopyContents got = MakeTempCopy(p, c.folder, "/any/where/p.bmp", c.table, c.pixels);
    const TempCopyContents want = Expected(p, c.table, c.pixels);
    EXPECT_EQ(got.table, want.table);
    EXPECT_EQ(got.pixels, want.pixels);
    EXPECT_EQ(dir.Listing(), "icons");
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("icons")));
  }
  // Rows asked for past the copy's end are a read beyond it, and the copy still goes.
  EXPECT_EQ(MessageOf([] { MakeTempCopy(PictureOf(test::Bmp16()), "", "p.bmp", 64, 513); }),
            "Read beyond end of file");
  EXPECT_EQ(dir.Listing(), "icons");
}

TEST(TempCopy, ATakenNameIsNeverTouchedAndTheNextIsTaken) {
  test::TempDir dir;
  const Bytes mine = {'m', 'i', 'n', 'e'};
  test::WriteFileBytes(dir.File("p.bmp.tmp"), mine);
  test::WriteFileBytes(dir.File("p.bmp.1.tmp"), mine);
#ifndef _WIN32
  // A link there, even one that points nowhere, is a taken name: writing through it would
  // make or overwrite the file it names.
  std::filesystem::create_symlink(dir.File("victim"), dir.File("p.bmp.2.tmp"));
#endif
  const Picture p = PictureOf(test::Bmp16());
  EXPECT_EQ(MakeTempCopy(p, "", "p.bmp", 64, 512).pixels, Expected(p, 64, 512).pixels);
  EXPECT_EQ(test::ReadFileBytes(dir.File("p.bmp.tmp")), mine);
  EXPECT_EQ(test::ReadFileBytes(dir.File("p.bmp.1.tmp")), mine);
#ifndef _WIN32
  EXPECT_EQ(dir.Listing(), "p.bmp.1.tmp p.bmp.2.tmp p.bmp.tmp");
#else
  EXPECT_EQ(dir.Listing(), "p.bmp.1.tmp p.bmp.tmp");
#endif

  // Every name taken, or a folder that takes no file: the first name is the one reported.
  for (int n = 2; n < 100; ++n)
    test::WriteFileBytes(dir.File("p.bmp." + std::to_string(n) + ".tmp"), mine);
  EXPECT_EQ(MessageOf([&] { MakeTempCopy(p, "", "p.bmp", 64, 512); }),
            "Cannot create file p.bmp.tmp");
  EXPECT_EQ(MessageOf([&] { MakeTempCopy(p, dir.File("none"), "p.bmp", 64, 512); }),
            "Cannot create file " + dir.File("none/p.bmp.tmp"));
}

// Runs step once, right before the first seek on the copy once it is written: between the
// copy's writing and its reading back.
class SwapBeforeReadBack : public FileApi {
 public:
  std::function<void()> step;
  FileHandle copy = kNoFile;
  bool written = false;
#ifndef _WIN32
  unsigned modeAtWrite = 0777;
#endif

  FileHandle Open(FileHandle folder, const std::string& name, OpenFor how) override {
    const FileHandle h = FileApi::Open(folder, name, how);
    if (how == OpenFor::CreatingNew) copy = h;
    return h;
  }
  std::int64_t Write(FileHandle file, const void* buf, std::size_t count) override {
#ifndef _WIN32
    if (file == copy) {
      struct stat st {};
      if (::fstat(static_cast<int>(file), &st) == 0) modeAtWrite = st.st_mode & 0777;
    }
#endif
    written = written || file == copy;
    return FileApi::Write(file, buf, count);
  }
  bool Seek(FileHandle file, std::uint64_t at) override {
    if (file == copy && written && step) std::exchange(step, nullptr)();
    return FileApi::Seek(file, at);
  }
};

TEST(TempCopy, WhatAnotherUserPutsUnderItsNameIsNeverRead) {
  test::TempDir dir;
  const Picture mine = PictureOf(test::Bmp16());
  test::BmpSpec other = test::Bmp16();
  other.pixel = [](int, int) { return 3u; };  // the attacker's colours
  test::WriteFileBytes(dir.File("theirs.bmp"), test::BuildBmp(other));
  struct Case {
    const char* what;
    std::function<void()> swap;
  } cases[] = {
      // Windows renames nothing over a file open without delete sharing: the step fails
      // there, as it should.
      {"their BMP renamed over it",
       [&] {
         std::error_code ignored;
         std::filesystem::rename(dir.File("theirs.bmp"), dir.File("p.bmp.tmp"), ignored);
       }},
#ifndef _WIN32
      // Reopened by name, a FIFO would hang the save.
      {"a FIFO in its place",
       [&] {
         std::filesystem::remove(dir.File("p.bmp.tmp"));
         ASSERT_EQ(::mkfifo(dir.File("p.bmp.tmp").c_str(), 0666), 0);
       }},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SwapBeforeReadBack files;
    files.step = c.swap;
    TempCopyContents got;
    {
      ScopedFileApi seam(files);
      got = MakeTempCopy(mine, "", "p.bmp", 64, 512);
    }
    EXPECT_EQ(got.pixels, Expected(mine, 64, 512).pixels);
#ifndef _WIN32
    EXPECT_EQ(files.modeAtWrite, 0600u) << "others could read the copy";
#endif
    std::error_code ignored;
    std::filesystem::remove(dir.File("p.bmp.tmp"), ignored);
  }
}

}  // namespace
}  // namespace gw
