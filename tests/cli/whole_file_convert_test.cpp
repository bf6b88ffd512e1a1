// One model of an icon file through the converter: the same picture and edits are the same
// bytes through the window's core, the converter with and without --set and inside a set;
// the files real writers make come back byte for byte with no edit; an icon or cursor always
// converts whole, and edits land on the image the usage text names or fail saying why.

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/converter_process.h"
#include "format/icon_file.h"
#include "platform/byte_order.h"
#include "support/bmp_builder.h"
#include "support/icon_builder.h"
#include "support/icon_set_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_core.h"

namespace gw {
namespace {

using File = std::vector<std::uint8_t>;
using test::ProcessResult;
using test::RunProcess;

using test::Convert;
using test::kConvert;
using test::kPython;

Bytes View(const File& f) {
  return Bytes(f.data(), f.size());
}

File ImageOf(const File& file, std::size_t i) {
  const Bytes b = ImageBytes(View(file), ReadIconDirectory(View(file)), i);
  return File(b.begin(), b.end());
}

// The directory entry of image i, its offset aside.
File EntryOf(const File& file, std::size_t i) {
  return File(file.begin() + 6 + 16 * static_cast<std::ptrdiff_t>(i),
              file.begin() + 6 + 16 * static_cast<std::ptrdiff_t>(i) + 12);
}

struct Edit {
  const char* name;
  std::vector<std::string> args;
  std::function<void(IconCore&)> apply;  // the same edit in the window's core
};

TEST(OneModel, TheSamePictureAndEditsAreTheSameBytesWhateverThePath) {
  test::TempDir dir;
  // No black and every entry used: an entry only marked cells use is given up for black.
  test::BmpSpec noBlack = test::Bmp16();
  noBlack.colorTable = test::DefaultTable(4);
  noBlack.colorTable[0] = RGB(250, 250, 250);
  noBlack.pixel = [](int x, int) { return static_cast<std::uint32_t>(x % 16); };
  const std::pair<const char*, test::BmpSpec> sources[] = {
      {"16 colours", test::Bmp16()}, {"256 colours", test::Bmp256()}, {"no black", noBlack}};
  const Edit edits[] = {
      {"no edit", {}, [](IconCore&) {}},
      {"--pick 0,0", {"--pick", "0,0"}, [](IconCore& c) { c.MarkMatchingCells(0, 0); }},
      {"--toggle 3,4", {"--toggle", "3,4"}, [](IconCore& c) { c.ToggleCell(3, 4); }},
      {"--index 2 --toggle 0,0",
       {"--index", "2", "--toggle", "0,0"},
       [](IconCore& c) {
         c.MarkCellsOfEntry(2);
         c.ToggleCell(0, 0);
       }},
  };
  test::WriteFileBytes("small.bmp", test::BuildBmp([] {
                         test::BmpSpec s = test::Bmp16();
                         s.width = s.height = 16;
                         return s;
                       }()));
  for (const auto& [sourceName, spec] : sources)
    for (const Edit& e : edits) {
      SCOPED_TRACE(std::string(sourceName) + ", " + e.name);
      test::WriteFileBytes("p.bmp", test::BuildBmp(spec));
      test::TestCore window;
      window.StartEditing();
      window.DoLoadBMP("p.bmp");
      ASSERT_TRUE(window.PictureValid());
      e.apply(window);
      window.FinishSave("window.ico");
      const File fromWindow = test::ReadFileBytes("window.ico");

      const auto run = [&](std::vector<std::string> args) {
        std::vector<std::string> all{"p.bmp", "out.ico"};
        all.insert(all.end(), e.args.begin(), e.args.end());
        all.insert(all.end(), args.begin(), args.end());
        const ProcessResult r = Convert(all);
        EXPECT_EQ(r.status, 0) << r.err;
        return test::ReadFileBytes("out.ico");
      };
      EXPECT_EQ(run({}), fromWindow);
      EXPECT_EQ(run({"--set"}), fromWindow);
      const File set = run({"--add", "small.bmp"});
      EXPECT_EQ(ImageOf(set, 0), ImageOf(fromWindow, 0));
      // The same entry, but for the wPlanes and wBitCount every image of a set carries.
      File entry = EntryOf(fromWindow, 0);
      PutU16(&entry[ico::kWPlanes], 1);
      PutU16(&entry[ico::kWBitCount], static_cast<std::uint16_t>(spec.bitCount));
      EXPECT_EQ(EntryOf(set, 0), entry);
    }
}

class WholeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kPython, X_OK) != 0 || RunProcess(kPython, {"-c", "import PIL"}).status != 0 ||
        RunProcess("/bin/sh", {"-c", "command -v convert && command -v icotool"}).status != 0)
      GTEST_SKIP() << "Pillow, ImageMagick and icotool write the files here";
  }
  test::TempDir dir;
};

// The classic pair as other tools write it: a 32 x 32 and a 16 x 16 image at 16 colours.
File ClassicPair(std::uint16_t type = 1) {
  test::BmpSpec small = test::Bmp16();
  small.width = small.height = 16;
  test::DirImage l =
      test::DirImageOf(test::BuildIcoFrom(test::Bmp16(), [](int, int) { return false; }));
  test::DirImage s = test::DirImageOf(test::BuildIcoFrom(small, [](int x, int) { return x == 0; }));
  if (type == 2) l.planes = 7, l.bitCount = 8, s.planes = 3, s.bitCount = 2;
  return test::BuildIconFile(type, {l, s});
}

TEST_F(WholeFiles, EveryWritersFileComesBackByteForByteAndAnEditChangesOnlyItsImage) {
  const char* make =
      "from PIL import Image\n"
      "im = Image.new('RGBA', (48, 48), (200, 10, 10, 255))\n"
      "for x in range(10): im.putpixel((x, x), (0, 0, 0, 0))\n"
      "im.save('src.png')\n"
      "im.save('pillow-png.ico', sizes=[(16, 16), (32, 32), (48, 48)])\n"
      "im.save('pillow-dib.ico', sizes=[(16, 16), (32, 32)], bitmap_format='bmp')\n"
      "p = im.convert('RGB').quantize(256)\n"
      "p.save('pillow-palette.ico', sizes=[(16, 16), (48, 48)], bitmap_format='bmp')\n";
  ASSERT_EQ(RunProcess(kPython, {"-c", make}).status, 0);
  ASSERT_EQ(
      RunProcess("/bin/sh", {"-c",
                             "convert src.png -define icon:auto-resize=16,32,48 magick.ico && "
                             "convert src.png -colors 16 -type Palette BMP3:p16.bmp && "
                             "convert p16.bmp -resize 32x32 magick-palette.ico && "
                             "icotool -c -o icotool.ico src.png"})
          .status,
      0);
  test::DirImage one = test::DirImageOf(test::BuildIco(32, 32, 4));
  one.colorCount = 16;
  test::WriteFileBytes("twins.ico", test::BuildIconFile(1, {one, one}));
  test::WriteFileBytes("pair.cur", ClassicPair(2));
  struct Case {
    const char* file;
    std::optional<std::size_t> edited;  // the image an edit lands on, if any can
    // Pillow's bitmap icons break rules readers trip on: their 32-bit images carry no AND
    // mask, the 16 x 16 palette image has bytes past its end and the 48 x 48 one unpadded
    // mask rows. Each is put right, and said; every other writer's file comes back as it is.
    bool repaired = false;
  };
  const Case cases[] = {
      {"pillow-png.ico", std::nullopt},
      {"pillow-dib.ico", std::nullopt, true},
      {"pillow-palette.ico", 1, true},
      {"magick.ico", std::nullopt},
      {"magick-palette.ico", std::nullopt},
      {"icotool.ico", std::nullopt},
      {"twins.ico", 0},
      {"pair.cur", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string target =
        std::string("out") + (c.file[std::string(c.file).size() - 1] == 'r' ? ".cur" : ".ico");
    const ProcessResult r = Convert({c.file, target});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Convert({"--info", target}).status, 0) << Convert({"--info", target}).out;
    // What an edit is measured against: the file as the converter writes it unedited.
    const File in = c.repaired ? test::ReadFileBytes(target) : test::ReadFileBytes(c.file);
    if (c.repaired) {
      EXPECT_NE(in, test::ReadFileBytes(c.file));
      EXPECT_EQ(
          r.err.rfind(std::string("glyphwright-convert: put right: ") + c.file + ": image ", 0), 0u)
          << r.err;
    } else {
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(test::ReadFileBytes(target), in);
    }

    const ProcessResult edited = Convert({c.file, target, "--toggle", "0,0"});
    const std::size_t count = ReadIconDirectory(View(in)).entries.size();
    if (!c.edited) {
      // magick-palette.ico: ImageMagick writes its 32 x 32 palette image at 8 bits, which an
      // edit could land on; the others hold no palette image of a set kind.
      if (edited.status == 0) continue;
      EXPECT_EQ(edited.status, 1);
      EXPECT_NE(edited.err.find("can be edited"), std::string::npos) << edited.err;
      continue;
    }
    ASSERT_EQ(edited.status, 0) << edited.err;
    const File out = test::ReadFileBytes(target);
    ASSERT_EQ(ReadIconDirectory(View(out)).entries.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(i);
      if (i == *c.edited) {
        EXPECT_NE(ImageOf(out, i), ImageOf(in, i));
        continue;
      }
      EXPECT_EQ(ImageOf(out, i), ImageOf(in, i));
      EXPECT_EQ(EntryOf(out, i), EntryOf(in, i));
    }
    // Pillow's unpadded mask rows are written back padded, and stderr says so.
    if (std::string(c.file) == "pillow-palette.ico") {
      EXPECT_NE(edited.err.find("image 1: its AND mask rows were not padded"), std::string::npos)
          << edited.err;
    }
  }
}

TEST_F(WholeFiles, AnIconOrCursorAlwaysConvertsWhole) {
  // Eight images with --set: eight images out.
  std::vector<test::DirImage> eight;
  for (int size : {16, 20, 24, 32, 40, 48, 64, 96})
    eight.push_back(test::DirImageOf(test::BuildIco(size, size, 4)));
  test::WriteFileBytes("eight.ico", test::BuildIconFile(1, eight));
  ProcessResult r = Convert({"eight.ico", "out.ico", "--set", "--toggle", "1,1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadIconDirectory(View(test::ReadFileBytes("out.ico"))).entries.size(), 8u);
  // The edit went to the 32 x 32 image at 4 bits, the first of a kind the window edits.
  const File out = test::ReadFileBytes("out.ico");
  for (std::size_t i = 0; i < 8; ++i)
    EXPECT_EQ(ImageOf(out, i) == ImageOf(test::ReadFileBytes("eight.ico"), i), i != 3) << i;

  // An all-PNG icon takes a hand-made palette image.
  test::WriteFileBytes("png.ico",
                       test::BuildIconFile(1, {{test::BuildPng(256, 256), 256, 256, 0, 1, 32},
                                               {test::BuildPng(48, 48), 48, 48, 0, 1, 32}}));
  test::WriteFileBytes("hand.bmp", test::BuildBmp(test::Bmp16()));
  r = Convert({"png.ico", "app.ico", "--add", "hand.bmp", "--toggle", "0,0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const File app = test::ReadFileBytes("app.ico");
  ASSERT_EQ(ReadIconDirectory(View(app)).entries.size(), 3u);
  EXPECT_EQ(ImageOf(app, 0), test::BuildPng(256, 256));
  // An edit of the PNG icon itself names the image and why.
  r = Convert({"png.ico", "x.ico", "--toggle", "0,0"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "glyphwright-convert: No image of png.ico can be edited: it holds no palette "
            "image of an icon kind.\n");
  r = Convert({"png.ico", "x.ico", "--image", "1", "--toggle", "0,0"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "glyphwright-convert: Image 1 cannot be edited: it is a PNG, kept byte for byte.\n");

  // A one-image icon of any set kind converts without --set, edited.
  test::WriteFileBytes("s16.ico", test::BuildIco(16, 16, 4));
  r = Convert({"s16.ico", "s16-out.ico", "--toggle", "5,5"});
  ASSERT_EQ(r.status, 0) << r.err;

  // Twins of a file stay; a twin added from the command line is refused.
  const test::DirImage one = test::DirImageOf(test::BuildIco(32, 32, 4));
  test::WriteFileBytes("twins.ico", test::BuildIconFile(1, {one, one}));
  ASSERT_EQ(Convert({"twins.ico", "t.ico", "--image", "1", "--toggle", "3,3"}).status, 0);
  const File t = test::ReadFileBytes("t.ico");
  EXPECT_EQ(ImageOf(t, 0), one.bytes);
  EXPECT_NE(ImageOf(t, 1), one.bytes);
  r = Convert({"twins.ico", "t2.ico", "--add", "hand.bmp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "glyphwright-convert: The file would hold two images of 32x32 at 4 bits.\n");

  // A cursor written to an icon's name loses its hotspots only then, and says so.
  test::WriteFileBytes("pair.cur", ClassicPair(2));
  r = Convert({"pair.cur", "pair.ico"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "glyphwright-convert: pair.ico is written as an icon; the cursor's hotspots are "
            "dropped\n");
  EXPECT_EQ(U16(View(test::ReadFileBytes("pair.ico")), 2), 1);
  ASSERT_EQ(Convert({"pair.cur", "again.cur"}).status, 0);
  EXPECT_EQ(test::ReadFileBytes("again.cur"), ClassicPair(2));
}

TEST_F(WholeFiles, AnEntryThatContradictsItsImageIsCorrectedAndSaid) {
  test::DirImage d = test::DirImageOf(test::BuildIco(16, 16, 4));
  d.width = d.height = 256;  // written as 0
  File file = test::BuildIconFile(1, {d});
  file.insert(file.end(), {9, 9});
  test::WriteFileBytes("bad.ico", file);
  const ProcessResult r = Convert({"bad.ico", "good.ico"});
  ASSERT_EQ(r.status, 0);
  // The builder's bColorCount of 0 at 4 bits is put right as well, at writing.
  EXPECT_EQ(r.err,
            "glyphwright-convert: bad.ico: directory entries corrected to their images: image 0 "
            "(size 256x256 to 16x16)\n"
            "glyphwright-convert: bad.ico: 2 bytes outside any image dropped\n"
            "glyphwright-convert: put right: bad.ico: image 0: bColorCount 0, not 16\n");
  File good = test::BuildIco(16, 16, 4);
  good[6 + ico::kBColorCount] = 16;
  EXPECT_EQ(test::ReadFileBytes("good.ico"), good);
}

}  // namespace
}  // namespace gw
