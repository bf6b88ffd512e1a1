// What the converter writes is clean: a kept image's fault with one right form is put right
// and said, one without is refused naming the image and the rule (or with --keep-broken
// written as it came, and said), into an icon as into the containers that frame one.

#include <unistd.h>

#include <filesystem>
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

namespace gw {
namespace {

using File = std::vector<std::uint8_t>;
using test::ProcessResult;
using test::RunProcess;

using test::Convert;
using test::kConvert;

// A clean image of an icon as other writers give its entry.
test::DirImage Clean16(int bits) {
  test::DirImage d = test::DirImageOf(test::BuildIco(16, 16, bits));
  d.colorCount = static_cast<std::uint8_t>(bits < 8 ? 1 << bits : 0);
  d.bitCount = static_cast<std::uint16_t>(bits);
  return d;
}

bool HaveImageMagick() {
  return test::Installed("convert");
}

// ImageMagick's RGBA of an icon's image i, or "" when it cannot decode it.
std::string MagickRgba(const std::string& icon, std::size_t i) {
  const ProcessResult r = RunProcess(
      "/bin/sh", {"-c", "convert '" + icon + "[" + std::to_string(i) + "]' -depth 8 rgba:-"});
  return r.status == 0 ? r.out : "";
}

TEST(CleanOutput, EachRepairIsSaidAndTheFileWrittenPassesInfo) {
  test::TempDir dir;
  const auto diagonal = [](int x, int y) { return x == y; };
  test::DirImage noMask{test::BuildDib32NoMask(16, diagonal), 16, 16, 0, 1, 32};
  test::DirImage count = Clean16(4);
  count.colorCount = 0;
  // Without a wBitCount the entry's bColorCount is the depth Windows goes by.
  count.bitCount = 0;
  test::DirImage fields = Clean16(4);
  fields.planes = 3;
  fields.bitCount = 1;
  test::DirImage tail = Clean16(8);
  tail.bytes.insert(tail.bytes.end(), 5, 0xEE);
  struct Case {
    const char* file;
    File bytes;
    std::string err;
  };
  const Case cases[] = {
      {"nomask.ico", test::BuildIconFile(1, {Clean16(4), noMask}),
       "glyphwright-convert: put right: nomask.ico: image 1: AND mask missing, made from its "
       "alpha\n"},
      {"count.ico", test::BuildIconFile(1, {count}),
       "glyphwright-convert: put right: count.ico: image 0: bColorCount 0, not 16\n"},
      {"fields.ico", test::BuildIconFile(1, {fields}),
       "glyphwright-convert: put right: fields.ico: image 0: wPlanes 3, not 1\n"
       "glyphwright-convert: put right: fields.ico: image 0: wBitCount 1, not 4\n"},
      {"tail.ico", test::BuildIconFile(1, {tail}),
       "glyphwright-convert: put right: tail.ico: image 0: dwBytesInRes 1389 is not the image's "
       "length 1384: the 5 bytes past its end dropped\n"},
  };
  const bool magick = HaveImageMagick();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test::WriteFileBytes(c.file, c.bytes);
    const std::string out = std::string("out-") + c.file;
    const ProcessResult r = Convert({c.file, out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Convert({"--info", out}).status, 0) << Convert({"--info", out}).out;
    EXPECT_NE(Convert({"--info", c.file}).status, 0);
    // Written again, nothing is left to put right.
    const ProcessResult again = Convert({out, "again.ico"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(test::ReadFileBytes("again.ico"), test::ReadFileBytes(out));
  }
  // ImageMagick draws the 32-bit image by its new mask: what its alpha made clear.
  if (!magick) GTEST_SKIP() << "ImageMagick reads the files here";
  const std::string rgba = MagickRgba("out-nomask.ico", 1);
  ASSERT_EQ(rgba.size(), 16u * 16u * 4u);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(static_cast<std::uint8_t>(rgba[static_cast<std::size_t>((y * 16 + x) * 4 + 3)]),
                x == y ? 0 : 255)
          << x << "," << y;
}

// The first error --info finds in an icon file, as it prints it less its label "error: ":
// "<file>: image N: <rule>", as the converter names the image and the rule.
std::string FirstFinding(const std::string& icon) {
  const std::size_t images =
      ReadIconDirectory(Bytes(test::ReadFileBytes(icon).data(), test::ReadFileBytes(icon).size()))
          .entries.size();
  std::string out = Convert({"--info", icon}).out;
  // Each image's description first, then the findings.
  for (std::size_t i = 0; i < images; ++i) out.erase(0, out.find('\n') + 1);
  std::string line = out.substr(0, out.find('\n'));
  const std::size_t label = line.find(": error: ");
  EXPECT_NE(label, std::string::npos) << line;
  if (label != std::string::npos) line.erase(label + 2, std::string("error: ").size());
  return line;
}

// A cursor's wPlanes and wBitCount are its hotspot: added to an icon, its images' entries
// name the image, so nothing is there to put right.
TEST(CleanOutput, ACursorAddedToAnIconWritesItsEntriesClean) {
  test::TempDir dir;
  test::WriteFileBytes("pic.bmp", test::BuildBmp(test::Bmp16()));
  test::WriteFileBytes("big.bmp", test::BuildBmp(test::Bmp256()));
  ASSERT_EQ(Convert({"big.bmp", "arrow.cur", "--hotspot", "5,7"}).status, 0);
  const ProcessResult r = Convert({"pic.bmp", "mix.ico", "--add", "arrow.cur"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Convert({"--info", "mix.ico"}).status, 0) << Convert({"--info", "mix.ico"}).out;
  const File mix = test::ReadFileBytes("mix.ico");
  const IconDirectory d = ReadIconDirectory(Bytes(mix.data(), mix.size()));
  EXPECT_EQ(d.entries.at(1).planes, 1);
  EXPECT_EQ(d.entries.at(1).bitCount, 8);
}

TEST(CleanOutput, AnImageNoRepairCanPutRightIsRefusedUnlessKeptBroken) {
  test::TempDir dir;
  test::DirImage cut{test::BuildPng(32, 32, 6, 8, 100), 32, 32, 0, 1, 32};
  test::DirImage palette = Clean16(8);
  palette.bytes.resize(palette.bytes.size() - 16 * 4);  // its mask gone, and no alpha to make one
  test::WriteFileBytes("cut.ico", test::BuildIconFile(1, {Clean16(4), cut}));
  test::WriteFileBytes("palette.ico", test::BuildIconFile(1, {palette}));
  test::WriteFileBytes("pic.bmp", test::BuildBmp(test::Bmp16()));
  test::BmpSpec small = test::Bmp16();
  small.width = small.height = 16;
  test::WriteFileBytes("pic16.bmp", test::BuildBmp(small));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string target, rule;
  };
  // Refused in the words --info has for it.
  const std::string cutRule = FirstFinding("cut.ico");
  ASSERT_EQ(cutRule.rfind("cut.ico: image 1: PNG image: its zlib stream is cut short", 0), 0u);
  ASSERT_EQ(FirstFinding("palette.ico"), "palette.ico: image 0: AND mask missing");
  const Case cases[] = {
      {"an icon", {"cut.ico", "out.ico"}, "out.ico", cutRule},
      {"a cursor", {"cut.ico", "out.cur"}, "out.cur", cutRule},
      {"a set with a picture added",
       {"pic.bmp", "set.ico", "--add", "cut.ico"},
       "set.ico",
       cutRule},
      {"a resource file", {"cut.ico", "out.res"}, "out.res", cutRule},
      {"an animated cursor", {"cut.ico", "out.ani"}, "out.ani", cutRule},
      {"an animated cursor's frames",
       {"pic16.bmp", "frames.ani", "--add", "cut.ico"},
       "frames.ani",
       cutRule},
      {"a palette image with no mask",
       {"palette.ico", "out.ico"},
       "out.ico",
       FirstFinding("palette.ico")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t at = c.rule.find(": ", c.rule.find("image "));
    ProcessResult r = Convert(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "glyphwright-convert: " + c.rule.substr(0, at) +
                         " is broken and cannot be put right: " + c.rule.substr(at + 2) +
                         "; --keep-broken writes it as it came.\n");
    EXPECT_FALSE(std::filesystem::exists(c.target));

    std::vector<std::string> keep = c.args;
    keep.push_back("--keep-broken");
    r = Convert(keep);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "glyphwright-convert: kept broken: " + c.rule + "\n");
    EXPECT_TRUE(std::filesystem::exists(c.target));
    std::filesystem::remove(c.target);
  }
  // Kept broken, the icon is the one it came from, byte for byte, and ImageMagick does not
  // show the image the refusal named as it would show it whole: the rule is one a reader
  // trips on. Whether it refuses the image or shows the rows it could read is its own
  // choice, which changes between its releases: either is taken.
  ASSERT_EQ(Convert({"cut.ico", "kept.ico", "--keep-broken"}).status, 0);
  EXPECT_EQ(test::ReadFileBytes("kept.ico"), test::ReadFileBytes("cut.ico"));
  EXPECT_EQ(Convert({"--info", "kept.ico"}).status, 1);
  if (HaveImageMagick()) {
    const test::DirImage whole{test::BuildPng(32, 32, 6, 8), 32, 32, 0, 1, 32};
    test::WriteFileBytes("whole.ico", test::BuildIconFile(1, {Clean16(4), whole}));
    const std::string sound = MagickRgba("whole.ico", 1);
    ASSERT_NE(sound, "");
    EXPECT_NE(MagickRgba("kept.ico", 1), sound);
    EXPECT_NE(MagickRgba("kept.ico", 0), "");
  }
  // An image that cannot be read at all leaves nothing to keep: refused all the same, named
  // with the rule --info finds in it, as a source of a set too.
  File trunc = test::BuildIconFile(1, {Clean16(4), Clean16(8)});
  trunc.resize(trunc.size() - 100);
  test::WriteFileBytes("trunc.ico", trunc);
  const std::string truncRule = FirstFinding("trunc.ico");
  ASSERT_EQ(truncRule.rfind("trunc.ico: image 1: image leaves the file", 0), 0u);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"trunc.ico", "t.ico"},
                                               {"trunc.ico", "t.ico", "--keep-broken"},
                                               {"pic.bmp", "t.ico", "--add", "trunc.ico"}}) {
    SCOPED_TRACE(args.back());
    const ProcessResult r = Convert(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "glyphwright-convert: trunc.ico: image 1 cannot be read: Icon image is not valid: " +
                  truncRule.substr(std::string("trunc.ico: image 1: ").size()) + ".\n");
    EXPECT_FALSE(std::filesystem::exists("t.ico"));
  }
  // --keep-broken is a conversion's.
  EXPECT_EQ(Convert({"--info", "cut.ico", "--keep-broken"}).status, 2);
}

TEST(CleanOutput, ABatchRefusesItsBrokenSourceAndGoesOn) {
  test::TempDir dir;
  test::DirImage cut{test::BuildPng(32, 32, 6, 8, 100), 32, 32, 0, 1, 32};
  test::DirImage count = Clean16(4);
  count.colorCount = 0;
  // Without a wBitCount the entry's bColorCount is the depth Windows goes by.
  count.bitCount = 0;
  test::WriteFileBytes("a.bmp", test::BuildBmp(test::Bmp16()));
  test::WriteFileBytes("b.ico", test::BuildIconFile(1, {cut}));
  test::WriteFileBytes("c.ico", test::BuildIconFile(1, {count}));
  std::filesystem::create_directory("icons");
  ProcessResult r = Convert({"--out", "icons", "a.bmp", "b.ico", "c.ico"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "glyphwright-convert: b.ico: b.ico: image 0 is broken and cannot be put right: " +
                FirstFinding("b.ico").substr(std::string("b.ico: image 0: ").size()) +
                "; --keep-broken writes it as it came.\n"
                "glyphwright-convert: put right: c.ico: image 0: bColorCount 0, not 16\n");
  EXPECT_TRUE(std::filesystem::exists("icons/a.ico"));
  EXPECT_FALSE(std::filesystem::exists("icons/b.ico"));
  EXPECT_EQ(Convert({"--info", "icons/c.ico"}).status, 0);

  r = Convert({"--out", "icons", "--keep-broken", "b.ico"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::ReadFileBytes("icons/b.ico"), test::ReadFileBytes("b.ico"));
}

}  // namespace
}  // namespace gw
