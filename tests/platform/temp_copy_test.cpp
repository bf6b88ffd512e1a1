#include "platform/temp_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/bmp_codec.h"
#include "platform/errors.h"
#include "support/bmp_builder.h"
#include "support/temp_dir.h"

namespace gw {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const GlyphError& e) {
    return e.what();
  }
  return "(no error)";
}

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

}  // namespace
}  // namespace gw
