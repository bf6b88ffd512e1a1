// Icon sets, cursors and whole icon files through the converter, read back by independent
// readers (Pillow, ImageMagick, icotool), and the checker on the icons those tools write.

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/converter_process.h"
#include "format/bmp_codec.h"
#include "format/icon_file.h"
#include "platform/byte_order.h"
#include "platform/tcolor.h"
#include "support/bmp_builder.h"
#include "support/icon_builder.h"
#include "support/icon_set_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace gw {
namespace {

using File = std::vector<std::uint8_t>;
using test::ProcessResult;
using test::RunProcess;

using test::Convert;
using test::Installed;
using test::kConvert;
using test::kPython;

// Checks that the interpreter is there before starting it; && keeps RunProcess from being called
// for a program that does not exist. An import of PIL that fails gives a non-zero status.
bool HasPillow() {
  return access(kPython, X_OK) == 0 && RunProcess(kPython, {"-c", "import PIL"}).status == 0;
}

// Takes a reference to f, and the callers here keep that File in a local variable while they use
// the result.
Bytes View(const File& f) {
  return Bytes(f.data(), f.size());
}

// A square picture; whatever is not set here stays at BmpSpec's own defaults.
test::BmpSpec Spec(int size, int bits) {
  test::BmpSpec s;
  s.width = s.height = size;
  s.bitCount = bits;
  return s;
}

// One image of a set: its source picture and the marks its edits must leave.
struct Planned {
  // Must be square: CheckPixels takes the width for both sides.
  test::BmpSpec spec;
  std::string name;
  // Arguments that go right after this picture's name on the command line, since an edit applies
  // to the picture named before it.
  std::vector<std::string> edits;
  // True where the pixel must come out transparent. y counts from the top row, as in the RGBA that
  // CheckPixels walks.
  std::function<bool(int x, int y)> marked;
};

// Every image each reader sees, by where it lies in the file: width * height RGBA pixels.
using Frames = std::map<std::uint32_t, std::string>;

// The script prints one line an image, its offset in the file, a space and its RGBA in hex. The
// offset is the key because Pillow sorts the entries in its own order, so its index i need not be
// the directory's.
Frames PillowFrames(const std::string& icon) {
  const char* script =
      "import sys\nfrom PIL import Image\n"
      "ico = Image.open(sys.argv[1]).ico\n"
      "for i, e in enumerate(ico.entry):\n"
      "    f = ico.frame(i).convert('RGBA')\n"
      "    sys.stdout.write('%d %s\\n' % (e['offset'], f.tobytes().hex()))\n";
  const ProcessResult r = RunProcess(kPython, {"-c", script, icon});
  EXPECT_EQ(r.status, 0) << r.err;
  Frames frames;
  std::size_t at = 0;
  // Walks the lines by position. For "22 ff00" and its newline, space is 2 and end is 7; the pairs
  // at 3 and 5 are read, and i = 7 stops the inner loop. Empty output leaves the map empty.
  while (at < r.out.size()) {
    const std::size_t space = r.out.find(' ', at), end = r.out.find('\n', space);
    std::string bytes;
    for (std::size_t i = space + 1; i + 1 < end; i += 2)
      bytes.push_back(static_cast<char>(std::stoi(r.out.substr(i, 2), nullptr, 16)));
    frames[static_cast<std::uint32_t>(std::stoul(r.out.substr(at, space - at)))] = bytes;
    at = end + 1;
  }
  return frames;
}

// The [index] suffix chooses one image, counted from 0 in directory order; the single quotes keep
// the shell from taking the brackets as a pattern. rgba:- with -depth 8 puts four bare bytes a
// pixel on standard output, with no header.
std::string MagickFrame(const std::string& icon, std::size_t index) {
  const ProcessResult r = RunProcess(
      "/bin/sh", {"-c", "convert '" + icon + "[" + std::to_string(index) + "]' -depth 8 rgba:-"});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// icotool counts images from 1, hence index + 1. It can only write a PNG, so Pillow then turns
// x.png into the same bare RGBA that the other readers give.
std::string IcotoolFrame(const std::string& icon, std::size_t index) {
  const ProcessResult x = RunProcess(
      "/bin/sh", {"-c", "icotool -x -i " + std::to_string(index + 1) + " -o x.png " + icon});
  EXPECT_EQ(x.status, 0) << x.err;
  const ProcessResult r = RunProcess(
      kPython, {"-c",
                "import sys\nfrom PIL import Image\n"
                "sys.stdout.buffer.write(Image.open('x.png').convert('RGBA').tobytes())\n"});
  // The name is used again for the next image; a leftover would let a later extraction that wrote
  // nothing pass with old pixels.
  std::remove("x.png");
  return r.out;
}

// Checks one reader's pixels of one image: transparent exactly where marked, and every
// other pixel the colour of its own table entry.
void CheckPixels(const std::string& reader, const std::string& rgba, const Planned& p) {
  SCOPED_TRACE(reader);
  const int size = p.spec.width;
  // Guards the pointer reads below: a 16x16 image needs 1024 bytes, and a reader that failed gives
  // an empty string. ASSERT leaves only this function, so the calling test goes on to its next
  // reader.
  ASSERT_EQ(rgba.size(), static_cast<std::size_t>(size * size * 4));
  const std::vector<TColor> table = test::DefaultTable(p.spec.bitCount);
  // Mistakes are counted and reported once, instead of one failure a pixel.
  int wrong = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Four bytes a pixel, rows top first: at size 16, pixel (3, 2) starts at (2 * 16 + 3) * 4 =
      // 140.
      const auto* q = reinterpret_cast<const std::uint8_t*>(rgba.data()) +
                      (static_cast<std::size_t>(y) * size + x) * 4;
      const bool marked = p.marked(x, y);
      // Alpha must be exactly 0 or 255, so a half transparent pixel is wrong as well. The colour
      // is compared only for opaque pixels; what a reader leaves under a transparent one does not
      // matter.
      if (q[3] != (marked ? 0 : 255))
        ++wrong;
      else if (!marked && RGB(q[0], q[1], q[2]) != table[test::DefaultPixel(x, y, p.spec.bitCount)])
        ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

// GoogleTest makes a new fixture object for each test, so each has a temporary directory of its
// own and can use short names such as p.bmp again.
class ConvertSet : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the bodies can count on all three
    // tools.
    if (!HasPillow() || !Installed("convert") || !Installed("icotool"))
      GTEST_SKIP() << "Pillow, ImageMagick and icotool are the independent readers here";
  }
  test::TempDir dir;
};

TEST_F(ConvertSet, ASetOfThreeSizesAtTwoDepthsKeepsEveryTableIndexAndMask) {
  std::vector<Planned> plan;
  // The order fixes the image numbers: 16 at 4 bits, 16 at 8, then 32 and 48 likewise. The icotool
  // listing further down expects the same order.
  for (int size : {16, 32, 48})
    for (int bits : {4, 8}) {
      // Stays inside the smaller table: the largest value at 4 bits is 48 / 8 + 4 = 10, of 16
      // entries. The three sizes of one depth get different entries, so edits given to the wrong
      // image show up.
      const int entry = size / 8 + bits;  // an entry every picture uses
      // A cell in the last column, on row 4 or 8.
      const int tx = size - 1, ty = bits;
      Planned p{Spec(size, bits),
                "p" + std::to_string(size) + "_" + std::to_string(bits) + ".bmp",
                {"--index", std::to_string(entry), "--toggle",
                 std::to_string(tx) + "," + std::to_string(ty)},
                nullptr};
      // Captures by value, since the function is kept in plan after size, bits and entry have
      // gone. The toggle flips what --index left, so a cell that already holds the chosen entry
      // becomes opaque again.
      p.marked = [=](int x, int y) {
        const bool byIndex = static_cast<int>(test::DefaultPixel(x, y, bits)) == entry;
        return (x == tx && y == ty) ? !byIndex : byIndex;
      };
      test::WriteFileBytes(p.name, test::BuildBmp(p.spec));
      plan.push_back(p);
    }
  std::vector<std::string> args{plan[0].name, "set.ico"};
  // Builds "p16_4.bmp set.ico --index 6 --toggle 15,4 --add p16_8.bmp --index 10 --toggle 15,8"
  // and so on. The first picture stands as the source and takes no --add.
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (i > 0) args.insert(args.end(), {"--add", plan[i].name});
    args.insert(args.end(), plan[i].edits.begin(), plan[i].edits.end());
  }
  const ProcessResult r = Convert(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  const File icon = test::ReadFileBytes("set.ico");
  const IconDirectory dir = ReadIconDirectory(View(icon));
  ASSERT_EQ(dir.entries.size(), plan.size());
  const Frames pillow = PillowFrames("set.ico");
  // One key an image also shows that no two entries share an offset, and lets pillow.at() below
  // find each one.
  ASSERT_EQ(pillow.size(), plan.size());
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const Planned& p = plan[i];
    SCOPED_TRACE(p.name);
    // The table and the indices as the file holds them, read straight from its bytes.
    const Bytes image = ImageBytes(View(icon), dir, i);
    const File bmp = test::BuildBmp(p.spec);
    // Four bytes an entry: 4 << 4 is 64 bytes for 16 colours, 4 << 8 is 1024 for 256.
    const std::size_t tableBytes = std::size_t{4} << p.spec.bitCount;
    // In the icon the table follows the 40-byte BITMAPINFOHEADER; in the BMP a 14-byte file header
    // comes before that, hence 54.
    EXPECT_TRUE(std::equal(image.begin() + 40,
                           image.begin() + 40 + static_cast<std::ptrdiff_t>(tableBytes),
                           bmp.begin() + 54));
    std::vector<std::uint8_t> mask;
    const Picture back = DecodeIconDib(image, mask);
    int wrong = 0;
    // Compares indices, not colours: the RGBA readers could not tell two entries of the same
    // colour apart. Marked pixels are left out here; the readers below judge them by their alpha.
    for (int y = 0; y < p.spec.height; ++y)
      for (int x = 0; x < p.spec.width; ++x)
        if (!p.marked(x, y))
          wrong += back.RawPixel(x, y) != test::DefaultPixel(x, y, p.spec.bitCount);
    EXPECT_EQ(wrong, 0);

    // Pillow's images are found by offset, the other two readers' by position in the directory.
    CheckPixels("Pillow", pillow.at(dir.entries[i].imageOffset), p);
    CheckPixels("ImageMagick", MagickFrame("set.ico", i), p);
    CheckPixels("icotool", IcotoolFrame("set.ico", i), p);
  }
  const ProcessResult listing = RunProcess("/bin/sh", {"-c", "icotool -l set.ico"});
  EXPECT_EQ(listing.out,
            "--icon --index=1 --width=16 --height=16 --bit-depth=4 --palette-size=16\n"
            "--icon --index=2 --width=16 --height=16 --bit-depth=8 --palette-size=256\n"
            "--icon --index=3 --width=32 --height=32 --bit-depth=4 --palette-size=16\n"
            "--icon --index=4 --width=32 --height=32 --bit-depth=8 --palette-size=256\n"
            "--icon --index=5 --width=48 --height=48 --bit-depth=4 --palette-size=16\n"
            "--icon --index=6 --width=48 --height=48 --bit-depth=8 --palette-size=256\n");
  // Status 0 means that the converter's own checker finds no error in the set either.
  const ProcessResult info = Convert({"--info", "set.ico"});
  EXPECT_EQ(info.status, 0) << info.out;
}

// The classic pair as another tool writes it: 32 x 32 and 16 x 16 at 16 colours.
File ClassicPair(std::uint16_t type = 1) {
  test::BmpSpec small = Spec(16, 4);
  // The large image has nothing transparent, so a pixel marked later can only come from the test's
  // edit.
  test::DirImage l =
      test::DirImageOf(test::BuildIcoFrom(test::Bmp16(), [](int, int) { return false; }));
  // Column 0 is transparent, which gives the small image a mask that would show a change.
  test::DirImage s = test::DirImageOf(test::BuildIcoFrom(small, [](int x, int) { return x == 0; }));
  // In a cursor's directory entry these two fields hold the hotspot's x and y, so the large
  // image's is 7,8 and the small one's 3,2.
  if (type == 2) l.planes = 7, l.bitCount = 8, s.planes = 3, s.bitCount = 2;
  // The large image comes first, so it is image 0 and the small one image 1.
  return test::BuildIconFile(type, {l, s});
}

TEST_F(ConvertSet, TheClassicPairEditsItsLargeImageAndKeepsItsSmallOneByteForByte) {
  const File pair = ClassicPair();
  test::WriteFileBytes("pair.ico", pair);
  // With no --image the toggle goes to the large image, number 0.
  const ProcessResult r = Convert({"pair.ico", "out.ico", "--toggle", "5,6"});
  ASSERT_EQ(r.status, 0) << r.err;
  const File out = test::ReadFileBytes("out.ico");
  const IconDirectory before = ReadIconDirectory(View(pair)), after = ReadIconDirectory(View(out));
  ASSERT_EQ(after.entries.size(), 2u);
  // Each image is found through its own file's directory, so the test compares its bytes and does
  // not require its offset to stay the same.
  const Bytes oldSmall = ImageBytes(View(pair), before, 1),
              newSmall = ImageBytes(View(out), after, 1);
  EXPECT_EQ(File(oldSmall.begin(), oldSmall.end()), File(newSmall.begin(), newSmall.end()));

  // Name and edits stay empty, since CheckPixels reads only the spec and marked.
  Planned large{test::Bmp16(), "", {}, [](int x, int y) { return x == 5 && y == 6; }};
  Planned small{Spec(16, 4), "", {}, [](int x, int) { return x == 0; }};
  const Frames pillow = PillowFrames("out.ico");
  CheckPixels("Pillow", pillow.at(after.entries[0].imageOffset), large);
  CheckPixels("Pillow", pillow.at(after.entries[1].imageOffset), small);
  CheckPixels("ImageMagick", MagickFrame("out.ico", 0), large);
  CheckPixels("icotool", IcotoolFrame("out.ico", 1), small);
  // --image chooses the other one.
  ASSERT_EQ(Convert({"pair.ico", "out2.ico", "--image", "1", "--toggle", "1,1"}).status, 0);
  const File out2 = test::ReadFileBytes("out2.ico");
  const Bytes oldLarge = ImageBytes(View(pair), before, 0),
              keptLarge = ImageBytes(View(out2), ReadIconDirectory(View(out2)), 0);
  EXPECT_EQ(File(oldLarge.begin(), oldLarge.end()), File(keptLarge.begin(), keptLarge.end()));
}

TEST_F(ConvertSet, ACursorsHotspotSurvivesARoundTrip) {
  test::WriteFileBytes("p.bmp", test::BuildBmp(test::Bmp16()));
  test::WriteFileBytes("s.bmp", test::BuildBmp(Spec(16, 1)));
  // Each --hotspot belongs to the picture before it: 5,9 to p.bmp and 15,0 to s.bmp, where 15 is
  // the last column of a 16-pixel image.
  ASSERT_EQ(
      Convert({"p.bmp", "c.cur", "--hotspot", "5,9", "--add", "s.bmp", "--hotspot", "15,0"}).status,
      0);
  // Reopened whole and edited: the cursor brings its own hotspots.
  const ProcessResult r = Convert({"c.cur", "d.cur", "--toggle", "1,1"});
  ASSERT_EQ(r.status, 0) << r.err;
  const ProcessResult listing = RunProcess("/bin/sh", {"-c", "icotool -l d.cur"});
  EXPECT_EQ(listing.out,
            "--cursor --index=1 --width=32 --height=32 --bit-depth=4 --palette-size=16 "
            "--hotspot-x=5 --hotspot-y=9\n"
            "--cursor --index=2 --width=16 --height=16 --bit-depth=1 --palette-size=2 "
            "--hotspot-x=15 --hotspot-y=0\n");
  const File d = test::ReadFileBytes("d.cur");
  // The word at offset 2 of the file header is its type: 1 for an icon, 2 for a cursor.
  EXPECT_EQ(U16(View(d), 2), 2);
  // A new hotspot replaces the cursor's own; an icon target drops them.
  ASSERT_EQ(Convert({"d.cur", "e.cur", "--hotspot", "2,3"}).status, 0);
  EXPECT_NE(
      RunProcess("/bin/sh", {"-c", "icotool -l e.cur"}).out.find("--hotspot-x=2 --hotspot-y=3"),
      std::string::npos);
  ASSERT_EQ(Convert({"d.cur", "e.ico"}).status, 0);
  EXPECT_EQ(RunProcess("/bin/sh", {"-c", "icotool -l e.ico"}).out.rfind("--icon --index=1", 0), 0u);
  // Columns run from 0 to 31, so 32 is the first value outside. This is a mistake in the arguments
  // and ends with status 2, where a bad file gives 1.
  const ProcessResult outside = Convert({"p.bmp", "f.cur", "--hotspot", "32,0"});
  // Only the first line of the message is compared, as a usage mistake is followed by a hint about
  // --help.
  EXPECT_EQ(outside.status, 2);
  EXPECT_EQ(outside.err.substr(0, outside.err.find('\n')),
            "glyphwright-convert: --hotspot 32,0 is outside the 32x32 image");
}

TEST_F(ConvertSet, AnIndexOnATableWithARepeatedColourMarksOnlyThatEntry) {
  test::BmpSpec spec = test::Bmp16();
  spec.colorTable = test::DefaultTable(4);
  // Entries 4 and 9 now have one colour. Marking by colour would take both, 128 pixels; --index 4
  // must take only its own 64.
  spec.colorTable[9] = spec.colorTable[4];
  // Each row of 32 holds each index twice, which makes 2 * 32 = 64 pixels for entry 4.
  spec.pixel = [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 16); };
  test::WriteFileBytes("r.bmp", test::BuildBmp(spec));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"r.bmp", "one.ico", "--index", "4"},
        std::vector<std::string>{"r.bmp", "set.ico", "--index", "4", "--set"}}) {
    SCOPED_TRACE(args[1]);
    const ProcessResult r = Convert(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const Frames pillow = PillowFrames(args[1]);
    ASSERT_EQ(pillow.size(), 1u);
    const std::string& rgba = pillow.begin()->second;
    int wrong = 0, marked = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const bool transparent = rgba[static_cast<std::size_t>((y * 32 + x) * 4 + 3)] == 0;
        marked += transparent;
        wrong += transparent != ((x + y) % 16 == 4);
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(marked, 64);
  }
  // A one-image icon is a set of one image: the same 766 bytes either way.
  const File one = test::ReadFileBytes("one.ico"), set = test::ReadFileBytes("set.ico");
  // 22 bytes of header and one directory entry, 40 of bitmap header, 64 of table, 512 of 4-bit
  // pixels and 128 of mask.
  ASSERT_EQ(one.size(), 766u);
  EXPECT_EQ(set, one);
  // Offset 10 is the planes field of the first entry, 4 bytes into an entry that starts at 6.
  EXPECT_EQ(U16(View(one), 10), 0);
  const ProcessResult beyond = Convert({"r.bmp", "x.ico", "--index", "16"});
  EXPECT_EQ(beyond.status, 2);
  EXPECT_EQ(beyond.err.substr(0, beyond.err.find('\n')),
            "glyphwright-convert: --index 16 is not an entry of the picture's 16-entry table");
}

TEST_F(ConvertSet, SetsRefuseWhatTheyCannotHold) {
  test::WriteFileBytes("p.bmp", test::BuildBmp(test::Bmp16()));
  test::WriteFileBytes("odd.bmp", test::BuildBmp(Spec(36, 4)));
  test::WriteFileBytes("i.png", test::BuildPng(64, 64));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"p.bmp", "o.ico", "--add", "p.bmp"},
       1,
       "glyphwright-convert: The file would hold two images of 32x32 at 4 bits.\n"},
      {{"p.bmp", "o.ico", "--add", "odd.bmp"},
       1,
       "glyphwright-convert: A 36x36 at 4 bits picture is no kind of icon image (square 16, 20, "
       "24, 32, 40, 48, 64, 96, 128 or 256 pixels at 1, 4 or 8 bits).\n"},
      {{"p.bmp", "o.ico", "--add", "i.png", "--toggle", "1,1"},
       1,
       "glyphwright-convert: Image i.png cannot be edited: it is a PNG, kept byte for byte.\n"},
      {{"p.bmp", "o.ico", "--add"}, 2, "glyphwright-convert: --add needs a value\n"},
      {{"p.bmp", "o.ico", "--image", "0"},
       2,
       "glyphwright-convert: --image applies to an icon or cursor, not 'p.bmp'\n"},
      {{"p.bmp", "o.ico", "--add", "missing.bmp"},
       1,
       "glyphwright-convert: Cannot open file missing.bmp.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ProcessResult r = Convert(c.args);
    EXPECT_EQ(r.status, c.status);
    // Compares only as much as the case gives, because the usage mistakes with status 2 print more
    // after it.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
  }
  // Stands before the first successful save to o.ico, so it shows that none of the refused runs
  // left a file of that name.
  EXPECT_NE(access("o.ico", F_OK), 0);
  // A PNG is stored byte for byte beside a picture of ours.
  ASSERT_EQ(Convert({"p.bmp", "o.ico", "--add", "i.png"}).status, 0);
  const File o = test::ReadFileBytes("o.ico");
  const Bytes png = ImageBytes(View(o), ReadIconDirectory(View(o)), 1);
  EXPECT_EQ(File(png.begin(), png.end()), test::BuildPng(64, 64));
}

// Each peer's icons through the checker; what each breaks is what it writes.
TEST_F(ConvertSet, TheCheckerFlagsWhatEachPeersIconsBreak) {
  // src.png must be written first: ImageMagick and icotool make their icons from it below. Its ten
  // transparent pixels on the diagonal give the masks something to hold.
  const char* make =
      "from PIL import Image\n"
      "im = Image.new('RGBA', (48, 48), (200, 10, 10, 255))\n"
      "for x in range(10): im.putpixel((x, x), (0, 0, 0, 0))\n"
      "im.save('src.png')\n"
      "im.save('pillow-png.ico', sizes=[(16, 16), (32, 32)])\n"
      "im.save('pillow-dib.ico', sizes=[(16, 16), (32, 32)], bitmap_format='bmp')\n"
      "im.convert('RGB').quantize(16).save('pillow-palette.ico', sizes=[(16, 16), (32, 32)],"
      " bitmap_format='bmp')\n";
  ASSERT_EQ(RunProcess(kPython, {"-c", make}).status, 0);
  ASSERT_EQ(
      RunProcess("/bin/sh", {"-c", "convert src.png -define icon:auto-resize=16,32,48 magick.ico"})
          .status,
      0);
  ASSERT_EQ(RunProcess("/bin/sh", {"-c", "icotool -c -o icotool.ico src.png"}).status, 0);
  struct Case {
    const char* file;
    int status;
    std::vector<std::string> findings;  // each must be among the checker's lines
  };
  // The length 1384 is 40 of header, 1024 of table, 256 of pixels and 64 of mask, 16 rows of 4
  // bytes. 1448 is 64 more, 4 bytes on each mask row.
  const Case cases[] = {
      {"pillow-png.ico", 0, {}},
      // Pillow's 32-bit DIBs carry no AND mask, which older readers need.
      {"pillow-dib.ico",
       1,
       {"pillow-dib.ico: image 0: error: AND mask missing",
        "pillow-dib.ico: image 1: error: AND mask missing"}},
      // Its 16 x 16 palette image has a mask longer than its rows: dwBytesInRes is off.
      {"pillow-palette.ico",
       1,
       {"pillow-palette.ico: image 0: error: dwBytesInRes 1448 is not the image's length 1384"}},
      {"magick.ico", 0, {}},
      {"icotool.ico", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ProcessResult r = Convert({"--info", c.file});
    EXPECT_EQ(r.status, c.status) << r.out;
    // Asked of each file, so a case with no findings still proves that the checker read its first
    // image.
    EXPECT_NE(r.out.find(std::string(c.file) + ": image 0: "), std::string::npos) << r.out;
    for (const std::string& f : c.findings)
      EXPECT_NE(r.out.find(f + "\n"), std::string::npos) << r.out;
  }
  // Hostile files: each is named with what is wrong, and the run goes on to the next file.
  File cut = ClassicPair();
  // The small image lies last, so the missing bytes are its own and the error must name image 1,
  // not image 0.
  cut.resize(cut.size() - 10);
  test::WriteFileBytes("cut.ico", cut);
  // "MZ" read as a little-endian word is 0x5A4D, the 23117 in the message expected below.
  test::WriteFileBytes("junk.ico", {'M', 'Z', 0, 0, 0, 0, 0, 0});
  // A sound icon stands after two bad ones and a missing file comes last, so stopping early would
  // lose one of the expected lines.
  const ProcessResult hostile =
      Convert({"--info", "cut.ico", "junk.ico", "magick.ico", "none.ico"});
  EXPECT_EQ(hostile.status, 1);
  EXPECT_NE(hostile.out.find("cut.ico: image 1: error: image leaves the file"), std::string::npos)
      << hostile.out;
  EXPECT_NE(hostile.out.find("junk.ico: Icon image is not valid: idReserved 23117, not 0.\n"),
            std::string::npos)
      << hostile.out;
  EXPECT_NE(hostile.out.find("magick.ico: image 2: 48x48"), std::string::npos) << hostile.out;
  EXPECT_NE(hostile.out.find("none.ico: Cannot open file none.ico.\n"), std::string::npos)
      << hostile.out;
  EXPECT_EQ(Convert({"--info"}).status, 2);
}

}  // namespace
}  // namespace gw

namespace gw {
namespace {

// What each independent reader shows of an icon: ImageMagick's RGBA of every image and
// Pillow's of every size, or "" when it refuses the file.
std::string MagickPixels(const std::string& file) {
  // With no [index] ImageMagick writes all the images one after the other, so one string stands
  // for the whole file.
  const ProcessResult r =
      RunProcess("/bin/sh", {"-c", std::string("convert '") + file + "' -depth 8 rgba:-"});
  return r.status == 0 ? r.out : "";
}
// The sizes are sorted to give a fixed order, so that two files' outputs can be compared. Only an
// ICO lets a size be chosen; a cursor opens as another format and falls back to its single
// im.size.
std::string PillowPixels(const std::string& file) {
  const ProcessResult r =
      RunProcess(kPython, {"-c",
                           "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                           "for size in sorted(im.info.get('sizes', [im.size])):\n"
                           "    if im.format == 'ICO': im.size = size\n"
                           "    im.load()\n"
                           "    print(im.convert('RGBA').tobytes().hex())\n",
                           file});
  return r.status == 0 ? r.out : "";
}

// Crafted files, each with what --info must find in it and with whether the independent
// readers show it: a note is in a file they all read; an error, in a file one of them does
// not show as its sound twin would be shown. How a reader treats a damaged file is its own
// choice and changes between releases: it may refuse it, or show what it could read of it,
// and either is taken.
TEST_F(ConvertSet, TheCheckerFailsOnlyOnErrorsAndStrictOnNotesToo) {
  File cursor = ClassicPair(2);
  // The directory starts at offset 6, after the file header; bColorCount is byte 2 of an entry and
  // bReserved byte 3.
  cursor[6 + 2] = 7;  // a cursor's bColorCount
  File reserved = ClassicPair();
  reserved[6 + 3] = 1;  // bReserved
  struct Case {
    const char* file;
    File bytes;
    std::string finding;
    bool error;
    File sound = {};  // for an error: the file as it would be undamaged
  } cases[] = {
      {"colors.cur", cursor, "colors.cur: image 0: note: bColorCount 7, not 16", false},
      {"reserved.ico", reserved, "reserved.ico: image 0: note: bReserved 1, not 0", false},
      {"grey-png.ico", test::BuildIconFile(1, {{test::BuildPng(32, 32, 0), 32, 32, 0, 1, 8}}),
       "grey-png.ico: image 0: note: PNG image: its colour type is greyscale, not RGBA", false},
      {"cut-png.ico",
       test::BuildIconFile(1, {{test::BuildPng(32, 32, 6, 8, 100), 32, 32, 0, 1, 32}}),
       "cut-png.ico: image 0: error: PNG image: its zlib stream is cut short: 4032 of 4128 bytes "
       "of rows inflate",
       true, test::BuildIconFile(1, {{test::BuildPng(32, 32, 6, 8), 32, 32, 0, 1, 32}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test::WriteFileBytes(c.file, c.bytes);
    const ProcessResult r = Convert({"--info", c.file});
    // A note alone leaves the status at 0, but --strict below must turn either kind of finding
    // into 1.
    EXPECT_EQ(r.status, c.error ? 1 : 0) << r.out;
    EXPECT_NE(r.out.find(c.finding + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(Convert({"--info", "--strict", c.file}).status, 1);
    const std::string magick = MagickPixels(c.file), pillow = PillowPixels(c.file);
    if (!c.error) {
      EXPECT_NE(magick, "") << "ImageMagick refuses it";
      EXPECT_NE(pillow, "") << "Pillow refuses it";
      continue;
    }
    test::WriteFileBytes("sound.ico", c.sound);
    const std::string soundMagick = MagickPixels("sound.ico");
    const std::string soundPillow = PillowPixels("sound.ico");
    ASSERT_NE(soundMagick, "");
    ASSERT_NE(soundPillow, "");
    // One differing reader is enough. A refusal counts as a difference, since it gives "" and the
    // sound file's pixels were just shown not to be empty.
    EXPECT_FALSE(magick == soundMagick && pillow == soundPillow)
        << "both readers show the damaged file as the sound one";
  }
  // The same checks refuse a damaged PNG to be kept in an icon, and take one with a note.
  test::WriteFileBytes("p.bmp", test::BuildBmp(test::Bmp16()));
  // An RGBA row of 32 pixels is 1 filter byte and 128 of colour, so 32 rows make the 4128 bytes
  // named in the message.
  test::WriteFileBytes("cut.png", test::BuildPng(32, 32, 6, 8, 100));
  test::WriteFileBytes("grey.png", test::BuildPng(32, 32, 0));
  const ProcessResult cut = Convert({"p.bmp", "o.ico", "--add", "cut.png"});
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err, std::string("glyphwright-convert: Icon image is not valid: its zlib stream is "
                                 "cut short: 4032 of 4128 bytes of rows inflate.") +
                         test::kLineEnd);
  // The refused run must leave no o.ico; the next run uses the same name and is expected to
  // succeed.
  EXPECT_NE(access("o.ico", F_OK), 0);
  EXPECT_EQ(Convert({"p.bmp", "o.ico", "--add", "grey.png"}).status, 0);
}

}  // namespace
}  // namespace gw
