// Icons into programs and out again, checked by the tools that build programs for real:
// the converter writes a .res, windres and the mingw-w64 linker put it into a DLL and an EXE,
// and then the converter's --info, its extraction (byte for byte) and Windows' own
// LoadImage, LoadIcon and LoadCursor under Wine read the program. Animated cursors are
// drawn by Wine step by step against each frame's own cursor.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/converter_process.h"
#include "format/icon_file.h"
#include "format/png_check.h"
#include "platform/byte_order.h"
#include "support/bmp_builder.h"
#include "support/icon_set_builder.h"
#include "support/pe_builder.h"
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
const std::string kProbeSource = GLYPHWRIGHT_ICON_PROBE_SOURCE;
const std::string kWinePrefix = GLYPHWRIGHT_WINE_PREFIX;
using test::kPython;
const char* const kArchs[] = {"x86_64", "i686"};

bool HasMingw() {
  for (const char* arch : kArchs)
    if (!Installed(std::string(arch) + "-w64-mingw32-gcc") ||
        !Installed(std::string(arch) + "-w64-mingw32-windres"))
      return false;
  return true;
}

ProcessResult Sh(const std::string& script) {
  return RunProcess("/bin/sh", {"-c", script});
}
// Runs a Windows program under Wine in the tests' own prefix, quietly.
// Its output has Windows' line ends, which the checks do not care about.
ProcessResult Wine(const std::string& args) {
  // One Wine at a time in the prefix: CTest runs these tests side by side, and the first
  // makes the prefix. Only flock itself holds the lock (-o): Wine's server and its
  // background programs, which outlive the program by seconds, would otherwise hold it on
  // and make every run wait for the last one's session to end, then start a new one.
  ProcessResult r = Sh("WINEPREFIX='" + kWinePrefix +
                       "' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' flock -o '" +
                       kWinePrefix + ".lock' wine " + args);
  std::erase(r.out, '\r');
  return r;
}

test::BmpSpec Spec(int size, int bits, int seed) {
  test::BmpSpec s;
  s.width = s.height = size;
  s.bitCount = bits;
  s.pixel = [seed](int x, int y) { return (x * 3 + y * 5 + seed) % 7; };
  return s;
}

// The AND mask of an icon file's DIB image, rows top first, each padded to 4 bytes: what
// GetIconInfo gives back for it.
std::string AndMaskHex(const File& icon, std::size_t index) {
  const IconDirectory dir = ReadIconDirectory(icon);
  const Bytes image = ImageBytes(icon, dir, index);
  const ImageHeader h = ReadImageHeader(image);
  const std::size_t colors = h.bitCount <= 8 ? (std::size_t{1} << h.bitCount) : 0;
  const std::size_t xorStride = ((h.width * h.bitCount + 31) / 32) * 4;
  const std::size_t andStride = ((h.width + 31) / 32) * 4;
  const std::size_t andAt = 40 + colors * 4 + xorStride * h.height;
  std::string hex;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int row = h.height - 1; row >= 0; --row)
    for (std::size_t k = 0; k < andStride; ++k) {
      const std::uint8_t b = image[andAt + row * andStride + k];
      hex += kHex[b >> 4];
      hex += kHex[b & 15];
    }
  return hex;
}

// An icon file with each entry's bColorCount, wPlanes and wBitCount as its image has them:
// what a .res keeps of it.
File WithDepthsOfImages(File icon) {
  const IconDirectory dir = ReadIconDirectory(icon);
  for (std::size_t i = 0; i < dir.entries.size(); ++i) {
    const ImageHeader h = ReadImageHeader(ImageBytes(icon, dir, i));
    std::uint8_t* e = &icon[ico::kIconDirSize + i * ico::kEntrySize];
    e[ico::kBColorCount] =
        !h.isPng && h.bitCount < 8 ? static_cast<std::uint8_t>(1 << h.bitCount) : 0;
    PutU16(e + ico::kWPlanes, 1);
    PutU16(e + ico::kWBitCount, static_cast<std::uint16_t>(h.bitCount));
  }
  return icon;
}

class ProgramResources : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HasMingw())
      GTEST_SKIP() << "mingw-w64 (gcc and windres for i686 and x86_64) builds the programs";
  }
  // Links res into a DLL and an EXE for each target; returns their paths.
  std::vector<std::string> Link(const std::string& res, const std::string& stem) {
    Sh("printf 'int __stdcall DllMainCRTStartup(void *a, unsigned b, void *c) { return 1; }\\n' > "
       "dll.c");
    Sh("printf 'int main(void) { return 0; }\\n' > exe.c");
    std::vector<std::string> built;
    for (const char* arch : kArchs) {
      const std::string a(arch), obj = stem + "-" + a + ".o";
      const ProcessResult windres =
          Sh(a + "-w64-mingw32-windres -J res -O coff -i " + res + " -o " + obj + " 2>&1");
      EXPECT_EQ(windres.status, 0) << windres.out;
      const std::string dll = stem + "-" + a + ".dll", exe = stem + "-" + a + ".exe";
      const ProcessResult linkDll =
          Sh(a + "-w64-mingw32-gcc -shared -nostdlib -e " +
             (a == "i686" ? "_DllMainCRTStartup@12" : "DllMainCRTStartup") + " -o " + dll +
             " dll.c " + obj + " 2>&1");
      EXPECT_EQ(linkDll.status, 0) << linkDll.out;
      const ProcessResult linkExe =
          Sh(a + "-w64-mingw32-gcc -o " + exe + " exe.c " + obj + " 2>&1");
      EXPECT_EQ(linkExe.status, 0) << linkExe.out;
      built.push_back(dll);
      built.push_back(exe);
    }
    return built;
  }
  test::TempDir dir_;
};

// The icons and cursors go in as each maker wrote them: ours, icotool's and Pillow's.
struct Source {
  std::string name;
  bool cursor;
};

std::vector<Source> MakeSources() {
  std::vector<Source> sources;
  test::WriteFileBytes("a48.bmp", test::BuildBmp(Spec(48, 8, 1)));
  test::WriteFileBytes("a32.bmp", test::BuildBmp(Spec(32, 4, 2)));
  test::WriteFileBytes("a16.bmp", test::BuildBmp(Spec(16, 1, 3)));
  EXPECT_EQ(Convert({"a48.bmp", "ours.ico", "--pick", "0,0", "--add", "a32.bmp", "--toggle", "3,3",
                     "--add", "a16.bmp", "--pick", "1,0"})
                .status,
            0);
  sources.push_back({"ours.ico", false});
  EXPECT_EQ(Convert({"a32.bmp", "ours.cur", "--hotspot", "5,9", "--pick", "0,0"}).status, 0);
  sources.push_back({"ours.cur", true});
  if (Installed("icotool") && Installed("convert")) {
    Sh("convert -size 32x32 xc:red -fill blue -draw 'circle 16,16 16,4' -alpha set -channel A "
       "-fx 'i<4?0:1' p32.png && convert -size 16x16 xc:green p16.png");
    EXPECT_EQ(Sh("icotool -c -o tool.ico p32.png p16.png").status, 0);
    EXPECT_EQ(Sh("icotool -c --cursor --hotspot-x=3 --hotspot-y=4 -o tool.cur p32.png").status, 0);
    sources.push_back({"tool.ico", false});
    sources.push_back({"tool.cur", true});
  }
  if (access(kPython, X_OK) == 0 && RunProcess(kPython, {"-c", "import PIL"}).status == 0) {
    EXPECT_EQ(RunProcess(kPython, {"-c",
                                   "from PIL import Image\n"
                                   "im = Image.new('RGBA', (32, 32), (200, 10, 10, 255))\n"
                                   "im.putpixel((0, 0), (0, 0, 0, 0))\n"
                                   "im.save('pillow.ico', sizes=[(32, 32), (16, 16)])\n"})
                  .status,
              0);
    sources.push_back({"pillow.ico", false});
  }
  return sources;
}

TEST_F(ProgramResources, AnIconGoesIntoAProgramAndComesOutByteForByte) {
  for (const Source& s : MakeSources()) {
    SCOPED_TRACE(s.name);
    const File original = test::ReadFileBytes(s.name);
    const std::string stem = s.name.substr(0, s.name.find('.')) + (s.cursor ? "-cur" : "-ico");
    const std::string res = stem + ".res";
    ProcessResult r = Convert({s.name, res, "--group", s.cursor ? "POINTER" : "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // windres, from an .rc naming the same icon, writes the very same .res, but for a
    // wPlanes of 0 (as Pillow writes it), which it sets to 1 and ours takes from the image
    // with the image's wBitCount.
    bool planesGiven = true;
    for (const IconEntry& e : ReadIconDirectory(original).entries)
      planesGiven = planesGiven && e.planes != 0;
    EXPECT_EQ(planesGiven, s.name != "pillow.ico");
    if (!s.cursor && planesGiven) {
      Sh("printf '1 ICON \"" + s.name + "\"\\n' > " + stem + ".rc");
      r = Sh("x86_64-w64-mingw32-windres -O res -i " + stem + ".rc -o " + stem +
             "-windres.res 2>&1");
      ASSERT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(test::ReadFileBytes(stem + "-windres.res"), test::ReadFileBytes(res));
    }
    // Straight from the .res, then from each program it was linked into.
    std::vector<std::string> files = {res};
    for (const std::string& p : Link(res, stem)) files.push_back(p);
    for (const std::string& f : files) {
      SCOPED_TRACE(f);
      const std::size_t count = ReadIconDirectory(original).entries.size();
      r = Convert({"--info", f});
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      const std::string group =
          std::string(s.cursor ? "cursor group \"POINTER\"" : "icon group 1") +
          ", language 0x0409: " + std::to_string(count) + (count == 1 ? " image" : " images");
      EXPECT_NE(r.out.find(f + ": " + group + "\n"), std::string::npos) << r.out;
      const std::string back = "back-" + f + (s.cursor ? ".cur" : ".ico");
      r = Convert({f, back});
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(test::ReadFileBytes(back), s.cursor ? original : WithDepthsOfImages(original));
    }
  }
}

TEST_F(ProgramResources, WindowsFindsTheIconAtEachSizeWithItsMaskAndTheCursorsHotspot) {
  if (!Installed("wine")) GTEST_SKIP() << "Wine runs Windows' own loader";
  ASSERT_EQ(
      Sh("x86_64-w64-mingw32-gcc -O1 -o probe.exe '" + kProbeSource + "' -lgdi32 2>&1").status, 0);
  for (const Source& s : MakeSources()) {
    SCOPED_TRACE(s.name);
    const File original = test::ReadFileBytes(s.name);
    const IconDirectory dir = ReadIconDirectory(original);
    const std::string stem =
        "w-" + s.name.substr(0, s.name.find('.')) + (s.cursor ? "-cur" : "-ico");
    ASSERT_EQ(Convert({s.name, stem + ".res", "--group", "HAND"}).status, 0);
    for (const std::string& program : Link(stem + ".res", stem)) {
      SCOPED_TRACE(program);
      std::string sizes;
      for (const IconEntry& e : dir.entries)
        sizes += " " + std::to_string(e.width) + "x" + std::to_string(e.height);
      const ProcessResult r =
          Wine("probe.exe module " + program + (s.cursor ? " cursor" : " icon") + " HAND" + sizes);
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      for (std::size_t i = 0; i < dir.entries.size(); ++i) {
        const IconEntry& e = dir.entries[i];
        const std::string size = std::to_string(e.width) + "x" + std::to_string(e.height);
        const std::string hotspot =
            s.cursor ? std::to_string(e.planes) + "," + std::to_string(e.bitCount)
                     : std::to_string(e.width / 2) + "," + std::to_string(e.height / 2);
        // A PNG image has no AND mask of its own: Windows makes one from its alpha.
        const bool png = IsPng(ImageBytes(original, dir, i));
        EXPECT_NE(r.out.find(size + ": mask " + size + " hotspot " + hotspot + " bits " +
                             (png ? "" : AndMaskHex(original, i) + "\n")),
                  std::string::npos)
            << r.out;
      }
      EXPECT_NE(r.out.find(s.cursor ? "LoadCursor ok\n" : "LoadIcon ok\n"), std::string::npos)
          << r.out;
    }
  }
}

// Windows picks among a group's images of one size by the depth its entries give: a set of
// 32 x 32 at 4 and at 8 bits must show the 8-bit image, whichever comes first, whether the
// program was built from the icon by windres or from our .res.
TEST_F(ProgramResources, WindowsPicksTheDeeperImageOfASizeThroughEveryRoute) {
  if (!Installed("wine")) GTEST_SKIP() << "Wine runs Windows' own loader";
  ASSERT_EQ(
      Sh("x86_64-w64-mingw32-gcc -O1 -o probe.exe '" + kProbeSource + "' -lgdi32 2>&1").status, 0);
  test::WriteFileBytes("s4.bmp", test::BuildBmp(Spec(32, 4, 1)));
  test::WriteFileBytes("s8.bmp", test::BuildBmp(Spec(32, 8, 2)));
  struct Order {
    const char* name;
    std::vector<std::string> args;
    std::size_t deeper;  // the 8-bit image's index
  };
  // Each image with a mask of its own, so that the mask Windows gives back says which it took.
  const Order orders[] = {
      {"4 bits first",
       {"s4.bmp", "set.ico", "--toggle", "0,0", "--add", "s8.bmp", "--toggle", "1,1"},
       1},
      {"8 bits first",
       {"s8.bmp", "set.ico", "--toggle", "1,1", "--add", "s4.bmp", "--toggle", "0,0"},
       0},
  };
  for (const Order& o : orders) {
    SCOPED_TRACE(o.name);
    ASSERT_EQ(Convert(o.args).status, 0);
    const File set = test::ReadFileBytes("set.ico");
    const std::string expected =
        "32x32: mask 32x32 hotspot 16,16 bits " + AndMaskHex(set, o.deeper) + "\n";
    ASSERT_NE(AndMaskHex(set, 0), AndMaskHex(set, 1));
    struct Route {
      const char* name;
      std::string res;
    };
    ASSERT_EQ(Convert({"set.ico", "ours.res", "--group", "PICK"}).status, 0);
    Sh("printf 'PICK ICON \"set.ico\"\\n' > pick.rc");
    const ProcessResult windres =
        Sh("x86_64-w64-mingw32-windres -O res -i pick.rc -o windres.res 2>&1");
    ASSERT_EQ(windres.status, 0) << windres.out;
    for (const Route& route : {Route{"our .res", "ours.res"}, Route{"windres", "windres.res"}}) {
      SCOPED_TRACE(route.name);
      for (const std::string& program :
           Link(route.res, std::string("pick-") + (o.deeper ? "a" : "b") + "-" + route.name[0])) {
        SCOPED_TRACE(program);
        const ProcessResult r = Wine("probe.exe module " + program + " icon PICK 32x32");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("LoadIcon ok\n"), std::string::npos) << r.out;
      }
    }
    // What --info says of each: both clean, as the group names each image's depth.
    EXPECT_EQ(Convert({"--info", "--strict", "set.ico", "ours.res", "windres.res"}).status, 0);
  }
}

// Two .res files written by two runs, each for its own group, named or numbered, link into
// one program: their images are numbered apart, so ld finds no duplicate (it says
// "duplicate leaf" and yet exits 0, leaving a group broken), and Windows loads both groups.
TEST_F(ProgramResources, TwoResFilesOfTwoGroupsLinkIntoOneProgram) {
  if (!Installed("wine")) GTEST_SKIP() << "Wine runs Windows' own loader";
  ASSERT_EQ(
      Sh("x86_64-w64-mingw32-gcc -O1 -o probe.exe '" + kProbeSource + "' -lgdi32 2>&1").status, 0);
  test::WriteFileBytes("flower.bmp", test::BuildBmp(Spec(32, 4, 1)));
  test::WriteFileBytes("arrow.bmp", test::BuildBmp(Spec(32, 8, 2)));
  ASSERT_EQ(Convert({"flower.bmp", "flower.ico", "--toggle", "0,0"}).status, 0);
  ASSERT_EQ(Convert({"arrow.bmp", "arrow.ico", "--toggle", "5,5", "--add", "flower.bmp"}).status,
            0);
  Sh("printf 'int main(void) { return 0; }\\n' > exe.c");
  const std::pair<const char*, const char*> pairs[] = {{"FLOWER", "ARROW"}, {"1", "2"}};
  for (const auto& [flowerGroup, arrowGroup] : pairs) {
    SCOPED_TRACE(std::string(flowerGroup) + " and " + arrowGroup);
    ASSERT_EQ(Convert({"flower.ico", "flower.res", "--group", flowerGroup}).status, 0);
    ASSERT_EQ(Convert({"arrow.ico", "arrow.res", "--group", arrowGroup}).status, 0);
    for (const char* arch : kArchs) {
      SCOPED_TRACE(arch);
      const std::string a(arch), exe = "both-" + a + ".exe";
      for (const char* res : {"flower", "arrow"}) {
        const ProcessResult windres = Sh(a + "-w64-mingw32-windres -J res -O coff -i " + res +
                                         ".res -o " + res + "-" + a + ".o 2>&1");
        ASSERT_EQ(windres.status, 0) << windres.out;
      }
      const ProcessResult link =
          Sh(a + "-w64-mingw32-gcc -o " + exe + " exe.c flower-" + a + ".o arrow-" + a + ".o 2>&1");
      ASSERT_EQ(link.status, 0) << link.out;
      EXPECT_EQ(link.out.find("duplicate"), std::string::npos) << link.out;
      ProcessResult r = Convert({"--info", exe});
      EXPECT_EQ(r.status, 0) << r.out;
      for (const auto& [group, icon] :
           {std::pair{flowerGroup, "flower.ico"}, {arrowGroup, "arrow.ico"}}) {
        SCOPED_TRACE(group);
        const File original = test::ReadFileBytes(icon);
        r = Convert({exe, "back.ico", "--group", group});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(test::ReadFileBytes("back.ico"), WithDepthsOfImages(original));
        r = Wine("probe.exe module " + exe + " icon " + group + " 32x32");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // Of the arrow's two 32 x 32 images, Windows shows the deeper, its first.
        EXPECT_NE(
            r.out.find("32x32: mask 32x32 hotspot 16,16 bits " + AndMaskHex(original, 0) + "\n"),
            std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("LoadIcon ok\n"), std::string::npos) << r.out;
      }
    }
  }
}

TEST_F(ProgramResources, WineAnimatesAWrittenCursorFrameByFrame) {
  if (!Installed("wine")) GTEST_SKIP() << "Wine runs Windows' own animation";
  ASSERT_EQ(
      Sh("x86_64-w64-mingw32-gcc -O1 -o probe.exe '" + kProbeSource + "' -lgdi32 2>&1").status, 0);
  std::vector<std::string> frames;
  for (int i = 0; i < 3; ++i) {
    const std::string bmp = "f" + std::to_string(i) + ".bmp";
    test::WriteFileBytes(bmp, test::BuildBmp(Spec(32, 4, 10 + i * 2)));
    const std::string cur = "f" + std::to_string(i) + ".cur";
    ASSERT_EQ(Convert({bmp, cur, "--hotspot", std::to_string(i) + ",4", "--pick",
                       std::to_string(i) + ",0"})
                  .status,
              0);
    frames.push_back(cur);
  }
  ProcessResult r =
      Convert({frames[0], "spin.ani", "--add", frames[1], "--add", frames[2], "--rate", "6"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = Wine("probe.exe ani spin.ani " + frames[0] + " " + frames[1] + " " + frames[2]);
  EXPECT_EQ(r.out, "step 0: same\nstep 1: same\nstep 2: same\n");
  // The frames differ from each other, so each step shows its own.
  r = Wine("probe.exe ani spin.ani " + frames[1] + " " + frames[2] + " " + frames[0]);
  EXPECT_EQ(r.out.find("same"), std::string::npos) << r.out;

  // A frame edited in place is what Wine then draws at its step.
  ASSERT_EQ(Convert({"spin.ani", "spin.ani", "--frame", "1", "--toggle", "9,9"}).status, 0);
  ASSERT_EQ(Convert({frames[1], "f1-edited.cur", "--toggle", "9,9"}).status, 0);
  r = Wine("probe.exe ani spin.ani " + frames[0] + " f1-edited.cur " + frames[2]);
  EXPECT_EQ(r.out, "step 0: same\nstep 1: same\nstep 2: same\n");
  r = Convert({"spin.ani", "taken.cur", "--frame", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::ReadFileBytes("taken.cur"), test::ReadFileBytes("f1-edited.cur"));
}

// Without the toolchain: the converter reports a broken group, refuses to take it out and
// refuses a hostile program, each with its reason.
TEST(ProgramResourcesConverter, ABrokenGroupIsListedWithItsReasonAndRefused) {
  test::TempDir dir;
  test::WriteFileBytes("a32.bmp", test::BuildBmp(Spec(32, 4, 2)));
  ASSERT_EQ(Convert({"a32.bmp", "a.ico"}).status, 0);
  std::vector<test::PeResource> resources =
      test::IconResources(test::ReadFileBytes("a.ico"), ResourceName::Parse("APP"), 1);
  PutU16(&resources.back().data[6 + 12], 9);  // nID 9, which names nothing
  test::WriteFileBytes("broken.dll", test::BuildPe(resources, true));
  ProcessResult r = Convert({"--info", "broken.dll"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "broken.dll: icon group \"APP\", language 0x0409: 1 image\n"
            "broken.dll: icon group \"APP\", language 0x0409: error: image 0 (ID 9): no RT_ICON "
            "resource of that ID\n");
  r = Convert({"broken.dll", "out.ico"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err,
      "glyphwright-convert: Group \"APP\": image 0 (ID 9): no RT_ICON resource of that ID.\n");

  test::PeLayout at;
  File looping = test::BuildPe(
      test::IconResources(test::ReadFileBytes("a.ico"), ResourceName::Id(1)), false, &at);
  PutU32(&looping[at.tree + 16 + 4], 0x80000000u);  // the root's first entry points at the root
  test::WriteFileBytes("loop.exe", looping);
  r = Convert({"loop.exe", "out.ico"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err,
      "glyphwright-convert: Program is not valid: resource directory at 0 is reached twice.\n");
  EXPECT_EQ(dir.Listing(), "a.ico a32.bmp broken.dll loop.exe");  // no out.ico left behind
}

// Nothing is ever written over a program, by its name or by its bytes, and the refusal
// comes before any file is made; a resource file is written as ever.
TEST(ProgramResourcesConverter, NothingIsWrittenOverAProgram) {
  test::TempDir dir;
  test::WriteFileBytes("badge.bmp", test::BuildBmp(Spec(32, 4, 2)));
  ASSERT_EQ(Convert({"badge.bmp", "a.ico"}).status, 0);
  const File program =
      test::BuildPe(test::IconResources(test::ReadFileBytes("a.ico"), ResourceName::Id(1)));
  struct Case {
    const char* what;
    const char* source;
    const char* target;
    std::optional<File> existing;  // the target's bytes before the run
    bool refused;
  } cases[] = {
      {"a program into itself", "tool.exe", "tool.exe", program, true},
      {"a picture over a library", "badge.bmp", "lib.dll", program, true},
      {"a new name of a program", "badge.bmp", "new.exe", std::nullopt, true},
      {"a name in capitals", "badge.bmp", "DRIVER.SYS", std::nullopt, true},
      {"a control panel", "badge.bmp", "panel.Cpl", std::nullopt, true},
      {"a control", "badge.bmp", "control.ocx", std::nullopt, true},
      {"a screen saver", "badge.bmp", "saver.scr", std::nullopt, true},
      {"a program named as an icon", "tool.exe", "disguised.ico", program, true},
      {"a program named as a cursor", "badge.bmp", "disguised.cur", program, true},
      {"a program named as an animated cursor", "badge.bmp", "disguised.ani", program, true},
      {"a program named as a resource file", "badge.bmp", "disguised.res", program, true},
      {"two bytes that begin as a program", "badge.bmp", "tiny.ico", File{'M', 'Z'}, true},
      {"a resource file", "tool.exe", "app.res", std::nullopt, false},
      {"an icon that begins otherwise", "badge.bmp", "old.ico", File{'Z', 'M', 1, 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFileBytes("tool.exe", program);
    if (c.existing) test::WriteFileBytes(c.target, *c.existing);
    const std::string before = dir.Listing();
    const ProcessResult r = Convert({c.source, c.target});
    if (!c.refused) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(test::ReadFileBytes(c.target), c.existing.value_or(File{}));
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err,
                std::string("glyphwright-convert: An icon is never written over a program (") +
                    c.target + ").\n");
      EXPECT_EQ(dir.Listing(), before);
      if (c.existing) {
        EXPECT_EQ(test::ReadFileBytes(c.target), *c.existing);
      }
    }
    EXPECT_EQ(test::ReadFileBytes("tool.exe"), program);
    std::remove(c.target);
  }
}

// The names in a folder, sorted, one space apart.
std::string ListingOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

// --out DIR with a program writes every icon and cursor group, each named after the
// program and the group, the language too where the program holds a group in more than
// one, and each the file a conversion of that group alone writes; --language takes that
// language's groups alone.
TEST(ProgramResourcesConverter, OutWritesEveryGroupAndLanguagePicksOne) {
  test::TempDir dir;
  test::WriteFileBytes("a32.bmp", test::BuildBmp(Spec(32, 4, 1)));
  test::WriteFileBytes("b48.bmp", test::BuildBmp(Spec(48, 8, 2)));
  ASSERT_EQ(Convert({"a32.bmp", "a.ico"}).status, 0);
  ASSERT_EQ(Convert({"b48.bmp", "b.ico"}).status, 0);
  ASSERT_EQ(Convert({"a32.bmp", "c.cur", "--hotspot", "2,3"}).status, 0);
  std::vector<test::PeResource> all =
      test::IconResources(test::ReadFileBytes("a.ico"), ResourceName::Id(1), 1);
  std::vector<test::PeResource> german =
      test::IconResources(test::ReadFileBytes("b.ico"), ResourceName::Id(1), 20);
  for (test::PeResource& r : german) r.language = 0x0407;
  std::vector<test::PeResource> named =
      test::IconResources(test::ReadFileBytes("b.ico"), ResourceName::Parse("a/b"), 30);
  std::vector<test::PeResource> cursor =
      test::IconResources(test::ReadFileBytes("c.cur"), ResourceName::Parse("HAND"), 40);
  for (const auto* more : {&german, &named, &cursor})
    all.insert(all.end(), more->begin(), more->end());
  test::WriteFileBytes("tool.dll", test::BuildPe(all));

  std::filesystem::create_directory("out");
  ProcessResult r = Convert({"--out", "out", "tool.dll"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ListingOf("out"), "tool-1-0407.ico tool-1-0409.ico tool-A_B.ico tool-HAND.cur");
  EXPECT_EQ(test::ReadFileBytes("out/tool-1-0409.ico"), test::ReadFileBytes("a.ico"));
  EXPECT_EQ(test::ReadFileBytes("out/tool-1-0407.ico"), test::ReadFileBytes("b.ico"));
  EXPECT_EQ(test::ReadFileBytes("out/tool-A_B.ico"), test::ReadFileBytes("b.ico"));
  EXPECT_EQ(test::ReadFileBytes("out/tool-HAND.cur"), test::ReadFileBytes("c.cur"));

  // --language, as --info prints it or in decimal; a .res written in it says so.
  struct Pick {
    std::vector<std::string> args;
    int status;
    std::string err;
    const char* same;  // the source of what is written
  };
  const Pick picks[] = {
      {{"tool.dll", "x.ico", "--language", "0x0407"}, 0, "", "b.ico"},
      {{"tool.dll", "x.ico", "--language", "1031"}, 0, "", "b.ico"},
      {{"tool.dll", "x.ico", "--language", "0x0409", "--group", "1"}, 0, "", "a.ico"},
      {{"tool.dll", "x.ico", "--language", "0x0407", "--group", "HAND"},
       1,
       "glyphwright-convert: The file has no icon or cursor group \"HAND\" in language 0x0407.\n",
       nullptr},
      {{"tool.dll", "x.ico", "--language", "0x10000"},
       2,
       "glyphwright-convert: --language needs a language ID such as 0x0409 or 1033, not "
       "'0x10000'\nTry 'glyphwright-convert --help' for more information.\n",
       nullptr},
      {{"a32.bmp", "x.ico", "--language", "1031"},
       2,
       "glyphwright-convert: --language applies to a program or .res SOURCE or a .res TARGET\n"
       "Try 'glyphwright-convert --help' for more information.\n",
       nullptr},
  };
  for (const Pick& p : picks) {
    SCOPED_TRACE(p.args.back());
    r = Convert(p.args);
    EXPECT_EQ(r.status, p.status);
    EXPECT_EQ(r.err, p.err);
    if (p.same) {
      EXPECT_EQ(test::ReadFileBytes("x.ico"), test::ReadFileBytes(p.same));
    }
  }
  ASSERT_EQ(Convert({"a.ico", "de.res", "--language", "0x0407"}).status, 0);
  r = Convert({"--info", "de.res"});
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "de.res: icon group 1, language 0x0407: 1 image");
  std::filesystem::create_directory("de");
  ASSERT_EQ(Convert({"--out", "de", "--language", "0x0407", "tool.dll"}).status, 0);
  EXPECT_EQ(ListingOf("de"), "tool-1.ico");
}

// A group of an image no icon can hold (a PNG over 256 pixels a side, as in Wine's own
// programs) is refused, and with --keep-broken comes out exactly as it was compiled in.
TEST(ProgramResourcesConverter, KeepBrokenTakesOutWhatWasCompiledIn) {
  test::TempDir dir;
  const File big = test::BuildPng(194, 313);
  const File icon = test::BuildIconFile(1, {{big, 194, 57, 0, 1, 32}});
  test::WriteFileBytes("tall.dll",
                       test::BuildPe(test::IconResources(icon, ResourceName::Id(102), 1)));
  const std::string rule = "PNG header not valid: the PNG is 194x313, over 256 pixels a side";
  ProcessResult r = Convert({"--info", "tall.dll"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("tall.dll: icon group 102, language 0x0409: image 0: error: " + rule + "\n"),
            std::string::npos)
      << r.out;
  r = Convert({"tall.dll", "tall.ico"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "glyphwright-convert: tall.dll: image 0 cannot be read: Icon image is not supported: " +
                rule + ".\n");
  r = Convert({"tall.dll", "tall.ico", "--keep-broken"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "glyphwright-convert: kept broken: tall.dll: image 0: " + rule + "\n");
  EXPECT_EQ(test::ReadFileBytes("tall.ico"), icon);
  // Into a .res and out again, the same bytes.
  ASSERT_EQ(Convert({"tall.dll", "tall.res", "--keep-broken", "--group", "102"}).status, 0);
  ASSERT_EQ(Convert({"tall.res", "again.ico", "--keep-broken"}).status, 0);
  EXPECT_EQ(test::ReadFileBytes("again.ico"), icon);
  // An edit needs an image that reads: still refused.
  EXPECT_EQ(Convert({"tall.dll", "x.ico", "--keep-broken", "--toggle", "0,0"}).status, 1);

  const char* const winecfg = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/winecfg.exe";
  if (access(winecfg, R_OK) != 0) GTEST_SKIP() << "Wine's winecfg.exe is not installed";
  r = Convert({winecfg, "winecfg.ico", "--group", "102", "--keep-broken"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadIconDirectory(test::ReadFileBytes("winecfg.ico")).entries.size(), 3u);
  EXPECT_NE(r.err.find(": image 2: " + rule + "\n"), std::string::npos) << r.err;
}

TEST(AnimatedCursorConverter, WritesTakesAndEditsFramesAndSaysWhatItPutRight) {
  test::TempDir dir;
  for (int i = 0; i < 3; ++i)
    test::WriteFileBytes("f" + std::to_string(i) + ".bmp", test::BuildBmp(Spec(32, 4, i)));
  test::WriteFileBytes("big.bmp", test::BuildBmp(Spec(48, 8, 0)));
  ProcessResult r = Convert({"f0.bmp", "spin.ani", "--hotspot", "3,4", "--add", "f1.bmp", "--pick",
                             "0,0", "--add", "f2.bmp", "--rate", "6"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = Convert({"--info", "spin.ani"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "spin.ani: animated cursor, 3 frames, 3 steps, 6 jiffies a step\n"
            "spin.ani: frame 0: image 0: 32x32, 4 bits, 16 colours, DIB, 744 bytes, hotspot 3,4\n"
            "spin.ani: frame 1: image 0: 32x32, 4 bits, 16 colours, DIB, 744 bytes, hotspot 0,0\n"
            "spin.ani: frame 2: image 0: 32x32, 4 bits, 16 colours, DIB, 744 bytes, hotspot 0,0\n");
  // Frame 1 taken whole is the cursor its source makes alone.
  ASSERT_EQ(Convert({"f1.bmp", "f1.cur", "--pick", "0,0"}).status, 0);
  ASSERT_EQ(Convert({"spin.ani", "taken.cur", "--frame", "1"}).status, 0);
  EXPECT_EQ(test::ReadFileBytes("taken.cur"), test::ReadFileBytes("f1.cur"));

  // Editing frame 2 changes that frame only: the file up to it is as it was.
  const File before = test::ReadFileBytes("spin.ani");
  ASSERT_EQ(Convert({"spin.ani", "edited.ani", "--frame", "2", "--toggle", "1,1"}).status, 0);
  const File after = test::ReadFileBytes("edited.ani");
  ASSERT_EQ(after.size(), before.size());
  const std::size_t frame2 = before.size() - test::ReadFileBytes("f1.cur").size();
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + frame2, after.begin()));
  EXPECT_NE(before, after);

  // A wrong RIFF size reads, and a rewrite puts it right and says so.
  File wild = before;
  PutU32(&wild[4], 12345);
  test::WriteFileBytes("wild.ani", wild);
  r = Convert({"--info", "wild.ani"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("wild.ani: error: RIFF size 12345, but " +
                       std::to_string(before.size() - 8) + " bytes follow it\n"),
            std::string::npos)
      << r.out;
  r = Convert({"wild.ani", "fixed.ani"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "glyphwright-convert: put right: RIFF size 12345, but " +
                       std::to_string(before.size() - 8) + " bytes follow it\n");
  EXPECT_EQ(test::ReadFileBytes("fixed.ani"), before);

  struct Refusal {
    std::vector<std::string> args;
    int status;
    const char* err;  // its first line
  };
  const Refusal refusals[] = {
      {{"f0.bmp", "x.ani", "--add", "big.bmp"},
       1,
       "glyphwright-convert: Animated cursor is not valid: frame 1 is 48x48, frame 0 is 32x32."},
      {{"spin.ani", "x.cur", "--frame", "3"},
       1,
       "glyphwright-convert: The animated cursor has no frame 3 (it has 3)."},
      {{"f0.bmp", "x.ico", "--frame", "1"},
       2,
       "glyphwright-convert: --frame applies to an .ani SOURCE, not 'f0.bmp'"},
      {{"spin.ani", "x.ani", "--rate", "5"},
       2,
       "glyphwright-convert: --rate applies to an .ani TARGET written from its frames"},
      {{"f0.bmp", "x.ico", "--group", "1"},
       2,
       "glyphwright-convert: --group applies to a program or .res SOURCE or a .res TARGET"},
  };
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    r = Convert(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err);
  }
  EXPECT_EQ(dir.Listing(),
            "big.bmp edited.ani f0.bmp f1.bmp f1.cur f2.bmp fixed.ani spin.ani taken.cur wild.ani");
}

// Hand-made animated cursors as readers take them: what the converter writes of each passes
// its own --info, with every repair said, and a clean one comes back byte for byte.
TEST(AnimatedCursorConverter, WhatItWritesPassesItsOwnCheck) {
  test::TempDir dir;
  test::WriteFileBytes("f0.bmp", test::BuildBmp(Spec(32, 4, 0)));
  test::WriteFileBytes("f1.bmp", test::BuildBmp(Spec(32, 4, 1)));
  ASSERT_EQ(Convert({"f0.bmp", "spin.ani", "--add", "f1.bmp"}).status, 0);
  const File spin = test::ReadFileBytes("spin.ani");
  constexpr std::size_t kAnih = 12, kAnihWhole = 8 + 36;  // "anih" right after the RIFF header
  const auto riffSized = [](File f) {
    PutU32(&f[4], static_cast<std::uint32_t>(f.size() - 8));
    return f;
  };
  File info = spin;  // a LIST "INFO" first, as most editors write it
  const File list = {'L', 'I', 'S', 'T', 16, 0, 0, 0, 'I', 'N', 'F', 'O',
                     'I', 'N', 'A', 'M', 4,  0, 0, 0, 'S', 'p', 'i', 'n'};
  info.insert(info.begin() + kAnih, list.begin(), list.end());
  info = riffSized(info);
  File late(spin.begin(), spin.begin() + kAnih);  // "anih" after the frames
  late.insert(late.end(), spin.begin() + kAnih + kAnihWhole, spin.end());
  late.insert(late.end(), spin.begin() + kAnih, spin.begin() + kAnih + kAnihWhole);
  File cbSize0 = spin;
  PutU32(&cbSize0[kAnih + 8], 0);
  File seqNoFlag(spin.begin(), spin.begin() + kAnih + kAnihWhole);
  const File seq = {'s', 'e', 'q', ' ', 8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  seqNoFlag.insert(seqNoFlag.end(), seq.begin(), seq.end());
  seqNoFlag.insert(seqNoFlag.end(), spin.begin() + kAnih + kAnihWhole, spin.end());
  seqNoFlag = riffSized(seqNoFlag);
  File sized = spin;  // a header that gives another size than the frames'
  PutU32(&sized[kAnih + 8 + 12], 16);

  struct Case {
    const char* name;
    File file;
    int infoStatus;
    std::string said;  // by a conversion, with no edit and with one
    int status;
  };
  const Case cases[] = {
      {"INFO first", info, 0, "", 0},
      {"anih after the frames", late, 0,
       "glyphwright-convert: put right: \"anih\" after LIST \"fram\", moved before it\n", 0},
      {"cbSize 0", cbSize0, 1, "glyphwright-convert: put right: \"anih\" cbSize 0, not 36\n", 0},
      {"seq without its flag", seqNoFlag, 1,
       "glyphwright-convert: put right: \"seq \" present, but flag 2 is clear\n", 0},
      {"a header of another size", sized, 1,
       "glyphwright-convert: The animated cursor is broken and cannot be put right: header gives "
       "16x0, the frames are 32x32; --keep-broken writes it as it came.\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFileBytes("in.ani", c.file);
    ProcessResult r = Convert({"--info", "in.ani"});
    EXPECT_EQ(r.status, c.infoStatus) << r.out;
    for (const std::vector<std::string>& edit :
         {std::vector<std::string>{},
          std::vector<std::string>{"--frame", "1", "--toggle", "2,2"}}) {
      SCOPED_TRACE(edit.empty() ? "no edit" : "an edit");
      std::remove("out.ani");
      std::vector<std::string> args = {"in.ani", "out.ani"};
      args.insert(args.end(), edit.begin(), edit.end());
      r = Convert(args);
      EXPECT_EQ(r.status, c.status) << r.err;
      EXPECT_EQ(r.err, c.said);
      if (c.status != 0) {
        EXPECT_NE(access("out.ani", F_OK), 0);
        continue;
      }
      r = Convert({"--info", "--strict", "out.ani"});
      EXPECT_EQ(r.status, 0) << r.out;
      if (edit.empty() && c.said.empty()) {
        EXPECT_EQ(test::ReadFileBytes("out.ani"), c.file);
      }
    }
  }
  // --keep-broken writes it, saying what it keeps.
  test::WriteFileBytes("in.ani", sized);
  const ProcessResult r = Convert({"in.ani", "out.ani", "--keep-broken"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "glyphwright-convert: kept broken: header gives 16x0, the frames are 32x32\n");
}

}  // namespace
}  // namespace gw
