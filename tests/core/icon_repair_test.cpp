// What a write puts right in the images it keeps: each fault with one right form is repaired
// and said, every other is left for the check of the finished file to find, and what that
// check finds in our own encoder's files is nothing.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/icon_check.h"
#include "core/icon_document.h"
#include "core/icon_layout.h"
#include "core/icon_repair.h"
#include "format/icon_file.h"
#include "platform/byte_order.h"
#include "support/document_builder.h"
#include "support/icon_builder.h"
#include "support/icon_set_builder.h"
#include "support/temp_dir.h"
#include "support/test_core.h"

namespace gw {
namespace {

using File = std::vector<std::uint8_t>;

Bytes View(const File& f) {
  return Bytes(f.data(), f.size());
}

DocumentImage Marked(int size, int bits) {
  std::vector<TColor> table(std::size_t{1} << bits);
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = RGB(static_cast<std::uint8_t>(i), 9, 9);
  DocumentImage e = DocumentImage::FromPicture(Picture::Bitmap(size, size, bits, table));
  e.marks.Toggle(0, 0);
  e.marks.Toggle(size - 1, 1);
  return e;
}

// The image of a one-image icon we write, with the entry other tools give it: wPlanes 1 and
// wBitCount filled in.
test::DirImage OurImage(int size, int bits) {
  test::DirImage d = test::DirImageOf(test::EncodeImages({Marked(size, bits)}));
  d.planes = 1;
  d.bitCount = static_cast<std::uint16_t>(bits);
  return d;
}

// The image's AND mask rows made whole bytes, not padded to four.
File TightenMask(test::DirImage d, int size, int bits) {
  const std::size_t rows = static_cast<std::size_t>((size * bits + 31) / 32 * 4 * size);
  const std::size_t maskAt = 40 + (std::size_t{4} << bits) + rows;
  const std::size_t padded = static_cast<std::size_t>((size + 31) / 32 * 4);
  const std::size_t tight = static_cast<std::size_t>((size + 7) / 8);
  File out(d.bytes.begin(), d.bytes.begin() + static_cast<std::ptrdiff_t>(maskAt));
  for (int row = 0; row < size; ++row) {
    const auto at = d.bytes.begin() + static_cast<std::ptrdiff_t>(maskAt + padded * row);
    out.insert(out.end(), at, at + static_cast<std::ptrdiff_t>(tight));
  }
  return out;
}

// Our own 16 x 16 image and a PNG, and the kept images with a fault that has one right form:
// a 32-bit image without a mask, a mask of unpadded rows, bytes past a DIB's and a PNG's end.
struct Repairable {
  test::DirImage ours;
  File png;
  test::DirImage noMask, tight, tail, pngTail;
};

Repairable RepairableImages() {
  Repairable r{OurImage(16, 4), test::BuildPng(24, 24), {}, {}, {}, {}};
  r.noMask = {test::BuildDib32NoMask(16, [](int x, int y) { return x == y; }), 16, 16, 0, 1, 32};
  r.tight = r.ours;
  r.tight.bytes = TightenMask(r.ours, 16, 4);
  r.tail = r.ours;
  r.tail.bytes.insert(r.tail.bytes.end(), 12, 0);
  r.pngTail = {r.png, 24, 24, 0, 1, 32};
  r.pngTail.bytes.insert(r.pngTail.bytes.end(), {1, 2, 3});
  return r;
}

struct Outcome {
  std::vector<std::string> repairs;
  File written;
  std::vector<std::string> broken;
};

Outcome RepairAndWrite(const File& file, bool cursor) {
  IconDocument document = ReadIconDocument(View(file));
  document.CameFrom("t.ico");
  Outcome o;
  o.repairs = RepairKeptImages(document, cursor);
  o.written = EncodeIconDocument(document, cursor);
  for (const BrokenImage& b : FindBrokenImages(View(o.written), document))
    o.broken.push_back(b.image + ": " + b.rule);
  return o;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

TEST(KeptImageRepair, EachFaultWithOneRightFormIsPutRightAndSaid) {
  const auto [ours, png, noMask, tight, tail, pngTail] = RepairableImages();
  struct Case {
    const char* name;
    File file;
    bool cursor;  // written as a cursor
    std::vector<std::string> repairs;
  };
  test::DirImage count = ours;
  count.colorCount = 0;
  // Without a wBitCount the entry's bColorCount is the depth Windows goes by.
  count.bitCount = 0;
  test::DirImage fields = ours;
  fields.planes = 2;
  fields.bitCount = 8;
  test::DirImage pngCount{png, 24, 24, 7, 1, 32};
  test::DirImage pngCursor{png, 24, 24, 7, 0, 0};  // hotspot 0,0
  const Case cases[] = {
      {"a 32-bit image with no AND mask",
       test::BuildIconFile(1, {noMask}),
       false,
       {"t.ico: image 0: AND mask missing, made from its alpha"}},
      {"mask rows of whole bytes",
       test::BuildIconFile(1, {ours, tight}),
       false,
       {"t.ico: image 1: AND mask rows not padded to 4 bytes"}},
      {"bytes past the mask",
       test::BuildIconFile(1, {tail}),
       false,
       {"t.ico: image 0: dwBytesInRes 308 is not the image's length 296: the 12 bytes past its end "
        "dropped"}},
      {"bytes past IEND",
       test::BuildIconFile(1, {pngTail}),
       false,
       {"t.ico: image 0: dwBytesInRes " + std::to_string(png.size() + 3) +
        " is not the image's length " + std::to_string(png.size()) +
        ": the 3 bytes past its IEND dropped"}},
      {"bColorCount 0 at 4 bits",
       test::BuildIconFile(1, {count}),
       false,
       {"t.ico: image 0: bColorCount 0, not 16"}},
      {"wPlanes and wBitCount",
       test::BuildIconFile(1, {fields}),
       false,
       {"t.ico: image 0: wPlanes 2, not 1", "t.ico: image 0: wBitCount 8, not 4"}},
      {"a PNG's bColorCount",
       test::BuildIconFile(1, {pngCount}),
       false,
       {"t.ico: image 0: bColorCount 7, not 0"}},
      {"a PNG's bColorCount in a cursor",
       test::BuildIconFile(2, {pngCursor}),
       true,
       {"t.ico: image 0: bColorCount 7, not 0"}},
      // A cursor's bColorCount is a note where it stays a cursor; in an icon it is an error.
      {"a cursor's bColorCount, written as an icon",
       test::BuildIconFile(2, {count}),
       false,
       {"t.ico: image 0: bColorCount 0, not 16"}},
      {"a cursor's bColorCount, written as a cursor", test::BuildIconFile(2, {count}), true, {}},
      {"one image listed twice",
       test::ListedTwice(test::BuildIconFile(1, {ours})),
       false,
       {"t.ico: images 0 and 1 overlap, each written whole on its own"}},
      {"a writer's own clean file", test::BuildIconFile(1, {ours, OurImage(32, 8)}), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = RepairAndWrite(c.file, c.cursor);
    EXPECT_EQ(Lines(o.repairs), Lines(c.repairs));
    EXPECT_EQ(Lines(o.broken), "");
    EXPECT_FALSE(CheckIconFile(View(o.written)).HasErrors());
    if (c.repairs.empty() && !c.cursor) {
      EXPECT_EQ(o.written, c.file);
    }
  }

  // The mask made from alpha: a set bit exactly where alpha is 0, the image's bytes before
  // it as they came.
  const Outcome o = RepairAndWrite(test::BuildIconFile(1, {noMask}), false);
  const IconDirectory dir = ReadIconDirectory(View(o.written));
  const Bytes image = ImageBytes(View(o.written), dir, 0);
  ASSERT_EQ(image.size(), noMask.bytes.size() + 16 * 4);
  EXPECT_TRUE(std::equal(noMask.bytes.begin(), noMask.bytes.end(), image.begin()));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const std::uint8_t byte = image[noMask.bytes.size() + static_cast<std::size_t>(15 - y) * 4 +
                                      static_cast<std::size_t>(x / 8)];
      EXPECT_EQ((byte >> (7 - x % 8)) & 1, x == y ? 1 : 0) << x << "," << y;
    }
  // The padded mask is the one our encoder writes of the same image.
  const Outcome padded = RepairAndWrite(test::BuildIconFile(1, {ours, tight}), false);
  EXPECT_EQ(padded.written, test::BuildIconFile(1, {ours, ours}));
}

// Whether bytes lie inside file's own storage: shared with it rather than copied out.
bool Inside(const KeptBytes& bytes, const File& file) {
  const std::less_equal<const std::uint8_t*> le;
  return le(file.data(), bytes.data()) && le(bytes.end(), file.data() + file.size());
}

// The kept images share the buffer they were read from: a repair that rewrites one gives it
// bytes of its own, and leaves the buffer, the images beside it and every copy of the
// document taken before as they were. Dropping a tail rewrites nothing.
TEST(KeptImageRepair, ARepairRewritesItsOwnImageOnlyNeverTheBytesItWasReadFrom) {
  const auto [ours, png, noMask, tight, tail, pngTail] = RepairableImages();
  const File file = test::BuildIconFile(1, {ours, noMask, tight, tail, pngTail});
  const auto held = std::make_shared<const File>(file);
  IconDocument document = ReadIconDocument(held);
  ASSERT_EQ(document.Images().size(), 5u);
  const IconDirectory directory = ReadIconDirectory(View(file));
  for (std::size_t i = 0; i < document.Images().size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(document.Images()[i].bytes.data(), held->data() + directory.entries[i].imageOffset);
  }
  const IconDocument before = document;

  EXPECT_EQ(RepairKeptImages(document, false).size(), 4u);
  EXPECT_EQ(*held, file);
  const std::vector<DocumentImage>& after = document.Images();
  EXPECT_EQ(after[0].bytes.data(), before.Images()[0].bytes.data());
  EXPECT_FALSE(Inside(after[1].bytes, *held));
  EXPECT_EQ(after[1].bytes.size(), noMask.bytes.size() + 16 * 4);
  EXPECT_FALSE(Inside(after[2].bytes, *held));
  EXPECT_EQ(after[2].bytes, ours.bytes);
  EXPECT_TRUE(Inside(after[3].bytes, *held));
  EXPECT_EQ(after[3].bytes, ours.bytes);
  EXPECT_TRUE(Inside(after[4].bytes, *held));
  EXPECT_EQ(after[4].bytes, png);
  for (std::size_t i = 0; i < before.Images().size(); ++i) {
    SCOPED_TRACE(i);
    const Bytes read = ImageBytes(View(file), directory, i);
    EXPECT_EQ(before.Images()[i].bytes, File(read.begin(), read.end()));
  }
  EXPECT_EQ(EncodeIconDocument(before, false), file);
}

TEST(KeptImageRepair, WhatHasNoOneRightFormIsLeftForTheCheckToName) {
  test::DirImage cut{test::BuildPng(32, 32, 6, 8, 100), 32, 32, 0, 1, 32};
  test::DirImage palette = OurImage(16, 8);
  palette.bytes.resize(palette.bytes.size() - 16 * 4);  // no mask, and none to make
  // A 1-bit image whose rows are whole bytes under a padded mask is as long as one with
  // padded rows and a tight mask: which it is cannot be told.
  test::DirImage oneBit = OurImage(16, 1);
  {
    File b(oneBit.bytes.begin(), oneBit.bytes.begin() + 48);
    for (int row = 0; row < 16; ++row) b.insert(b.end(), {0x12, 0x34});
    b.insert(b.end(), 16 * 4, 0);
    oneBit.bytes = b;
  }
  test::DirImage header = OurImage(16, 4);
  header.bytes.insert(header.bytes.begin() + 40, 68, 0);
  PutU32(&header.bytes[0], 108);
  struct Case {
    const char* name;
    test::DirImage image;
    std::string broken;
  };
  const Case cases[] = {
      {"a PNG cut short", cut, "t.ico: image 0: PNG image: its zlib stream is cut short"},
      {"a palette image with no mask", palette, "t.ico: image 0: AND mask missing"},
      {"unpadded rows of a 1-bit image", oneBit, "t.ico: image 0: XOR rows not padded to 4 bytes"},
      {"a header of 108 bytes", header, "t.ico: image 0: header is 108 bytes, not 40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const File file = test::BuildIconFile(1, {c.image});
    ASSERT_TRUE(ReadIconDocument(View(file)).Problems().empty());
    const Outcome o = RepairAndWrite(file, false);
    EXPECT_EQ(Lines(o.repairs), "");
    EXPECT_NE(Lines(o.broken).find(c.broken), std::string::npos) << Lines(o.broken);
    EXPECT_EQ(o.written, file);
  }
}

// The check of a finished file is skipped when the encoder made every image: each kind,
// marked, with and without black in its table, as an icon and as a cursor, is clean.
TEST(KeptImageRepair, AFileOurEncoderMadeWholeIsClean) {
  std::vector<DocumentImage> all;
  for (int size : kSetSizes)
    for (int bits : kSetBitCounts) all.push_back(Marked(size, bits));
  IconDocument document(all);
  ASSERT_TRUE(EncodedWhole(document));
  for (bool cursor : {false, true}) {
    SCOPED_TRACE(cursor ? "cursor" : "icon");
    const File file = EncodeIconDocument(document, cursor);
    EXPECT_TRUE(CheckIconFile(View(file)).Clean());
    // Read back, every image kept: nothing to put right, nothing broken.
    IconDocument back = ReadIconDocument(View(file));
    EXPECT_FALSE(EncodedWhole(back));
    EXPECT_EQ(Lines(RepairKeptImages(back, cursor)), "");
    EXPECT_EQ(EncodeIconDocument(back, cursor), file);
  }
  all.push_back(test::KeptPng(test::BuildPng(40, 40)));
  document = IconDocument(all);
  EXPECT_FALSE(EncodedWhole(document));
}

// The window has no words for a repair and no way to be told to keep: its save writes what
// it opened, an edit aside, as it always did.
TEST(KeptImageRepair, TheWindowWritesAKeptImageAsItCame) {
  test::TempDir dir;
  test::DirImage noMask{
      test::BuildDib32NoMask(16, [](int x, int) { return x == 0; }), 16, 16, 0, 1, 32};
  const File file = test::BuildIconFile(1, {OurImage(32, 4), noMask});
  test::WriteFileBytes(dir.File("in.ico"), file);
  test::TestCore core;
  core.StartEditing();
  core.DoLoadBMP(dir.File("in.ico"));
  ASSERT_TRUE(core.PictureValid()) << core.StatusText();
  core.ToggleCell(3, 3);
  core.FinishSave(dir.File("out.ico"));
  const File out = test::ReadFileBytes(dir.File("out.ico"));
  const Bytes kept = ImageBytes(View(out), ReadIconDirectory(View(out)), 1);
  EXPECT_EQ(File(kept.begin(), kept.end()), noMask.bytes);
}

}  // namespace
}  // namespace gw
