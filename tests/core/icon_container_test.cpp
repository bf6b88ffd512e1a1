// The containers of icons as the core keeps them beside the document they gave.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/icon_container.h"
#include "core/icon_document.h"
#include "format/ani_file.h"
#include "format/res_file.h"
#include "platform/errors.h"
#include "support/bmp_builder.h"
#include "support/icon_builder.h"
#include "support/icon_set_builder.h"
#include "support/pe_builder.h"
#include "support/temp_dir.h"
#include "support/test_core.h"

namespace gw::test {
namespace {

using File = std::vector<std::uint8_t>;

// Builds a one-image cursor whose column x = 1 is masked. In a directory of type 2 the planes
// field holds the horizontal hotspot, so frames made with different hotX values differ in their
// bytes though they share one picture, and a test can tell which frame it got.
File Cursor(std::uint16_t hotX) {
  DirImage image = DirImageOf(BuildIcoFrom(Bmp16(), [](int x, int) { return x == 1; }));
  image.planes = hotX;
  return BuildIconFile(2, {image});
}

// No file is created for these paths, so the answer can rest on nothing but the text. The
// upper-case .CUR shows that case does not matter, and a name without an extension falls back to
// Picture.
TEST(SourceKind, IsDecidedFromTheNameAlone) {
  const std::pair<const char*, SourceKind> cases[] = {
      {"a.ico", SourceKind::Icon},          {"dir.cur/a.CUR", SourceKind::Cursor},
      {"a.png", SourceKind::Png},           {"a.ani", SourceKind::AnimatedCursor},
      {"a.res", SourceKind::ResourceFile},  {"a.exe", SourceKind::Program},
      {"a.dll", SourceKind::Program},       {"a.cpl", SourceKind::Program},
      {"a.ocx", SourceKind::Program},       {"a.scr", SourceKind::Program},
      {"a.bmp", SourceKind::Picture},       {"a.wmf", SourceKind::Picture},
      {"noextension", SourceKind::Picture},
  };
  for (const auto& [path, kind] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(SourceKindOf(path), kind);
    // Asking by path and asking by kind must agree, so a kind added to one answer but not the
    // other fails here.
    EXPECT_EQ(IsContainerSource(path), IsContainer(kind));
  }
}

// What a program's or resource file's group is taken out of is told by its bytes: a
// program named .res is a program, and only a program is one.
TEST(ContainerSource, KnowsAProgramFromAResourceFileByItsBytes) {
  TempDir dir;
  const File icon = BuildIcoFrom(Bmp16(), [](int, int y) { return y == 3; });
  const File program = BuildPe(IconResources(icon, ResourceName::Id(1)), true);
  const File res = WriteResFile(icon, ResourceName::Id(1));
  struct Case {
    const char* name;
    const File* bytes;
    SourceKind kind;
  };
  // Two contents are crossed with right and misleading names: the program bytes are also stored as
  // .res and the resource bytes as .dll. The expected kind follows the bytes in all four.
  for (const Case& c : {Case{"app.exe", &program, SourceKind::Program},
                        Case{"named.res", &program, SourceKind::Program},
                        Case{"icons.res", &res, SourceKind::ResourceFile},
                        Case{"named.dll", &res, SourceKind::ResourceFile}}) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    WriteFileBytes(path, *c.bytes);
    const ContainerSource read(path, std::nullopt, std::nullopt, false);
    EXPECT_EQ(read.Kind(), c.kind);
    EXPECT_EQ(read.IsProgram(), c.kind == SourceKind::Program);
    EXPECT_FALSE(read.IsAni());
    // The icon rebuilt from the resources must equal the file they were made from, byte for byte.
    EXPECT_EQ(read.Icon(), icon);
  }
}

TEST(ContainerSource, AMovedAnimatedCursorStillRewritesItsFrames) {
  TempDir dir;
  const std::vector<File> frames = {Cursor(1), Cursor(2), Cursor(3)};
  const File ani = BuildAniFile(frames);
  const std::string path = dir.File("walk.ani");
  WriteFileBytes(path, ani);
  std::optional<ContainerSource> kept;
  {
    // Frame numbers count from 0, so 1 picks the middle frame, Cursor(2).
    ContainerSource read(path, std::nullopt, 1, false);
    // The source object is destroyed at the end of this block, before any check runs, so a view
    // still pointing into it would dangle.
    kept.emplace(std::move(read));
  }
  // What was read points into the file's bytes, which the move must have taken along.
  EXPECT_EQ(kept->Icon(), frames[1]);
  EXPECT_TRUE(kept->IsAni());
  EXPECT_FALSE(kept->IsProgram());
  // Putting back the frame that was read must reproduce the whole file exactly.
  EXPECT_EQ(kept->WithFrame(frames[1]), ani);
  // Cursor(1) now goes into slot 1. The frame count stays 3, slot 1 holds the new bytes and slot 2
  // is untouched.
  const File other = kept->WithFrame(frames[0]);
  const AniFile reread = ReadAniFile(other);
  ASSERT_EQ(reread.frames.size(), 3u);
  EXPECT_EQ(File(reread.frames[1].begin(), reread.frames[1].end()), frames[0]);
  EXPECT_EQ(File(reread.frames[2].begin(), reread.frames[2].end()), frames[2]);
}

// The core keeps the container of the document it holds, and of no other.
TEST(IconCoreContainer, FollowsTheDocumentOpened) {
  TempDir dir;
  const File icon = BuildIcoFrom(Bmp16(), [](int, int y) { return y == 3; });
  const std::string program = dir.File("app.scr");
  WriteFileBytes(program, BuildPe(IconResources(icon, ResourceName::Id(1)), true));
  const std::string ani = dir.File("walk.ani");
  WriteFileBytes(ani, BuildAniFile(std::vector<File>{Cursor(1)}));
  const std::string small = dir.File("small.ani");
  WriteFileBytes(small, BuildAniFile(std::vector<File>{BuildIco(16, 16, 4)}));
  const std::string picture = dir.File("p.bmp");
  WriteFileBytes(picture, BuildBmp(Bmp16()));

  TestCore core;
  core.StartEditing();
  core.DoLoadBMP(program);
  ASSERT_TRUE(core.PictureValid());
  ASSERT_NE(core.Container(), nullptr);
  EXPECT_TRUE(core.Container()->IsProgram());
  // The icon masks row 3 alone, so this mark shows that the mask came out of the program too.
  EXPECT_TRUE(core.Mask().IsMarked(0, 3));

  core.DoLoadBMP(ani);
  ASSERT_NE(core.Container(), nullptr);
  EXPECT_TRUE(core.Container()->IsAni());
  EXPECT_EQ(core.Document().Images().at(0).hotspotX, 1);

  // A rejected frame leaves the document, and so its container, as they were.
  core.DoLoadBMP(small);
  // PictureValid tells of the load just tried, not of the document still held, so it is false
  // while the container stays.
  EXPECT_FALSE(core.PictureValid());
  ASSERT_NE(core.Container(), nullptr);
  EXPECT_TRUE(core.Container()->IsAni());

  core.DoLoadBMP(picture);
  EXPECT_EQ(core.Container(), nullptr);
  // Loading the animated cursor again gives the core a container to lose; after the plain picture
  // it was already null, and the last check would pass without testing anything.
  core.DoLoadBMP(ani);
  core.OpenIconFile("frame", Cursor(4), {});
  EXPECT_EQ(core.Container(), nullptr);
}

}  // namespace
}  // namespace gw::test
