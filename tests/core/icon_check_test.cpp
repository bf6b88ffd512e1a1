// The icon checker: every file we write is clean, and each rule a known reader trips on is
// found in a file built to break it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/icon_check.h"
#include "core/icon_document.h"
#include "core/icon_layout.h"
#include "format/icon_file.h"
#include "support/bmp_builder.h"
#include "support/document_builder.h"
#include "support/icon_builder.h"
#include "support/icon_set_builder.h"

namespace gw {
namespace {

using File = std::vector<std::uint8_t>;

// The result points into f rather than copying it, so f has to outlive every use of the view.
Bytes View(const File& f) {
  return Bytes(f.data(), f.size());
}

// Builds a square image whose table entries are all distinct, since red counts 0 to 255 while
// green and blue stay 9. No entry is pure black, and cell (0, 0) is marked, so encoding has to
// settle on an entry for a transparent cell.
DocumentImage Entry(int size, int bits) {
  std::vector<TColor> table(std::size_t{1} << bits);
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = RGB(static_cast<std::uint8_t>(i), 9, 9);
  DocumentImage e = DocumentImage::FromPicture(Picture::Bitmap(size, size, bits, table));
  e.marks.Toggle(0, 0);
  return e;
}

// Flattens a report to one line per finding, "image: text", with "note: " in between for the
// milder severity. The image is -1 for findings that concern several images, such as overlaps and
// twins. The expected strings below depend on this exact form.
std::string Findings(const CheckReport& r) {
  std::string s;
  for (const CheckFinding& f : r.findings)
    s += std::to_string(f.image) + ": " + (f.severity == Severity::Note ? "note: " : "") + f.text +
         "\n";
  return s;
}

TEST(IconCheck, EveryFileWeWriteIsClean) {
  std::vector<DocumentImage> all;
  for (int size : kSetSizes)
    for (int bits : kSetBitCounts) all.push_back(Entry(size, bits));
  // At 32 bits the PNG is a different kind from the 40x40 images at 1, 4 and 8 bits, so it makes
  // no twin.
  all.push_back(test::KeptPng(test::BuildPng(40, 40)));
  struct Case {
    const char* name;
    File file;
  };
  std::vector<DocumentImage> cursor{Entry(32, 1)};
  // 31,31 is the last cell of a 32x32 image, the furthest hotspot that still lies inside.
  cursor[0].hotspotX = 31;
  cursor[0].hotspotY = 31;
  const Case cases[] = {
      {"every kind and a PNG", test::EncodeImages(all, false)},
      {"a cursor", test::EncodeImages(cursor, true)},
      // The one-image icon's wPlanes and wBitCount are 0, which readers take from the image.
      {"a one-image icon", test::EncodeImages({Entry(32, 4)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckReport r = CheckIconFile(View(c.file));
    EXPECT_TRUE(r.Clean()) << Findings(r);
    // Guards against a checker that reports nothing because it read no images.
    EXPECT_FALSE(r.images.empty());
  }
  // The indices here and below rely on the order of cases. The 304 bytes are 40 of header, 8 of
  // table, and 4 * 32 each for the pixel and the mask rows.
  const CheckReport r = CheckIconFile(View(cases[1].file));
  EXPECT_EQ(DescribeImage(r.images[0]), "32x32, 1 bit, 2 colours, DIB, 304 bytes, hotspot 31,31");
  const CheckReport sets = CheckIconFile(View(cases[0].file));
  EXPECT_EQ(DescribeImage(sets.images.back()),
            "40x40, 32 bits, PNG, " + std::to_string(test::BuildPng(40, 40).size()) + " bytes");
}

// A 16 x 16 image as a writer lays it out with mask rows of two bytes, not four.
File TightMaskIcon() {
  File one = test::EncodeImages(std::vector<DocumentImage>{Entry(16, 4)}, false);
  test::DirImage d = test::DirImageOf(one);
  // The mask follows 40 bytes of header, 16 table entries of 4 bytes and 16 pixel rows of 8 bytes,
  // so it starts at 232. Keeping the first two of each row's four bytes shortens the image from
  // 296 to 264 bytes.
  const std::size_t maskAt = 40 + 64 + 8 * 16;
  File tight(d.bytes.begin(), d.bytes.begin() + maskAt);
  for (int row = 0; row < 16; ++row)
    tight.insert(tight.end(), d.bytes.begin() + static_cast<std::ptrdiff_t>(maskAt + 4 * row),
                 d.bytes.begin() + static_cast<std::ptrdiff_t>(maskAt + 4 * row + 2));
  // Replaced only after the loop, which still copies from the old bytes.
  d.bytes = tight;
  return test::BuildIconFile(1, {d});
}

TEST(IconCheck, EachRuleIsFoundInAFileThatBreaksIt) {
  const File pair =
      test::EncodeImages(std::vector<DocumentImage>{Entry(32, 4), Entry(16, 8)}, false);
  const std::size_t second = 6 + 16;  // the second entry
  const std::size_t image0 = 6 + 32;  // the first image's header
  struct Case {
    const char* name;
    std::function<File()> make;
    std::string finding;
  };
  const auto patched = [&](std::function<void(File&)> change) {
    return [=] {
      File f = pair;
      change(f);
      return f;
    };
  };
  const Case cases[] = {
      {"header of 108 bytes", patched([&](File& f) { f[image0] = 108; }),
       "0: header is 108 bytes, not 40"},
      {"short table", patched([&](File& f) { f[image0 + 32] = 2; }),
       "0: short colour table: 2 of 16 entries"},
      {"compressed", patched([&](File& f) { f[image0 + 16] = 2; }),
       "0: compressed DIB (biCompression 2)"},
      // Without a wBitCount, the entry's bColorCount is the depth a reader goes by.
      {"bColorCount 0 at 4 bits", patched([&](File& f) { f[6 + 2] = f[6 + 6] = 0; }),
       "0: bColorCount 0, not 16"},
      {"bColorCount 255 at 8 bits", patched([&](File& f) {
         f[second + 2] = 255;
         f[second + 6] = 0;
       }),
       "1: bColorCount 255, not 0"},
      {"bColorCount 0 beside a right wBitCount", patched([&](File& f) { f[6 + 2] = 0; }),
       "0: note: bColorCount 0, not 16"},
      {"wPlanes 2", patched([&](File& f) { f[6 + 4] = 2; }), "0: wPlanes 2, not 1"},
      {"wBitCount 8 at 4 bits", patched([&](File& f) { f[6 + 6] = 8; }), "0: wBitCount 8, not 4"},
      {"dwBytesInRes 1024 short", patched([&](File& f) {
         // What a writer that leaves out the table in its sum writes.
         const std::uint32_t size = U32(View(f), second + 8) - 1024;
         PutU32(&f[second + 8], size);
       }),
       "1: dwBytesInRes 360 is not the image's length 1384"},
      {"dwBytesInRes one short", patched([&](File& f) { f[6 + 8] -= 1; }),
       "0: dwBytesInRes 743 is not the image's length 744"},
      {"leaves the file", patched([&](File& f) { f[second + 10] = 0x7F; }),
       "1: image leaves the file"},
      {"overlap", patched([&](File& f) { PutU32(&f[second + 12], U32(View(f), 6 + 12) + 40); }),
       "-1: images 0 and 1 overlap"},
      {"unpadded mask rows", TightMaskIcon, "0: AND mask rows not padded to 4 bytes"},
      {"duplicate",
       [] {
         const test::DirImage d =
             test::DirImageOf(test::EncodeImages(std::vector<DocumentImage>{Entry(32, 4)}, false));
         return test::BuildIconFile(1, {d, d});
       },
       "-1: note: images 0 and 1 are both 32x32 at 4 bits"},
      {"PNG not RGBA",
       [] {
         return test::BuildIconFile(1, {{test::BuildPng(32, 32, 2, 8), 32, 32, 0, 1, 24}});
       },
       "0: note: PNG image: its colour type is RGB, not RGBA"},
      {"PNG cut short inside",
       [] {
         return test::BuildIconFile(1, {{test::BuildPng(32, 32, 6, 8, 100), 32, 32, 0, 1, 32}});
       },
       "0: PNG image: its zlib stream is cut short"},
      {"cursor bColorCount",
       [] {
         File c = test::EncodeImages(std::vector<DocumentImage>{Entry(16, 1)}, true);
         c[6 + 2] = 0;  // bColorCount of a 2-colour image
         return c;
       },
       "0: note: bColorCount 0, not 2"},
      {"bReserved", patched([&](File& f) { f[6 + 3] = 1; }), "0: note: bReserved 1, not 0"},
      {"PNG length wrong",
       [] {
         File png = test::BuildPng(32, 32);
         png.push_back(0);
         return test::BuildIconFile(1, {{png, 32, 32, 0, 1, 32}});
       },
       "0: dwBytesInRes"},
      {"size not the image's", patched([&](File& f) { f[6] = 31; }),
       "0: directory says 31x32, the image is 32x32"},
      {"hotspot outside",
       [] {
         File c = test::EncodeImages(std::vector<DocumentImage>{Entry(16, 1)}, true);
         c[6 + 4] = 16;  // wXHotspot
         return c;
       },
       "0: hotspot 16,0 lies outside the image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string findings = Findings(CheckIconFile(View(c.make())));
    EXPECT_NE(findings.find(c.finding), std::string::npos) << findings;
  }
}

// A file of many images of few kinds, or of one image listed many times, says so in one line
// for each group, not one for each pair.
TEST(IconCheck, TwinsAndOverlapsAreOneLineAGroup) {
  const test::DirImage a =
      test::DirImageOf(test::EncodeImages(std::vector<DocumentImage>{Entry(32, 4)}, false));
  const test::DirImage b =
      test::DirImageOf(test::EncodeImages(std::vector<DocumentImage>{Entry(16, 4)}, false));
  std::vector<test::DirImage> many;
  // Even places hold the 32x32 image and odd ones the 16x16, giving two groups of 100.
  for (int i = 0; i < 200; ++i) many.push_back(i % 2 ? b : a);
  const CheckReport r = CheckIconFile(View(test::BuildIconFile(1, many)));
  // An assertion, since the lines below index both findings.
  ASSERT_EQ(r.findings.size(), 2u) << Findings(r);
  EXPECT_EQ(r.findings[0].image, -1);
  // rfind from position 0 tests that the text starts with this prefix.
  EXPECT_EQ(r.findings[0].text.rfind("images 0, 2, 4, ", 0), 0u);
  EXPECT_NE(r.findings[0].text.find(", 196 and 198 are all 32x32 at 4 bits"), std::string::npos);
  EXPECT_EQ(r.findings[1].text.rfind("images 1, 3, 5, ", 0), 0u);
  EXPECT_NE(r.findings[1].text.find(", 197 and 199 are all 16x16 at 4 bits"), std::string::npos);
  // Three entries naming one image: one line of overlap, one of twins.
  File three = test::BuildIconFile(1, {a});
  // Raises the directory's image count to 3 before the two missing entries are put in.
  three[4] = 3;
  // A separate copy, because inserting into three can move its storage and would invalidate a
  // range taken from it.
  const File entry(three.begin() + 6, three.begin() + 22);
  three.insert(three.begin() + 22, entry.begin(), entry.end());
  three.insert(three.begin() + 22, entry.begin(), entry.end());
  // The two added entries push the image data from 22 to 6 + 16 * 3 = 54, so all three offsets
  // have to be set to 54.
  for (std::size_t i = 0; i < 3; ++i) PutU32(&three[6 + 16 * i + 12], 6 + 16 * 3);
  const std::string lines = Findings(CheckIconFile(View(three)));
  EXPECT_NE(lines.find("-1: images 0, 1 and 2 overlap\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("-1: note: images 0, 1 and 2 are all 32x32 at 4 bits\n"), std::string::npos)
      << lines;
}

// Windows picks among the images of one size by wBitCount: in a program's group, where the
// entry is all it reads, one of 0 or a wrong one beside another depth is an error; in a file,
// whose images it reads, a note.
TEST(IconCheck, ADepthMissingBesideAnotherOfItsSizeIsAnErrorInAGroupAndANoteInAFile) {
  const File pair =
      test::EncodeImages(std::vector<DocumentImage>{Entry(32, 4), Entry(32, 8)}, false);
  struct Case {
    const char* name;
    std::uint16_t bitCount0, bitCount1;
    std::string fileFinding, groupFinding;  // "" for none
  };
  const Case cases[] = {
      {"as written", 4, 8, "", ""},
      {"both 0", 0, 0,
       "0: note: wBitCount 0, not 4, beside another 32x32 image: Windows may pick either\n"
       "1: note: wBitCount 0, not 8, beside another 32x32 image: Windows may pick either\n",
       "0: wBitCount 0, not 4, beside another 32x32 image: Windows may pick either\n"
       "1: wBitCount 0, not 8, beside another 32x32 image: Windows may pick either\n"},
      {"the deeper 0", 4, 0,
       "1: note: wBitCount 0, not 8, beside another 32x32 image: Windows may pick either\n",
       "1: wBitCount 0, not 8, beside another 32x32 image: Windows may pick either\n"},
      // A DIB's wrong wBitCount is an error of its own, said once.
      {"a wrong one", 8, 8, "0: wBitCount 8, not 4\n", "0: wBitCount 8, not 4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File f = pair;
    PutU16(&f[6 + 6], c.bitCount0);
    PutU16(&f[6 + 16 + 6], c.bitCount1);
    EXPECT_EQ(Findings(CheckIconFile(View(f))), c.fileFinding);
    EXPECT_EQ(Findings(CheckIconFile(View(f), true)), c.groupFinding);
  }
  // One image of a size, or two of one depth, leave Windows nothing to pick wrongly.
  const File one = test::EncodeImages(std::vector<DocumentImage>{Entry(32, 4)}, false);
  EXPECT_TRUE(CheckIconFile(View(one), true).Clean());
  // A wrong bColorCount is what Windows reads in a group, whatever wBitCount says.
  File colours = pair;
  colours[6 + 2] = 0;
  EXPECT_EQ(Findings(CheckIconFile(View(colours))), "0: note: bColorCount 0, not 16\n");
  EXPECT_EQ(Findings(CheckIconFile(View(colours), true)), "0: bColorCount 0, not 16\n");
}

TEST(IconCheck, AnUnreadableDirectoryRaisesItsError) {
  File f = test::EncodeImages(std::vector<DocumentImage>{Entry(16, 4)}, false);
  // Ten bytes hold the 6-byte header and only 4 of the entry's 16, so there is no directory to
  // report on and the check throws instead of returning findings.
  f.resize(10);
  EXPECT_THROW(CheckIconFile(View(f)), IconFileError);
}

}  // namespace
}  // namespace gw
