// The icon document in memory: every kind of the table with its exact directory fields, the
// one-image icon as a document of one image, the one reader keeping every image it does not
// edit byte for byte, and the entries it corrects.

#include "core/icon_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/icon_check.h"
#include "core/icon_layout.h"
#include "format/bmp_codec.h"
#include "format/icon_file.h"
#include "platform/errors.h"
#include "support/bmp_builder.h"
#include "support/document_builder.h"
#include "support/error_text.h"
#include "support/icon_builder.h"
#include "support/icon_set_builder.h"

namespace gw {
namespace {

using File = std::vector<std::uint8_t>;

// A table whose entry 0 is black and whose other entries are all distinct and not black.
std::vector<TColor> TableOf(int bitCount) {
  std::vector<TColor> t(std::size_t{1} << bitCount);
  for (std::size_t i = 1; i < t.size(); ++i)
    t[i] = RGB(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
               static_cast<std::uint8_t>(i * 37 + 1));
  return t;
}

int IndexAt(int x, int y, int bitCount) {
  return (x * 3 + y * 5) % (1 << bitCount);
}

Picture PictureOf(int size, int bitCount) {
  Picture p = Picture::Bitmap(size, size, bitCount, TableOf(bitCount));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      p.SetRawPixel(x, y, static_cast<std::uint32_t>(IndexAt(x, y, bitCount)));
  return p;
}

bool MarkedAt(int x, int y) {
  return (x + 2 * y) % 7 == 0;
}

DocumentImage ImageOf(int size, int bitCount) {
  DocumentImage e = DocumentImage::FromPicture(PictureOf(size, bitCount));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (MarkedAt(x, y)) e.marks.Toggle(x, y);
  return e;
}

Bytes View(const File& f) {
  return Bytes(f.data(), f.size());
}

File Reencoded(const File& file) {
  return EncodeIconDocument(ReadIconDocument(View(file)), ReadIconDirectory(View(file)).IsCursor());
}

TEST(IconDocument, EveryKindIsWrittenWithExactFieldsAndReadsBackWithItsIndicesAndMask) {
  std::vector<DocumentImage> images;
  for (int size : kSetSizes)
    for (int bits : kSetBitCounts) images.push_back(ImageOf(size, bits));
  const File file = test::EncodeImages(images);
  const IconDirectory dir = ReadIconDirectory(View(file));
  ASSERT_EQ(dir.entries.size(), images.size());
  EXPECT_EQ(dir.type, ico::kTypeIcon);

  std::size_t expectedOffset = 6 + 16 * images.size();
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = images[i].width, bits = static_cast<int>(images[i].bitCount);
    SCOPED_TRACE(KindText(size, size, images[i].bitCount));
    const std::uint8_t* raw = file.data() + 6 + 16 * i;
    EXPECT_EQ(raw[ico::kBWidth], size == 256 ? 0 : size);
    EXPECT_EQ(raw[ico::kBHeight], size == 256 ? 0 : size);
    EXPECT_EQ(raw[ico::kBColorCount], bits == 8 ? 0 : 1 << bits);
    EXPECT_EQ(raw[ico::kBReserved], 0);
    // As every other writer sets them: Windows picks among a program's images by them.
    EXPECT_EQ(dir.entries[i].planes, 1);
    EXPECT_EQ(dir.entries[i].bitCount, bits);
    const std::size_t stride = (static_cast<std::size_t>(size) * bits + 31) / 32 * 4;
    const std::size_t maskStride = (static_cast<std::size_t>(size) + 31) / 32 * 4;
    const std::size_t length =
        40 + (std::size_t{4} << bits) + (stride + maskStride) * static_cast<std::size_t>(size);
    EXPECT_EQ(dir.entries[i].bytesInRes, length);
    EXPECT_EQ(dir.entries[i].imageOffset, expectedOffset);
    expectedOffset += length;

    const Bytes image = ImageBytes(View(file), dir, i);
    EXPECT_EQ(U32(image, bmp::kBiSizeImage), length - 40 - (std::size_t{4} << bits));
    std::vector<std::uint8_t> mask;
    const Picture back = DecodeIconDib(image, mask);
    ASSERT_EQ(back.Width(), size);
    EXPECT_EQ(back.ColorTable(), TableOf(bits));
    int wrong = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const bool marked = MarkedAt(x, y);
        // Transparent cells hold the table's black, entry 0.
        const std::uint32_t want = marked ? 0u : static_cast<std::uint32_t>(IndexAt(x, y, bits));
        wrong += back.RawPixel(x, y) != want;
        wrong += mask[static_cast<std::size_t>(y * size + x)] != (marked ? 1 : 0);
      }
    EXPECT_EQ(wrong, 0);
  }
  EXPECT_EQ(expectedOffset, file.size());
  // The same image is the same bytes alone or among others.
  const File alone = test::EncodeImages({ImageOf(48, 8)});
  const IconDirectory aloneDir = ReadIconDirectory(View(alone));
  const std::size_t at48 = 5 * 3 + 2;  // 48 is the sixth size, 8 bits the third depth
  const Bytes inSet = ImageBytes(View(file), dir, at48),
              inAlone = ImageBytes(View(alone), aloneDir, 0);
  EXPECT_EQ(File(inSet.begin(), inSet.end()), File(inAlone.begin(), inAlone.end()));
}

TEST(IconDocument, AOneImageDocumentIsTheOneImageIconWithItsFixedHeader) {
  struct Case {
    int size, bits;
    std::uint8_t colorCount;
    std::uint32_t bytesInRes, clrUsed;
    std::size_t fileSize;
  };
  for (const Case& c : {Case{32, 4, 16, 744, 0, 766}, Case{48, 8, 0, 3752, 256, 3774}}) {
    SCOPED_TRACE(c.size);
    const File f = test::EncodeImages({DocumentImage::FromPicture(PictureOf(c.size, c.bits))});
    ASSERT_EQ(f.size(), c.fileSize);
    EXPECT_EQ(U16(View(f), 2), 1);
    EXPECT_EQ(U16(View(f), 4), 1);
    EXPECT_EQ(f[6], c.size);
    EXPECT_EQ(f[8], c.colorCount);
    EXPECT_EQ(U16(View(f), 10), 0);  // wPlanes 0, not 1
    EXPECT_EQ(U16(View(f), 12), 0);  // wBitCount 0
    EXPECT_EQ(U32(View(f), 14), c.bytesInRes);
    EXPECT_EQ(U32(View(f), 18), 22u);
    EXPECT_EQ(U32(View(f), 22 + 8), static_cast<std::uint32_t>(2 * c.size));
    EXPECT_EQ(U32(View(f), 22 + 32), c.clrUsed);
  }
}

TEST(IconDocument, RefusesAnEmptyDocumentAndPicturesOfNoKind) {
  const File png = test::BuildPng(32, 32);
  struct Case {
    const char* name;
    std::vector<DocumentImage> images;
    std::string message;
  };
  const std::string kinds =
      " picture is no kind of icon image (square 16, 20, 24, 32, 40, 48, 64, 96, 128 or 256 "
      "pixels at 1, 4 or 8 bits)";
  DocumentImage huge = test::KeptPng(png);
  huge.width = 300;
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "Icon image is not valid"});
  cases.push_back({"not square",
                   {DocumentImage::FromPicture(Picture::Bitmap(32, 16, 4, TableOf(4)))},
                   "A 32x16 at 4 bits" + kinds});
  cases.push_back({"no size of the table",
                   {DocumentImage::FromPicture(Picture::Bitmap(36, 36, 8, TableOf(8)))},
                   "A 36x36 at 8 bits" + kinds});
  cases.push_back({"direct colour",
                   {DocumentImage::FromPicture(Picture::Bitmap(32, 32, 24))},
                   "A 32x32 at 24 bits" + kinds});
  cases.push_back(
      {"kept image larger than a directory entry holds", {huge}, "A 300x32 at 32 bits" + kinds});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      test::EncodeImages(c.images);
      ADD_FAILURE() << "written";
    } catch (const GlyphError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // The sizes Windows asks for at 125 % and 150 % are kinds of their own.
  for (int size : {20, 40, 96})
    for (int bits : {1, 4, 8}) {
      SCOPED_TRACE(KindText(size, size, static_cast<unsigned>(bits)));
      EXPECT_NO_THROW(test::EncodeImages({ImageOf(size, bits)}));
    }
}

TEST(IconDocument, PngImagesAndCursorHotspotsAreWrittenAsGiven) {
  const File png = test::BuildPng(256, 256);
  std::vector<DocumentImage> images{ImageOf(32, 1), test::KeptPng(png)};
  images[0].hotspotX = 31;
  images[0].hotspotY = 7;
  images[1].hotspotX = 128;
  images[1].hotspotY = 255;
  const File cursor = test::EncodeImages(images, true);
  const IconDirectory dir = ReadIconDirectory(View(cursor));
  EXPECT_EQ(dir.type, ico::kTypeCursor);
  EXPECT_EQ(dir.entries[0].planes, 31);
  EXPECT_EQ(dir.entries[0].bitCount, 7);
  EXPECT_EQ(dir.entries[1].planes, 128);
  EXPECT_EQ(dir.entries[1].bitCount, 255);
  EXPECT_EQ(cursor[6 + 16 + ico::kBWidth], 0);
  EXPECT_EQ(cursor[6 + 16 + ico::kBColorCount], 0);
  const Bytes stored = ImageBytes(View(cursor), dir, 1);
  EXPECT_EQ(File(stored.begin(), stored.end()), png);

  // A hotspot outside its image is refused in a cursor and of no account in an icon.
  std::vector<DocumentImage> outside{ImageOf(16, 4)};
  outside[0].hotspotY = 16;
  try {
    test::EncodeImages(outside, true);
    ADD_FAILURE() << "written";
  } catch (const GlyphError& e) {
    EXPECT_STREQ(e.what(), "Hotspot 0,16 lies outside the image");
  }
  EXPECT_NO_THROW(test::EncodeImages(outside, false));
}

// An icon as other tools write the classic pair: a 32 x 32 and a 16 x 16 image at 16 colours.
File ClassicPair(bool smallFirst, std::uint16_t type = ico::kTypeIcon) {
  test::BmpSpec large = test::Bmp16();
  test::BmpSpec small = test::Bmp16();
  small.width = small.height = 16;
  const auto corner = [](int x, int y) { return x + y < 3; };
  test::DirImage l = test::DirImageOf(test::BuildIcoFrom(large, corner));
  test::DirImage s = test::DirImageOf(test::BuildIcoFrom(small, corner));
  if (type == ico::kTypeCursor) {
    l.planes = 9, l.bitCount = 10;
    s.planes = 4, s.bitCount = 5;
  }
  return smallFirst ? test::BuildIconFile(type, {s, l}) : test::BuildIconFile(type, {l, s});
}

// A 48 x 48 image at 8 bits with its AND mask rows unpadded (six bytes, not eight), as
// Pillow's bitmap icons have them, behind a 16 x 16 one of the standard layout.
File UnpaddedMaskPair() {
  DocumentImage big = ImageOf(48, 8);
  const File standard = test::EncodeImages({big});
  test::DirImage d = test::DirImageOf(standard);
  const std::size_t maskAt = 40 + 1024 + 48 * 48;
  File tight(d.bytes.begin(), d.bytes.begin() + static_cast<std::ptrdiff_t>(maskAt));
  for (int row = 0; row < 48; ++row)
    tight.insert(tight.end(), d.bytes.begin() + static_cast<std::ptrdiff_t>(maskAt + 8 * row),
                 d.bytes.begin() + static_cast<std::ptrdiff_t>(maskAt + 8 * row + 6));
  d.bytes = tight;
  d.planes = 0;
  d.bitCount = 8;
  test::DirImage small = test::DirImageOf(test::EncodeImages({ImageOf(16, 8)}));
  return test::BuildIconFile(ico::kTypeIcon, {small, d});
}

TEST(IconDocument, AFileWithNoEditComesBackByteForByte) {
  const File png48 = test::BuildPng(48, 48);
  test::DirImage deep = test::DirImageOf(test::BuildIco(32, 32, 8));
  const test::DirImage one = test::DirImageOf(test::BuildIco(32, 32, 4));
  struct Case {
    const char* name;
    File file;
  };
  const Case cases[] = {
      {"the classic pair, 16 first", ClassicPair(true)},
      {"a cursor", ClassicPair(false, ico::kTypeCursor)},
      {"all PNG",
       test::BuildIconFile(ico::kTypeIcon, {{png48, 48, 48, 0, 1, 32},
                                            {test::BuildPng(16, 16), 16, 16, 0, 1, 32}})},
      {"twins", test::BuildIconFile(ico::kTypeIcon, {one, one})},
      {"unpadded mask rows", UnpaddedMaskPair()},
      {"wPlanes 0 and odd bColorCount",
       [&] {
         deep.planes = 0;
         deep.colorCount = 7;
         return test::BuildIconFile(ico::kTypeIcon, {deep});
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IconDocument document = ReadIconDocument(View(c.file));
    EXPECT_TRUE(document.Notices().empty());
    EXPECT_EQ(Reencoded(c.file), c.file);
  }
}

// The kept images hold the buffer they were read from, so a document outlives whatever its
// reader was given: a shared buffer once the caller lets go of it, or bytes the caller
// owns, written over.
TEST(IconDocument, ADocumentOutlivesTheBytesItWasReadFrom) {
  const File file = ClassicPair(true);
  IconDocument fromShared, fromOwn;
  {
    const auto held = std::make_shared<const File>(file);
    fromShared = ReadIconDocument(held);
  }
  {
    File given = file;
    fromOwn = ReadIconDocument(View(given));
    std::fill(given.begin(), given.end(), 0xEE);
  }
  // Under the address sanitizer a document that did not hold its buffer reads freed memory.
  const std::pair<const char*, IconDocument*> documents[] = {{"shared", &fromShared},
                                                             {"the caller's", &fromOwn}};
  for (const auto& [name, document] : documents) {
    SCOPED_TRACE(name);
    EXPECT_EQ(EncodeIconDocument(*document, false), file);
    document->OpenForEditing(1);
    EXPECT_TRUE(document->Images()[1].marks.IsMarked(0, 0));
    EXPECT_FALSE(document->Images()[1].marks.IsMarked(3, 0));
  }
}

TEST(IconDocument, TheClassicPairEditsItsLargeImageAndKeepsTheOtherByteForByte) {
  for (bool smallFirst : {false, true}) {
    SCOPED_TRACE(smallFirst ? "16 first" : "32 first");
    const File file = ClassicPair(smallFirst);
    const IconDirectory dir = ReadIconDirectory(View(file));
    IconDocument document = ReadIconDocument(View(file));
    const std::size_t large = smallFirst ? 1 : 0, small = 1 - large;
    ASSERT_EQ(document.EditTarget(false), large);
    document.OpenForEditing(large);
    const DocumentImage& edited = document.Image(large);
    EXPECT_TRUE(edited.marks.IsMarked(0, 0));  // its marks come back from its mask
    EXPECT_FALSE(edited.marks.IsMarked(3, 0));
    EXPECT_FALSE(edited.NeedsEncoding());
    document.EditMarks(large).Toggle(20, 20);

    const File saved = EncodeIconDocument(document, false);
    const IconDirectory back = ReadIconDirectory(View(saved));
    const Bytes before = ImageBytes(View(file), dir, small),
                after = ImageBytes(View(saved), back, small);
    EXPECT_EQ(File(before.begin(), before.end()), File(after.begin(), after.end()));
    // The kept image's entry is as it came, all but its offset.
    EXPECT_TRUE(std::equal(file.begin() + 6 + 16 * small, file.begin() + 6 + 16 * small + 12,
                           saved.begin() + 6 + 16 * small));
    // The edited one keeps the wPlanes and wBitCount it came with.
    EXPECT_EQ(back.entries[large].planes, dir.entries[large].planes);
    EXPECT_EQ(back.entries[large].bitCount, dir.entries[large].bitCount);
    std::vector<std::uint8_t> mask;
    const Picture picture = DecodeIconDib(ImageBytes(View(saved), back, large), mask);
    EXPECT_EQ(picture.Width(), 32);
    EXPECT_EQ(mask[20 * 32 + 20], 1);
    EXPECT_EQ(mask[0], 1);
    // A cell the icon came marked keeps its own entry; a newly marked one is stored black.
    EXPECT_EQ(picture.RawPixel(1, 1), test::DefaultPixel(1, 1, 4));
    int cx = 20;
    while (test::DefaultPixel(cx, 21, 4) == 0) ++cx;  // a cell not on black already
    document.EditMarks(large).Toggle(cx, 21);
    const File again = EncodeIconDocument(document, false);
    const Picture black =
        DecodeIconDib(ImageBytes(View(again), ReadIconDirectory(View(again)), large), mask);
    EXPECT_EQ(black.RawPixel(cx, 21), 0u);
    EXPECT_EQ(black.RawPixel(1, 1), test::DefaultPixel(1, 1, 4));
  }
}

// Found by fuzzing: an edited image whose entry named another depth kept it, and the file
// written then broke a rule where we had written it.
TEST(IconDocument, AnEditedImageKeepsOnlyTheEntryFieldsThatAgreeWithIt) {
  for (const auto& [planes, bits, keep] :
       {std::tuple{0, 8, false}, {2, 4, false}, {1, 4, true}, {0, 0, true}}) {
    SCOPED_TRACE(std::to_string(planes) + ", " + std::to_string(bits));
    test::DirImage d = test::DirImageOf(test::BuildIco(32, 32, 4));
    d.planes = static_cast<std::uint16_t>(planes);
    d.bitCount = static_cast<std::uint16_t>(bits);
    const File file = test::BuildIconFile(ico::kTypeIcon, {d});
    IconDocument document = ReadIconDocument(View(file));
    document.OpenForEditing(0);
    document.EditMarks(0).Toggle(3, 4);
    const File saved = EncodeIconDocument(document, false);
    EXPECT_EQ(U16(View(saved), 10), keep ? planes : 0);
    EXPECT_EQ(U16(View(saved), 12), keep ? bits : 0);
    EXPECT_TRUE(CheckIconFile(View(saved)).Clean());
  }
}

TEST(IconDocument, ACursorKeepsItsHotspotsWhateverImageIsEdited) {
  const File file = ClassicPair(false, ico::kTypeCursor);
  IconDocument document = ReadIconDocument(View(file));
  EXPECT_TRUE(document.IsCursor());
  EXPECT_EQ(document.Images()[0].hotspotX, 9);
  EXPECT_EQ(document.Images()[0].hotspotY, 10);
  EXPECT_EQ(document.Images()[1].hotspotX, 4);
  document.OpenForEditing(1);
  document.EditMarks(1).Toggle(5, 5);
  const File saved = EncodeIconDocument(document, true);
  const IconDirectory back = ReadIconDirectory(View(saved));
  EXPECT_EQ(back.entries[0].planes, 9);
  EXPECT_EQ(back.entries[1].planes, 4);
  EXPECT_EQ(back.entries[1].bitCount, 5);
  try {
    document.OpenForEditing(2);
    ADD_FAILURE() << "opened";
  } catch (const GlyphError& e) {
    EXPECT_STREQ(e.what(), "The icon has no image 2");
  }
}

TEST(IconDocument, SaysWhyAnImageCannotBeEditedAndNamesNoneWithoutAKind) {
  const File png = test::BuildPng(48, 48);
  test::DirImage packed =
      test::DirImageOf(test::BuildIcoFrom(test::Bmp16(), [](int, int) { return false; }));
  packed.bytes[32] = 2;  // biClrUsed: a table of two entries
  const File file = test::BuildIconFile(
      ico::kTypeIcon,
      {{png, 48, 48, 0, 1, 32}, test::DirImageOf(test::BuildIco(16, 16, 4)), packed});
  IconDocument document = ReadIconDocument(View(file));
  EXPECT_EQ(document.EditTarget(false), 2u);  // by kind: the window's 32 x 32 at 4 bits
  EXPECT_EQ(document.EditTarget(true), 2u);
  EXPECT_EQ(document.WhyNotEditable(0), "it is a PNG, kept byte for byte");
  EXPECT_EQ(document.WhyNotEditable(1), "");
  EXPECT_EQ(document.WhyNotEditable(2), "its colour table is not full");
  try {
    document.OpenForEditing(0);
    ADD_FAILURE() << "opened";
  } catch (const GlyphError& e) {
    EXPECT_STREQ(e.what(), "Image 0 cannot be edited: it is a PNG, kept byte for byte");
  }
  const File pngOnly = test::BuildIconFile(ico::kTypeIcon, {{png, 48, 48, 0, 1, 32}});
  EXPECT_EQ(ReadIconDocument(View(pngOnly)).EditTarget(true), std::nullopt);
}

// The document's images change only through its operations, and each refuses what the
// image cannot take, leaving it as it was.
TEST(IconDocument, ItsOperationsRefuseWhatAnImageCannotTake) {
  IconDocument document = ReadIconDocument(View(ClassicPair(true)));
  // Marks are edited only once the image is opened for editing.
  EXPECT_THROW(document.EditMarks(1), GlyphError);
  document.OpenForEditing(1);
  document.EditMarks(1).Toggle(5, 6);
  EXPECT_TRUE(document.Image(1).marks.IsMarked(5, 6));
  EXPECT_TRUE(document.Image(1).NeedsEncoding());
  EXPECT_THROW(document.EditMarks(2), std::out_of_range);
  // A hotspot inside the image is taken; one outside is refused and changes nothing.
  document.SetHotspot(0, 15, 0);
  EXPECT_EQ(document.Image(0).hotspotX, 15);
  for (const auto& [x, y] : {std::pair{16, 0}, {0, 16}, {-1, 0}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(test::MessageOf([&, x = x, y = y] { document.SetHotspot(0, x, y); }),
              "Hotspot " + std::to_string(x) + "," + std::to_string(y) + " lies outside the image");
    EXPECT_EQ(document.Image(0).hotspotX, 15);
    EXPECT_EQ(document.Image(0).hotspotY, 0);
  }
  // Another file's image of a kind the document holds is refused, and nothing is added.
  IconDocument again = ReadIconDocument(View(ClassicPair(false)));
  EXPECT_EQ(test::MessageOf([&] { document.Append(std::move(again), "b.ico"); }),
            "The file would hold two images of 32x32 at 4 bits");
  EXPECT_EQ(document.Images().size(), 2u);
}

TEST(IconDocument, UnpaddedMaskRowsAreReadAndAnEditWritesTheStandardLayout) {
  const File file = UnpaddedMaskPair();
  IconDocument document = ReadIconDocument(View(file));
  ASSERT_EQ(document.EditTarget(true), 1u);  // the 48 x 48, not the 16 x 16
  document.OpenForEditing(1);
  const DocumentImage& image = document.Image(1);
  EXPECT_TRUE(image.otherLayout);
  EXPECT_TRUE(image.marks == ImageOf(48, 8).marks);
  document.EditMarks(1).Toggle(47, 47);
  EncodeReport report;
  const File saved = EncodeIconDocument(document, false, {}, &report);
  EXPECT_EQ(report.relaidOut, std::vector<std::size_t>{1});
  const IconDirectory back = ReadIconDirectory(View(saved));
  EXPECT_EQ(back.entries[1].bytesInRes, 40u + 1024 + 48 * 48 + 8 * 48);
  std::vector<std::uint8_t> mask;
  DecodeIconDib(ImageBytes(View(saved), back, 1), mask);
  EXPECT_EQ(mask[47 * 48 + 47], 1);
  EXPECT_EQ(mask[0], ImageOf(48, 8).marks.IsMarked(0, 0) ? 1 : 0);
}

TEST(IconDocument, EntriesThatContradictTheirImagesAreCorrectedAndSaid) {
  const test::DirImage one = test::DirImageOf(test::BuildIco(16, 16, 4));
  struct Case {
    const char* name;
    std::function<void(test::DirImage&)> change;
    std::string notice;
  };
  const Case cases[] = {
      {"a 256 written as 0 for a smaller image",
       [](test::DirImage& d) { d.width = d.height = 256; },
       "directory entries corrected to their images: image 0 (size 256x256 to 16x16)"},
      {"a size not the image's", [](test::DirImage& d) { d.width = 15; },
       "directory entries corrected to their images: image 0 (size 15x16 to 16x16)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::DirImage d = one;
    c.change(d);
    const File file = test::BuildIconFile(ico::kTypeIcon, {d});
    const IconDocument document = ReadIconDocument(View(file));
    ASSERT_EQ(document.Notices().size(), 1u);
    EXPECT_EQ(document.Notices()[0], c.notice);
    const File saved = EncodeIconDocument(document, false);
    EXPECT_EQ(saved[6], 16);
    EXPECT_EQ(saved[7], 16);
    EXPECT_TRUE(std::equal(saved.begin() + 8, saved.end(),
                           test::BuildIconFile(ico::kTypeIcon, {one}).begin() + 8));
  }

  // A byte count short of the image, and bytes no image holds.
  File shortCount = test::BuildIconFile(ico::kTypeIcon, {one});
  const std::uint32_t length = U32(View(shortCount), 6 + 8);
  PutU32(&shortCount[6 + 8], length - 100);
  shortCount.insert(shortCount.end(), {1, 2, 3});
  const IconDocument document = ReadIconDocument(View(shortCount));
  ASSERT_EQ(document.Notices().size(), 2u);
  EXPECT_EQ(document.Notices()[0],
            "directory entries corrected to their images: image 0 (byte count " +
                std::to_string(length - 100) + " to " + std::to_string(length) + ")");
  EXPECT_EQ(document.Notices()[1], "3 bytes outside any image dropped");
  EXPECT_EQ(EncodeIconDocument(document, false), test::BuildIconFile(ico::kTypeIcon, {one}));
}

TEST(IconDocument, OverlapsAndTwinsAreFoundAsGroupsInFileOrder) {
  const test::DirImage a = test::DirImageOf(test::BuildIco(32, 32, 4));
  const test::DirImage b = test::DirImageOf(test::BuildIco(16, 16, 4));
  // Images 0, 2 and 4 are one kind; 1 and 3 another.
  const File file = test::BuildIconFile(ico::kTypeIcon, {a, b, a, b, a});
  const IconDocument document = ReadIconDocument(View(file));
  const std::vector<std::vector<std::size_t>> twins{{0, 2, 4}, {1, 3}};
  EXPECT_EQ(document.Twins(), twins);
  EXPECT_TRUE(document.Overlaps().empty());
  const File twice = test::ListedTwice(test::BuildIco(32, 32, 4));
  const IconDocument listed = ReadIconDocument(View(twice));
  EXPECT_EQ(listed.Overlaps(), (std::vector<std::vector<std::size_t>>{{0, 1}}));
  // Both are kept: written, each has the one image's bytes of its own.
  const File saved = EncodeIconDocument(listed, false);
  EXPECT_EQ(ImageBytes(View(saved), ReadIconDirectory(View(saved)), 1).size(),
            ImageBytes(View(twice), ReadIconDirectory(View(twice)), 0).size());
}

TEST(IconDocument, TheBlackRuleGivesUpAnEntryOnlyMarkedCellsUse) {
  // Entry 1 is used only by cell (0, 0); the table has no black.
  std::vector<TColor> table(16);
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = RGB(10, 20, static_cast<std::uint8_t>(30 + i));
  Picture p = Picture::Bitmap(32, 32, 4, table);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) p.SetRawPixel(x, y, static_cast<std::uint32_t>(2 + (x + y) % 14));
  p.SetRawPixel(0, 0, 1);
  p.SetRawPixel(1, 0, 0);
  DocumentImage image = DocumentImage::FromPicture(p);
  EXPECT_EQ(ChooseBlack(image), std::nullopt);
  image.marks.Mark(0, 0);
  image.marks.Mark(1, 0);
  // Entries 0 and 1 are used only by marked cells: the lowest is freed.
  std::optional<BlackEntry> black = ChooseBlack(image);
  ASSERT_TRUE(black);
  EXPECT_EQ(black->kind, BlackEntry::Kind::FreedEntry);
  EXPECT_EQ(black->index, 0);
  const Picture out = PictureWithBlack(image, black);
  EXPECT_EQ(out.RawPixel(0, 0), 0u);
  EXPECT_EQ(out.RawPixel(1, 0), 0u);
  EXPECT_EQ(out.RawPixel(2, 0), p.RawPixel(2, 0));
  const File file = test::EncodeImages({image});
  EXPECT_EQ(U32(View(file), 62), 0u);  // the freed entry is written black
  EXPECT_EQ(file[62 + 4], GetBValue(table[1]));
  // An image that came from an icon keeps its table whole.
  image.bytes = File{1};
  black = ChooseBlack(image);
  ASSERT_TRUE(black);
  EXPECT_EQ(black->kind, BlackEntry::Kind::NearestToBlack);
  // A cell marked in the icon as it came keeps its entry.
  image.keptMarks = Mask(32, 32);
  image.keptMarks.Mark(0, 0);
  EXPECT_EQ(PictureWithBlack(image, black).RawPixel(0, 0), 1u);
}

TEST(IconDocument, TheBlackRuleFreesTheLowestEntryNoOpaqueCellUsesWhereverItLies) {
  // 48 x 48 at 8 bits with no black: which entries the opaque cells leave free decides the
  // answer, however it is searched for; a count of every opaque cell is the reference.
  std::vector<TColor> table(256);
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = RGB(static_cast<std::uint8_t>(1 + i % 200), 40, 50);
  struct Case {
    const char* what;
    int firstEntry;  // cell i (rows top first) uses firstEntry + i % spread
    int spread;
    int markedCells;  // the first cells, rows top first, are marked
    bool markedOwn;   // marked cell i uses entry i instead
    BlackEntry::Kind kind;
  } cases[] = {
      {"entry 0 free", 1, 100, 1, false, BlackEntry::Kind::FreedEntry},
      {"the first five used", 0, 5, 1, false, BlackEntry::Kind::FreedEntry},
      {"the first twenty used", 0, 20, 1, false, BlackEntry::Kind::FreedEntry},
      {"the first entries used only by marked cells", 40, 100, 30, true,
       BlackEntry::Kind::FreedEntry},
      {"many marked cells of the first entries", 0, 2, 300, false, BlackEntry::Kind::FreedEntry},
      {"every entry used", 0, 256, 1, false, BlackEntry::Kind::NearestToBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture p = Picture::Bitmap(48, 48, 8, table);
    DocumentImage image = DocumentImage::FromPicture(p);
    std::vector<int> uses(256);
    for (int i = 0; i < 48 * 48; ++i) {
      const int x = i % 48, y = i / 48;
      const bool marked = i < c.markedCells;
      const auto entry = static_cast<std::uint32_t>(
          marked && c.markedOwn ? i : (c.firstEntry + i % c.spread) % 256);
      image.picture.SetRawPixel(x, y, entry);
      if (marked)
        image.marks.Mark(x, y);
      else
        ++uses[entry];
    }
    const int firstFree = static_cast<int>(std::find(uses.begin(), uses.end(), 0) - uses.begin());
    const int expected =
        c.kind == BlackEntry::Kind::FreedEntry ? firstFree : image.picture.NearestIndex(clBlack);
    ASSERT_EQ(firstFree < 256, c.kind == BlackEntry::Kind::FreedEntry);
    const std::optional<BlackEntry> black = ChooseBlack(image);
    ASSERT_TRUE(black);
    EXPECT_EQ(black->kind, c.kind);
    EXPECT_EQ(black->index, expected);
  }
}

}  // namespace
}  // namespace gw
