#include "platform/temp_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "format/bmp_codec.h"
#include "platform/errors.h"
#include "platform/file_api.h"
#include "platform/placed_file.h"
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

// What a save hands its copy: an image's bytes, here a whole BMP of the picture.
Bytes BytesOf(const Picture& picture) {
  return EncodeBmp(picture);
}

Bytes CopyFor(const std::string& icon, const Picture& p) {
  const Bytes bytes = BytesOf(p);
  const ScratchBytes back = MakeTempCopy(ScratchBytes(bytes.begin(), bytes.end()),
                                         PlaceFile(icon, true), "/any/where/p.bmp");
  return Bytes(back.begin(), back.end());
}

// Reads nothing back from the copy once it is written: as a copy cut short meanwhile.
class EmptyReadBack : public FileApi {
 public:
  FileHandle CreateUnnamed(FileHandle folder) override {
    return copy_ = FileApi::CreateUnnamed(folder);
  }
  FileHandle Open(FileHandle folder, const std::string& name, OpenFor how) override {
    const FileHandle h = FileApi::Open(folder, name, how);
    if (how == OpenFor::CreatingTemporary) copy_ = h;
    return h;
  }
  std::int64_t Read(FileHandle file, void* buf, std::size_t count) override {
    return file == copy_ ? 0 : FileApi::Read(file, buf, count);
  }

 private:
  FileHandle copy_ = kNoFile;
};

// A file system that makes no unnamed files (or Windows, which has none either); records
// the names made and the mode the copy had when its bytes went in.
class NoUnnamedFiles : public FileApi {
 public:
  std::vector<std::string> created;
  FileHandle copy = kNoFile;
  std::function<void()> beforeReadBack;
#ifndef _WIN32
  unsigned modeAtWrite = 0777;
#endif

  FileHandle CreateUnnamed(FileHandle) override {
    SetLastSystemError(syserr::kNotSupported);
    return kNoFile;
  }
  FileHandle Open(FileHandle folder, const std::string& name, OpenFor how) override {
    const FileHandle h = FileApi::Open(folder, name, how);
    if (how == OpenFor::CreatingTemporary && h != kNoFile) {
      created.push_back(name);
      copy = h;
    }
    return h;
  }
  std::int64_t Write(FileHandle file, const void* buf, std::size_t count) override {
#ifndef _WIN32
    if (file == copy) {
      struct stat st {};
      if (::fstat(static_cast<int>(file), &st) == 0) modeAtWrite = st.st_mode & 0777;
    }
#endif
    written_ = written_ || file == copy;
    return FileApi::Write(file, buf, count);
  }
  bool Seek(FileHandle file, std::uint64_t at) override {
    if (file == copy && written_ && beforeReadBack) std::exchange(beforeReadBack, nullptr)();
    return FileApi::Seek(file, at);
  }

 private:
  bool written_ = false;
};

TEST(TempCopy, ReadsTheBytesBackAndLeavesNothing) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.File("icons"));
  struct Case {
    const char* what;
    test::BmpSpec spec;
    std::string icon;  // the copy goes beside it
    bool unnamed;      // else the file system makes no unnamed files
  } cases[] = {
      {"16 colours, a bare name", test::Bmp16(), "out.ico", true},
      {"256 colours, in a folder", test::Bmp256(), dir.File("icons/out.ico"), true},
      {"16 colours, under a name", test::Bmp16(), "out.ico", false},
      {"256 colours, in a folder, under a name", test::Bmp256(), dir.File("icons/out.ico"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Picture p = PictureOf(c.spec);
    NoUnnamedFiles named;
    FileApi system;
    ScopedFileApi seam(c.unnamed ? system : named);
    EXPECT_EQ(CopyFor(c.icon, p), BytesOf(p));
    EXPECT_EQ(dir.Listing(), "icons");
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("icons")));
    // A copy that comes back short is a read beyond its end, and the copy still goes.
    EmptyReadBack cut;
    {
      ScopedFileApi cutSeam(cut);
      EXPECT_EQ(MessageOf([&] { CopyFor(c.icon, p); }), "Read beyond end of file");
    }
    EXPECT_EQ(dir.Listing(), "icons");
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("icons")));
  }
}

TEST(TempCopy, UnderANameItTakesOneNoOneCanGuessAndTouchesNoOther) {
  test::TempDir dir;
  const Bytes mine = {'m', 'i', 'n', 'e'};
  // The names a predictable search would take: planting them blocks nothing.
  std::vector<std::string> planted = {"p.bmp.tmp"};
  for (int n = 1; n < 100; ++n) planted.push_back("p.bmp." + std::to_string(n) + ".tmp");
  for (const std::string& name : planted) test::WriteFileBytes(dir.File(name), mine);
#ifndef _WIN32
  // A link that points nowhere: writing through it would make the file it names.
  std::filesystem::create_symlink(dir.File("victim"), dir.File("p.bmp.tmp00000000"));
#endif
  const std::string before = dir.Listing();
  const Picture p = PictureOf(test::Bmp16());
  NoUnnamedFiles files;
  {
    ScopedFileApi seam(files);
    EXPECT_EQ(CopyFor("out.ico", p), BytesOf(p));
  }
  EXPECT_EQ(dir.Listing(), before);
  for (const std::string& name : planted) EXPECT_EQ(test::ReadFileBytes(dir.File(name)), mine);
  ASSERT_EQ(files.created.size(), 1u);
  EXPECT_TRUE(files.created[0].starts_with("p.bmp.tmp"));
  EXPECT_EQ(files.created[0].size(), std::string("p.bmp.tmp").size() + 8);
#ifndef _WIN32
  EXPECT_EQ(files.modeAtWrite, 0600u) << "others could read the copy";
#endif
}

// Refuses every file made in the folder first placed, as a folder the user may not write
// does; and, with everywhere, in every folder.
class RefusingFolder : public FileApi {
 public:
  bool everywhere = false;
  FileHandle refused = kNoFile;
  std::vector<FileHandle> madeIn;

  FileHandle CreateUnnamed(FileHandle folder) override {
    if (refused == kNoFile) refused = folder;
    if (everywhere || folder == refused) {
      SetLastSystemError(syserr::kAccessDenied);
      return kNoFile;
    }
    madeIn.push_back(folder);
    return FileApi::CreateUnnamed(folder);
  }
};

TEST(TempCopy, AFolderThatTakesNoFileSendsTheCopyToTheCurrentDirectory) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows makes no unnamed files; the named copy is tested above";
#endif
  test::TempDir dir;
  std::filesystem::create_directory(dir.File("icons"));
  const Picture p = PictureOf(test::Bmp16());
  {
    RefusingFolder files;
    ScopedFileApi seam(files);
    EXPECT_EQ(CopyFor(dir.File("icons/out.ico"), p), BytesOf(p));
    EXPECT_EQ(files.madeIn.size(), 1u) << "made in the current directory";
  }
  RefusingFolder files;
  files.everywhere = true;
  ScopedFileApi seam(files);
  // The name it is known by, in the icon's folder as the path spells it.
  EXPECT_EQ(MessageOf([&] { CopyFor(dir.File("icons/out.ico"), p); }),
            "Cannot create file " + dir.File("icons/p.bmp.tmp"));
  EXPECT_EQ(MessageOf([&] { CopyFor("out.ico", p); }), "Cannot create file p.bmp.tmp");
  EXPECT_EQ(dir.Listing(), "icons");
}

TEST(TempCopy, WhatAnotherUserPutsUnderItsNameIsNeverRead) {
  test::TempDir dir;
  const Picture mine = PictureOf(test::Bmp16());
  test::BmpSpec other = test::Bmp16();
  other.pixel = [](int, int) { return 3u; };  // the attacker's colours
  test::WriteFileBytes(dir.File("theirs.bmp"), test::BuildBmp(other));
  struct Case {
    const char* what;
    std::function<void(const std::string& name)> swap;
  } cases[] = {
      // Windows renames nothing over a file open without delete sharing: the step fails
      // there, as it should.
      {"their BMP renamed over it",
       [&](const std::string& name) {
         std::error_code ignored;
         std::filesystem::rename(dir.File("theirs.bmp"), dir.File(name), ignored);
       }},
#ifndef _WIN32
      // Reopened by name, a FIFO would hang the save.
      {"a FIFO in its place",
       [&](const std::string& name) {
         std::filesystem::remove(dir.File(name));
         ASSERT_EQ(::mkfifo(dir.File(name).c_str(), 0666), 0);
       }},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NoUnnamedFiles files;
    files.beforeReadBack = [&] { c.swap(files.created.at(0)); };
    Bytes got;
    {
      ScopedFileApi seam(files);
      got = CopyFor("out.ico", mine);
    }
    EXPECT_EQ(got, BytesOf(mine));
  }
}

}  // namespace
}  // namespace gw
