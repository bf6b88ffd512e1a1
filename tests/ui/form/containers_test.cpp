// The window on the files Windows keeps icons in: an animated cursor opens on its first
// frame and is saved back whole; a program's or a resource file's group opens read-only.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/status_texts.h"
#include "form_fixture.h"
#include "format/ani_file.h"
#include "format/icon_file.h"
#include "format/icon_groups.h"
#include "format/res_file.h"
#include "platform/byte_order.h"
#include "support/bmp_builder.h"
#include "support/icon_builder.h"
#include "support/icon_set_builder.h"
#include "support/pe_builder.h"
#include "ui/window_texts.h"

namespace gw::test {
namespace {

using ui::TForm1;
using File = std::vector<std::uint8_t>;
using WindowContainersTest = FormTest;

bool Exists(const std::string& utf8) {
  return std::filesystem::exists(std::filesystem::path(std::u8string(utf8.begin(), utf8.end())));
}

// A 32 x 32, 16-colour cursor with its hotspot, pixels drawn in shade's entry on the left.
File Frame(std::uint8_t shade, std::uint16_t hotX, std::uint16_t hotY) {
  BmpSpec spec = Bmp16();
  spec.pixel = [shade](int x, int y) { return x < 16 ? shade % 16u : DefaultPixel(x, y, 4); };
  DirImage image = DirImageOf(BuildIcoFrom(spec, [](int x, int) { return x == 31; }));
  image.planes = hotX;
  image.bitCount = hotY;
  return BuildIconFile(2, {image});
}

// The animated cursor of frames as we write one, with a LIST "INFO" after its "anih", as
// editors of animated cursors put a title there.
File AniWithTitle(const std::vector<File>& frames) {
  File ani = BuildAniFile(frames, 6);
  const std::string title = "walk";  // with its 0 byte, 5 bytes, padded to 6
  File info = {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 5, 0, 0, 0};
  info.insert(info.end(), title.begin(), title.end());
  info.push_back(0);
  info.push_back(0);  // padding
  PutU32(info.data() + ani::kChunkSize, static_cast<std::uint32_t>(info.size() - 8));
  const std::size_t afterAnih = ani::kRiffHeaderSize + ani::kChunkHeaderSize + ani::kAnihSize;
  ani.insert(ani.begin() + static_cast<std::ptrdiff_t>(afterAnih), info.begin(), info.end());
  PutU32(ani.data() + ani::kRiffSize, static_cast<std::uint32_t>(ani.size() - 8));
  return ani;
}

File ReadFrame(const File& ani, std::size_t i) {
  const AniFile read = ReadAniFile(ani);
  EXPECT_GT(read.frames.size(), i);
  if (read.frames.size() <= i) return {};
  return File(read.frames[i].begin(), read.frames[i].end());
}

TEST_F(WindowContainersTest, AnAnimatedCursorOpensOnItsFirstFrameAndIsSavedBackWhole) {
  const std::vector<File> frames = {Frame(1, 3, 4), Frame(2, 5, 6), Frame(3, 7, 8)};
  const File original = AniWithTitle(frames);
  ASSERT_TRUE(ReadAniFile(original).repairs.empty());
  const std::string path = dir.File("walk.ani");
  WriteFileBytes(path, original);
  Create();
  Open(path);
  ASSERT_TRUE(view.errors.empty()) << view.errors[0].text;
  ASSERT_TRUE(Core().PictureValid()) << view.status;
  EXPECT_EQ(view.status, msg::kStatusLoaded);
  EXPECT_TRUE(Core().Document().IsCursor());
  EXPECT_EQ(Core().Document().Images()[0].hotspotX, 3);  // the first frame's, not another's
  EXPECT_EQ(Core().Source().Pixel(0, 0), Core().Source().ColorTable()[1]);
  EXPECT_TRUE(Marked(31, 0));

  script.saveAnswers.push_back(std::nullopt);
  Run(&TForm1::SaveICO1Click);
  ASSERT_EQ(script.saveAsked.size(), 1u);
  EXPECT_EQ(script.saveAsked[0].Filter, msg::kSaveAniFilter);

  // Untouched, it goes back as it came, title and all.
  const std::string copy = dir.File("copy.ani");
  Save(copy);
  ASSERT_TRUE(view.errors.empty()) << view.errors[0].text;
  EXPECT_EQ(ReadFileBytes(copy), original);
  EXPECT_EQ(view.status, msg::kStatusSaved);

  // Edited, only the first frame changes: put the first frame back and it is the original.
  Run(&TForm1::Painttotoggletransparency1Click);
  form->Core().ToggleCell(0, 0);
  const std::string edited = dir.File("edited");  // no extension: still the whole file
  Save(edited);
  ASSERT_TRUE(view.errors.empty()) << view.errors[0].text;
  const File saved = ReadFileBytes(edited);
  const File newFrame = ReadFrame(saved, 0);
  EXPECT_NE(newFrame, frames[0]);
  EXPECT_EQ(RewriteAniFile(ReadAniFile(saved), 0, Bytes(frames[0])), original);
  // The frame is the cursor the window writes of those marks, hotspot kept.
  const std::string alone = dir.File("frame.cur");
  Save(alone);
  EXPECT_EQ(ReadFileBytes(alone), newFrame);
  EXPECT_EQ(ReadIconDirectory(newFrame).entries.at(0).planes, 3);

  // The file opened may itself be saved over: it was read whole at its opening.
  Save(path);
  ASSERT_TRUE(view.errors.empty()) << view.errors[0].text;
  EXPECT_EQ(ReadFileBytes(path), saved);
}

TEST_F(WindowContainersTest, AnAnimatedCursorsFrameAloneIsSavedUnderAnIconOrCursorName) {
  const std::vector<File> frames = {Frame(1, 3, 4), Frame(2, 5, 6)};
  const std::string path = dir.File("walk.ani");
  WriteFileBytes(path, BuildAniFile(frames));
  for (const char* name : {"first.cur", "first.ico", "FIRST.CUR"}) {
    SCOPED_TRACE(name);
    Create(path);
    ASSERT_TRUE(Core().PictureValid()) << view.status;
    const std::string target = dir.File(name);
    Save(target);
    ASSERT_TRUE(view.errors.empty()) << view.errors[0].text;
    // A cursor stays a cursor whatever the name, as any cursor opened does.
    EXPECT_EQ(ReadFileBytes(target), frames[0]);
    std::filesystem::remove(std::filesystem::path(target));
  }
}

TEST_F(WindowContainersTest, AProgramsFirstIconGroupOpensAndIsSavedAsAnIconOnly) {
  const File icon = BuildIcoFrom(Bmp16(), [](int x, int y) { return x == y; });
  const File cursor = Frame(4, 1, 2);
  // The cursor group comes first in the file; the icon group is the one a program shows.
  std::vector<PeResource> resources = IconResources(cursor, ResourceName::Id(1), 1);
  for (PeResource& r : IconResources(icon, ResourceName::Parse("MAINICON"), 10))
    resources.push_back(r);
  struct Case {
    const char* what;
    std::string path;
    File bytes;
  };
  const Case cases[] = {
      {"a 32-bit program", dir.File("app.exe"), BuildPe(resources, false)},
      {"a 64-bit library", dir.File("lib.dll"), BuildPe(resources, true)},
      {"a resource file", dir.File("app.res"), WriteResFile(icon, ResourceName::Id(1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(c.path, c.bytes);
    Create();
    Open(c.path);
    ASSERT_TRUE(view.errors.empty()) << view.errors[0].text;
    ASSERT_TRUE(Core().PictureValid()) << view.status;
    EXPECT_FALSE(Core().Document().IsCursor());
    EXPECT_TRUE(Marked(5, 5));
    EXPECT_FALSE(Marked(5, 6));

    const std::string target = dir.File("taken.ico");
    Save(target);
    ASSERT_TRUE(view.errors.empty()) << view.errors[0].text;
    EXPECT_EQ(script.saveAsked.back().Filter, msg::kSaveFilter);
    EXPECT_EQ(ReadFileBytes(target), icon);  // exactly what was compiled in
    Run(&TForm1::Painttotoggletransparency1Click);
    form->Core().ToggleCell(0, 1);
    Save(target);
    EXPECT_TRUE(ReadIconDirectory(ReadFileBytes(target)).entries.size() == 1);
    EXPECT_NE(ReadFileBytes(target), icon);
    EXPECT_EQ(ReadFileBytes(c.path), c.bytes);  // never written into
  }
}

TEST_F(WindowContainersTest, AProgramWithOnlyACursorGroupOffersTheCursorsKind) {
  const File cursor = Frame(4, 1, 2);
  const std::string path = dir.File("pointer.dll");
  WriteFileBytes(path, BuildPe(IconResources(cursor, ResourceName::Id(7), 1)));
  Create(path);
  ASSERT_TRUE(Core().PictureValid()) << view.status;
  EXPECT_TRUE(Core().Document().IsCursor());
  const std::string target = dir.File("pointer.cur");
  Save(target);
  ASSERT_TRUE(view.errors.empty()) << view.errors[0].text;
  EXPECT_EQ(script.saveAsked.back().Filter, msg::kSaveCursorFilter);
  EXPECT_EQ(ReadFileBytes(target), cursor);
}

// Whatever was opened, a name confirmed for a program or a resource file writes nothing:
// the error box says why, the dialog opens on that name again to be put right, and the
// status, mode and marks stay.
TEST_F(WindowContainersTest, ANameOfAProgramOrResourceFileIsRefused) {
  const File icon = BuildIcoFrom(Bmp16(), [](int x, int) { return x == 0; });
  const std::string program = dir.File("app.exe");
  const File programBytes = BuildPe(IconResources(icon, ResourceName::Id(1), 1));
  WriteFileBytes(program, programBytes);
  const std::string picture = WriteBmp("p.bmp", Bmp16());
  const std::string disguised = dir.File("disguised.ico");
  WriteFileBytes(disguised, programBytes);
  struct Case {
    std::string opened, name, error;
  };
  const std::string why =
      "Icons and cursors are saved as .ico, .cur or .ani files, never into a program or a "
      "resource file ";
  const Case cases[] = {
      {program, program, why + "(.exe)."},
      {program, dir.File("other.DLL"), why + "(.dll)."},
      {program, dir.File("panel.cpl"), why + "(.cpl)."},
      {program, dir.File("control.ocx"), why + "(.ocx)."},
      {program, dir.File("saver.scr"), why + "(.scr)."},
      {program, dir.File("icons.res"), why + "(.res)."},
      {picture, dir.File("fresh.exe"), why + "(.exe)."},
      {picture, dir.File("driver.SYS"), why + "(.sys)."},
      // Named as an icon, but a program by its bytes: the save's own rule, the converter's.
      {picture, disguised, "An icon is never written over a program (" + disguised + ")."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Create();
    Open(c.opened);
    ASSERT_TRUE(Core().PictureValid()) << view.status;
    Run(&TForm1::Selectcolor1Click);
    Save(c.name);
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0].caption, "Glyphwright");
    EXPECT_EQ(view.errors[0].text, c.error);
    EXPECT_EQ(view.status, msg::kStatusSelectColor);
    EXPECT_EQ(Core().EditMode(), EditMode::SelectingColour);
    EXPECT_EQ(ReadFileBytes(program), programBytes);
    EXPECT_EQ(ReadFileBytes(disguised), programBytes);
    if (c.name != program && c.name != disguised) {
      EXPECT_FALSE(Exists(c.name));
    }
    script.saveAnswers.push_back(std::nullopt);
    Run(&TForm1::SaveICO1Click);
    EXPECT_EQ(script.saveAsked.back().FileName, c.name);
  }
}

TEST_F(WindowContainersTest, APictureOpenedAfterAContainerIsSavedAsAPlainIcon) {
  const std::string ani = dir.File("walk.ani");
  WriteFileBytes(ani, BuildAniFile(std::vector<File>{Frame(1, 3, 4)}));
  Create(ani);
  ASSERT_TRUE(Core().PictureValid()) << view.status;
  ASSERT_NE(Core().Container(), nullptr);
  Open(WriteBmp("p.bmp", Bmp16()));
  ASSERT_TRUE(Core().PictureValid()) << view.status;
  EXPECT_EQ(Core().Container(), nullptr);
  const std::string target = dir.File("named.ani");
  Save(target);
  ASSERT_TRUE(view.errors.empty()) << view.errors[0].text;
  EXPECT_EQ(script.saveAsked.back().Filter, msg::kSaveFilter);
  const File saved = ReadFileBytes(target);
  ASSERT_GE(saved.size(), 6u);
  EXPECT_EQ(U16(Bytes(saved), 2), 1);  // an icon file, named as typed
}

TEST_F(WindowContainersTest, AContainerWithoutAnIconOrARejectedFrameSaysWhy) {
  const std::string empty = dir.File("empty.exe");
  WriteFileBytes(empty, BuildPe({}));
  const std::string broken = dir.File("broken.ani");
  WriteFileBytes(broken, File{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'C', 'O', 'N'});
  // A frame of a kind the window does not edit: 16 x 16.
  const std::string small = dir.File("small.ani");
  WriteFileBytes(small, BuildAniFile(std::vector<File>{BuildIco(16, 16, 4)}));
  struct Case {
    std::string path, error, status;
  };
  const Case cases[] = {
      {empty, "The file has no icon group.", msg::kStatusFirst},
      {broken, "", msg::kStatusFirst},
      {small, "", msg::kStatusInvalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Create();
    Open(c.path);
    EXPECT_FALSE(Core().PictureValid());
    EXPECT_EQ(view.status, c.status);
    if (c.status == msg::kStatusInvalid) {
      EXPECT_TRUE(view.errors.empty());
    } else {
      ASSERT_EQ(view.errors.size(), 1u);
      if (!c.error.empty()) {
        EXPECT_EQ(view.errors[0].text, c.error);
      }
    }
  }
}

}  // namespace
}  // namespace gw::test
