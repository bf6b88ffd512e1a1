/*
 * Exercises the loading of picture files from disk and the path helpers that go with it. Each
 * loading test writes builder-made bytes into a temporary directory, loads them by path and checks
 * the picture's kind and size, or the text of the error raised. The icon mask test skips the disk
 * and decodes from memory. The helpers for names, extensions and existence are checked on literal
 * paths and one small file.
 */
#include "core/picture_file.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "format/bmp_codec.h"
#include "format/icon_codec.h"
#include "platform/byte_order.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "support/bmp_builder.h"
#include "support/icon_builder.h"
#include "support/temp_dir.h"

namespace gw {
namespace {

// Turns the outcome of a load into text that a table of cases can compare. A load that wrongly
// succeeds gives "(loaded)", which matches no expected message; an exception of another type is
// not caught and fails the test.
std::string MessageOfLoad(const std::string& path) {
  try {
    LoadPictureFromFile(path);
  } catch (const GlyphError& e) {
    return e.what();
  }
  return "(loaded)";
}

TEST(PictureFile, ChoosesTheDecoderByExtensionIgnoringCase) {
  test::TempDir dir;
  const auto bmp = test::BuildBmp(test::Bmp16());
  for (const char* name : {"a.bmp", "b.BMP", "c.Bmp"}) {
    SCOPED_TRACE(name);
    test::WriteFileBytes(dir.File(name), bmp);
    const Picture p = LoadPictureFromFile(dir.File(name));
    EXPECT_TRUE(p.IsBitmap());
    EXPECT_EQ(p.Width(), 32);
  }
  // A size this program does not write, so the icon is shown rather than edited.
  test::WriteFileBytes(dir.File("i.ICO"), test::BuildIco(16, 16, 4));
  EXPECT_EQ(LoadPictureFromFile(dir.File("i.ICO")).GetKind(), Picture::Kind::Icon);
  // The frame is 1440 by 720 units at 1440 units to the inch, so 1 by 0.5 inch; at 96 pixels to
  // the inch that makes 96 by 48.
  test::WriteFileBytes(dir.File("m.wmf"), test::BuildPlaceableWmf(0, 0, 1440, 720, 1440));
  const Picture wmf = LoadPictureFromFile(dir.File("m.wmf"));
  EXPECT_EQ(wmf.GetKind(), Picture::Kind::Metafile);
  EXPECT_EQ(wmf.Width(), 96);
  EXPECT_EQ(wmf.Height(), 48);
  // The bounds of an enhanced metafile include their last pixel: 0 to 63 is 64 wide and 0 to 31 is
  // 32 high.
  test::WriteFileBytes(dir.File("m.emf"), test::BuildEmf(0, 0, 63, 31));
  const Picture emf = LoadPictureFromFile(dir.File("m.emf"));
  EXPECT_EQ(emf.GetKind(), Picture::Kind::Metafile);
  EXPECT_EQ(emf.Width(), 64);
  EXPECT_EQ(emf.Height(), 32);
}

TEST(PictureFile, RaisesTheComponentsMessages) {
  test::TempDir dir;
  const std::vector<std::uint8_t> junk(100, 0x55);
  // These files exist, so the errors expected for them come from the extension or the contents and
  // not from a failed open.
  for (const char* name : {"x.dib", "noext", "x.ico", "x.wmf", "x.emf"})
    test::WriteFileBytes(dir.File(name), junk);
  // A directory with a supported extension passes the choice by name and must then fail as a file
  // that can't be opened.
  std::filesystem::create_directory(dir.File("folder.bmp"));
  struct Case {
    std::string path, message;
  } cases[] = {
      {dir.File("x.dib"), "Unknown picture file extension (.dib)"},
      {dir.File("noext"), "Unknown picture file extension (.)"},
      {dir.File("missing.bmp"), "Cannot open file " + dir.File("missing.bmp")},
      {dir.File("folder.bmp"), "Cannot open file " + dir.File("folder.bmp")},
      {dir.File("x.ico"), msg::kIconInvalid},
      {dir.File("x.wmf"), msg::kMetafileInvalid},
      {dir.File("x.emf"), msg::kMetafileInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(MessageOfLoad(c.path), c.message);
  }
}

TEST(PictureFile, IconsShowTheirFirstImageThroughItsMask) {
  // Pixel (0, 0) is marked transparent by the builder; the rest are opaque.
  const auto ico = test::BuildIco(32, 32, 4);
  const Picture p = DecodeIco(Bytes(ico.data(), ico.size()));
  const auto argb = p.RenderArgb();
  ASSERT_EQ(argb.size(), 32u * 32u);
  // Pixels run row by row with alpha in the top byte, so entry 0 is (0, 0) and entry 1 is (1, 0).
  EXPECT_EQ(argb[0] >> 24, 0u);
  EXPECT_EQ(argb[1] >> 24, 0xFFu);
}

TEST(PictureFile, NamesAndExtensions) {
  EXPECT_EQ(FileNamePart("/a/b/flower.bmp"), "flower.bmp");
  EXPECT_EQ(FileNamePart("flower.bmp"), "flower.bmp");
  // The dot belongs to a directory, so the file itself has no extension.
  EXPECT_EQ(ExtensionOf("/a.b/c"), "");
  EXPECT_EQ(ExtensionOf("/a/C.TaR.BMP"), "bmp");
  // A tail of letters and digits, and one of other characters with or without a separator.
  EXPECT_EQ(ExtensionOf("/a/song.MP3"), "mp3");
  EXPECT_EQ(ExtensionOf("/a/b.Tar-GZ"), "tar-gz");
  EXPECT_EQ(ExtensionOf("/a.bmp/c"), "");
  EXPECT_EQ(ExtensionOf("/a.b-c/d"), "");
  EXPECT_EQ(ExtensionOf("a."), "");
  test::TempDir dir;
  test::WriteFileBytes(dir.File("f"), {1});
  EXPECT_TRUE(FileExists(dir.File("f")));
  // A directory exists on disk but does not count as a file.
  EXPECT_FALSE(FileExists(dir.Path()));
  EXPECT_FALSE(FileExists(dir.File("nothing")));
  EXPECT_FALSE(FileExists(""));
}

}  // namespace
}  // namespace gw
