// Icon sets and cursors in memory: every kind of the table with its exact directory fields,
// the one-image layout kept inside a set, the entries' marks, and icon files opened whole.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/icon_encoder.h"
#include "core/icon_layout.h"
#include "core/icon_set.h"
#include "platform/bmp_codec.h"
#include "platform/errors.h"
#include "platform/icon_directory.h"
#include "support/bmp_builder.h"
#include "support/icon_builder.h"
#include "support/icon_set_builder.h"

namespace gw {
namespace {

using File = std::vector<std::uint8_t>;

// A table whose entry 0 is black and whose other entries are all distinct and not black.
std::vector<TColor> TableOf(int bitCount) {
  // Entry 0 is never assigned below. It keeps the vector's zero initial value, which is black.
  std::vector<TColor> t(std::size_t{1} << bitCount);
  // Red is i itself, so no two entries match and none from 1 up is black. Entry 5, for example, is
  // red 5, green 250, blue 186 (5 * 37 + 1).
  for (std::size_t i = 1; i < t.size(); ++i)
    t[i] = RGB(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
               static_cast<std::uint8_t>(i * 37 + 1));
  return t;
}

// The remainder keeps the index inside the table at each depth: cell (5, 3) gives 30, which is
// entry 14 at 4 bits and entry 0 at 1 bit.
int IndexAt(int x, int y, int bitCount) {
  return (x * 3 + y * 5) % (1 << bitCount);
}

// Pixels are set by raw index, not by colour, so a test can compare the stored indices with
// IndexAt directly.
Picture PictureOf(int size, int bitCount) {
  Picture p = Picture::Bitmap(size, size, bitCount, TableOf(bitCount));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      p.SetRawPixel(x, y, static_cast<std::uint32_t>(IndexAt(x, y, bitCount)));
  return p;
}

// The marks run in slanted lines, such as (0, 0), (7, 0), (5, 1) and (3, 2), so swapped axes or a
// flipped row order would show up in the mask.
bool MarkedAt(int x, int y) {
  return (x + 2 * y) % 7 == 0;
}

// Toggle flips a mark. Each cell is visited once on a new entry, so a cell ends up marked exactly
// where MarkedAt says so.
SetEntry EntryOf(int size, int bitCount) {
  SetEntry e = SetEntry::FromPicture(PictureOf(size, bitCount));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (MarkedAt(x, y)) e.Toggle(x, y);
  return e;
}

Bytes View(const File& f) {
  return Bytes(f.data(), f.size());
}

TEST(IconSet, EveryKindIsWrittenWithExactFieldsAndReadsBackWithItsIndicesAndMask) {
  std::vector<SetEntry> entries;
  for (int size : kSetSizes)
    for (int bits : kSetBitCounts) entries.push_back(EntryOf(size, bits));
  const File file = EncodeIconSet(entries, false);
  const IconDirectory dir = ReadIconDirectory(View(file));
  ASSERT_EQ(dir.entries.size(), entries.size());
  EXPECT_EQ(dir.type, ico::kTypeIcon);

  // The images start after the 6-byte directory header and one 16-byte record per image. The loop
  // then moves this on by each computed length, which requires images in list order with no gaps.
  std::size_t expectedOffset = 6 + 16 * entries.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int size = entries[i].width, bits = static_cast<int>(entries[i].bitCount);
    SCOPED_TRACE(KindText(size, size, entries[i].bitCount));
    // These four fields are read from the file's raw bytes, so the stored values themselves are
    // checked and not the directory reader's view of them.
    const std::uint8_t* raw = file.data() + 6 + 16 * i;
    // A one-byte field cannot hold 256, so that size is stored as 0.
    EXPECT_EQ(raw[ico::kBWidth], size == 256 ? 0 : size);
    EXPECT_EQ(raw[ico::kBHeight], size == 256 ? 0 : size);
    // The same limit applies to the colour count: 2 and 16 are stored as they are, 256 colours as
    // 0.
    EXPECT_EQ(raw[ico::kBColorCount], bits == 8 ? 0 : 1 << bits);
    EXPECT_EQ(raw[ico::kBReserved], 0);
    EXPECT_EQ(dir.entries[i].planes, 1);
    EXPECT_EQ(dir.entries[i].bitCount, bits);
    // Rows are padded to whole 4-byte units. A 24-pixel row at 4 bits is 96 bits, or 12 bytes; at
    // 1 bit its 3 bytes of pixels grow to 4.
    const std::size_t stride = (static_cast<std::size_t>(size) * bits + 31) / 32 * 4;
    const std::size_t maskStride = (static_cast<std::size_t>(size) + 31) / 32 * 4;
    // Header, table of 4-byte colours, then colour rows and mask rows. For 32 x 32 at 4 bits this
    // is 40 + 64 + (16 + 4) * 32 = 744.
    const std::size_t length =
        40 + (std::size_t{4} << bits) + (stride + maskStride) * static_cast<std::size_t>(size);
    EXPECT_EQ(dir.entries[i].bytesInRes, length);
    EXPECT_EQ(dir.entries[i].imageOffset, expectedOffset);
    expectedOffset += length;

    const Bytes image = ImageBytes(View(file), dir, i);
    // biSizeImage covers the colour rows and the mask rows together but not the header or table:
    // 640 of the 744 bytes for 32 x 32 at 4 bits.
    EXPECT_EQ(U32(image, bmp::kBiSizeImage), length - 40 - (std::size_t{4} << bits));
    std::vector<std::uint8_t> mask;
    const Picture back = DecodeIconDib(image, mask);
    ASSERT_EQ(back.Width(), size);
    EXPECT_EQ(back.ColorTable(), TableOf(bits));
    // Mismatches are counted and checked once per image; a check per cell could print thousands of
    // failures for a 256 x 256 image.
    int wrong = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const bool marked = MarkedAt(x, y);
        // Transparent cells hold the table's black, entry 0.
        const std::uint32_t want = marked ? 0u : static_cast<std::uint32_t>(IndexAt(x, y, bits));
        wrong += back.RawPixel(x, y) != want;
        // The decoded mask has one value per cell, row by row from the top, with 1 for
        // transparent.
        wrong += mask[static_cast<std::size_t>(y * size + x)] != (marked ? 1 : 0);
      }
    EXPECT_EQ(wrong, 0);
  }
  // After the last image the running offset must equal the file size, so nothing may follow the
  // images.
  EXPECT_EQ(expectedOffset, file.size());
}

TEST(IconSet, AOneImageSetHoldsTheOneImageIconsBytesBehindExactDirectoryFields) {
  for (const IconKind& kind : kIconKinds) {
    SCOPED_TRACE(kind.size);
    // Marked cells already hold black, as the one-image writer's copy has them.
    Picture picture = PictureOf(kind.size, kind.bitCount);
    // The entry is made before the loop blackens cells in picture. Its marked cells therefore
    // still have their own indices here, and the set writer has to store them as black itself for
    // the bytes to agree.
    SetEntry entry = SetEntry::FromPicture(picture);
    Mask grid;
    for (int y = 0; y < kind.size; ++y)
      for (int x = 0; x < kind.size; ++x)
        if (MarkedAt(x, y)) {
          entry.Toggle(x, y);
          grid.Mark(x, y);
          picture.SetRawPixel(x, y, 0);
        }
    const File bmp = EncodeBmp(picture);
    // The first 54 bytes of the BMP are its 14-byte file header and 40-byte info header. What
    // follows is the colour table and then the rows, which are passed on separately.
    const std::span<const std::uint8_t> rest(bmp.data() + 54, bmp.size() - 54);
    const File one = EncodeIcon(kind, rest.first(kind.tableBytes), rest.subspan(kind.tableBytes),
                                grid, std::nullopt);
    const File set = EncodeIconSet(std::vector<SetEntry>{entry}, false);
    // The sizes must agree before the comparison below, because std::equal is given no end for the
    // second range and would read past it if that file were shorter.
    ASSERT_EQ(set.size(), one.size());
    // With one image the data starts at 6 + 16 = 22. Comparing from there first separates a
    // difference in the image from one in the directory.
    EXPECT_TRUE(std::equal(set.begin() + 22, set.end(), one.begin() + 22));
    // Only wPlanes and wBitCount differ: 0 in the one-image icon, exact in a set.
    File patched = one;
    // The record starts at byte 6, with wPlanes 4 bytes into it and wBitCount 6 bytes in, hence
    // offsets 10 and 12.
    PutU16(&patched[10], 1);
    PutU16(&patched[12], static_cast<std::uint16_t>(kind.bitCount));
    EXPECT_EQ(set, patched);
  }
}

TEST(IconSet, RefusesAnEmptyListTwoImagesOfOneKindAndPicturesOfNoKind) {
  const File png = test::BuildPng(32, 32);
  struct Case {
    const char* name;
    std::vector<SetEntry> entries;
    std::string message;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "Icon image is not valid"});
  // The two equal kinds are kept apart by a 16 x 16 image, so a check of neighbours alone would
  // miss them.
  cases.push_back({"same size and depth",
                   {EntryOf(32, 4), EntryOf(16, 4), EntryOf(32, 4)},
                   "The file would hold two images of 32x32 at 4 bits"});
  // Stored images count as kinds too, by the size and depth they are given.
  cases.push_back(
      {"two PNG of one size",
       {SetEntry::Stored(png, 32, 32, 32, true), SetEntry::Stored(png, 32, 32, 32, true)},
       "The file would hold two images of 32x32 at 32 bits"});
  // 32 and 16 are both sizes of the table, so it is the unequal sides that get this picture
  // refused.
  cases.push_back({"not square",
                   {SetEntry::FromPicture(Picture::Bitmap(32, 16, 4, TableOf(4)))},
                   std::string("A 32x16 at 4 bits picture is no kind of icon image (square 16, 24, "
                               "32, 48, 64, 128 or 256 pixels at 1, 4 or 8 bits)")});
  cases.push_back({"no size of the table",
                   {SetEntry::FromPicture(Picture::Bitmap(20, 20, 8, TableOf(8)))},
                   "A 20x20 at 8 bits picture is no kind of icon image (square 16, 24, 32, 48, 64, "
                   "128 or 256 pixels at 1, 4 or 8 bits)"});
  cases.push_back(
      {"direct colour",
       {SetEntry::FromPicture(Picture::Bitmap(32, 32, 24))},
       "A 32x32 at 24 bits picture is no kind of icon image (square 16, 24, 32, 48, 64, "
       "128 or 256 pixels at 1, 4 or 8 bits)"});
  // The PNG itself is 32 x 32; the refusal and its message go by the 300 x 32 given to Stored.
  cases.push_back({"stored image larger than a directory entry holds",
                   {SetEntry::Stored(png, 300, 32, 32, false)},
                   "A 300x32 at 32 bits picture is no kind of icon image (square 16, 24, 32, 48, "
                   "64, 128 or 256 pixels at 1, 4 or 8 bits)"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      EncodeIconSet(c.entries, false);
      // ADD_FAILURE records the missing exception without leaving the loop, so the remaining cases
      // still run.
      ADD_FAILURE() << "written";
    } catch (const GlyphError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // One size at two depths is two kinds.
  EXPECT_NO_THROW(EncodeIconSet(std::vector<SetEntry>{EntryOf(32, 4), EntryOf(32, 8)}, false));
}

TEST(IconSet, PngImagesAndCursorHotspotsAreWrittenAsGiven) {
  const File png = test::BuildPng(256, 256);
  std::vector<SetEntry> entries{EntryOf(32, 1), SetEntry::Stored(png, 256, 256, 32, true)};
  // The hotspots sit on the edge of the valid range: 31 is the last column of a 32-pixel image,
  // and 255 below is the last row of a 256-pixel one.
  entries[0].hotspotX = 31;
  entries[0].hotspotY = 7;
  entries[1].hotspotX = 128;
  entries[1].hotspotY = 255;
  const File cursor = EncodeIconSet(entries, true);
  const IconDirectory dir = ReadIconDirectory(View(cursor));
  EXPECT_EQ(dir.type, ico::kTypeCursor);
  // A cursor's directory keeps the hotspot in the two words where an icon has planes and bit
  // count, so the reader's planes is x and its bitCount is y.
  EXPECT_EQ(dir.entries[0].planes, 31);
  EXPECT_EQ(dir.entries[0].bitCount, 7);
  EXPECT_EQ(dir.entries[1].planes, 128);
  EXPECT_EQ(dir.entries[1].bitCount, 255);
  // The second record starts at 6 + 16 = 22. Its width of 256 is stored as 0.
  EXPECT_EQ(cursor[6 + 16 + ico::kBWidth], 0);
  EXPECT_EQ(cursor[6 + 16 + ico::kBColorCount], 0);
  const Bytes stored = ImageBytes(View(cursor), dir, 1);
  EXPECT_EQ(File(stored.begin(), stored.end()), png);

  // A hotspot outside its image is refused in a cursor and of no account in an icon.
  std::vector<SetEntry> outside{EntryOf(16, 4)};
  // Rows run from 0 to 15, so 16 is the first value outside.
  outside[0].hotspotY = 16;
  try {
    EncodeIconSet(outside, true);
    ADD_FAILURE() << "written";
  } catch (const GlyphError& e) {
    EXPECT_STREQ(e.what(), "Hotspot 0,16 lies outside the image");
  }
  EXPECT_NO_THROW(EncodeIconSet(outside, false));

  // The same entries, hotspots still set, are now written as an icon: the two words go back to
  // planes and depth.
  const File icon = EncodeIconSet(entries, false);
  const IconDirectory iconDir = ReadIconDirectory(View(icon));
  EXPECT_EQ(iconDir.entries[1].planes, 1);
  EXPECT_EQ(iconDir.entries[1].bitCount, 32);
}

TEST(SetEntry, AnIndexMarksOnlyItsEntryWhereTheTableRepeatsAColour) {
  std::vector<TColor> table = TableOf(4);
  table[5] = table[3];
  Picture p = Picture::Bitmap(16, 16, 4, table);
  // Each of the indices 0 to 7 occurs twice in a row of 16, so 32 times in the picture.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) p.SetRawPixel(x, y, static_cast<std::uint32_t>((x + y) % 8));
  // Returns the number of marked cells and the number whose mark disagrees with "uses this index".
  // Index -1 matches no cell, so calls with it use just the first number.
  const auto countMarked = [](const SetEntry& e, int index) {
    int wrong = 0, marked = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const bool uses = static_cast<int>(e.picture.RawPixel(x, y)) == index;
        marked += e.IsMarked(x, y);
        wrong += e.IsMarked(x, y) != uses;
      }
    return std::pair{marked, wrong};
  };
  SetEntry byIndex = SetEntry::FromPicture(p);
  EXPECT_EQ(byIndex.MarkIndex(3), 32);
  EXPECT_EQ(countMarked(byIndex, 3), (std::pair{32, 0}));

  SetEntry byColour = SetEntry::FromPicture(p);
  // Entries 3 and 5 share the colour, so 32 + 32 cells are marked, against 32 when marking by
  // index.
  EXPECT_EQ(byColour.MarkColor(table[3]), 64);
  // A pick on a transparent cell changes nothing; on an opaque one takes every cell of its
  // colour, whichever entry holds it.
  SetEntry picked = SetEntry::FromPicture(p);
  picked.Toggle(3, 0);
  picked.MarkMatching(3, 0);
  EXPECT_EQ(countMarked(picked, -1).first, 1);
  // Cell (5, 0) holds entry 5, yet the cells of entry 3 are taken as well. Cell (3, 0) was marked
  // already and must stay so: flipping it would leave 63.
  picked.MarkMatching(5, 0);
  EXPECT_EQ(countMarked(picked, -1).first, 64);
}

// An icon as other tools write the classic pair: a 32 x 32 and a 16 x 16 image at 16 colours.
File ClassicPair(bool smallFirst, std::uint16_t type = ico::kTypeIcon) {
  test::BmpSpec large = test::Bmp16();
  test::BmpSpec small = test::Bmp16();
  small.width = small.height = 16;
  // Marks the six cells nearest the top left corner. Cell (1, 1) is inside and (3, 0) is just
  // outside, which the tests below rely on.
  const auto corner = [](int x, int y) { return x + y < 3; };
  test::DirImage l = test::DirImageOf(test::BuildIcoFrom(large, corner));
  test::DirImage s = test::DirImageOf(test::BuildIcoFrom(small, corner));
  // For a cursor these two fields carry the hotspots: 9,10 for the large image and 4,5 for the
  // small one.
  if (type == ico::kTypeCursor) {
    l.planes = 9, l.bitCount = 10;
    s.planes = 4, s.bitCount = 5;
  }
  return smallFirst ? test::BuildIconFile(type, {s, l}) : test::BuildIconFile(type, {l, s});
}

TEST(OpenIconSet, TheClassicPairEditsItsLargeImageAndKeepsTheOtherByteForByte) {
  for (bool smallFirst : {false, true}) {
    SCOPED_TRACE(smallFirst ? "16 first" : "32 first");
    const File file = ClassicPair(smallFirst);
    const IconDirectory dir = ReadIconDirectory(View(file));
    OpenedSet set = OpenIconSet(View(file), std::nullopt);
    const std::size_t large = smallFirst ? 1 : 0, small = 1 - large;
    // The 32 x 32 image is chosen whether it comes first or second. This is fatal on failure
    // because the checks below index by large and small.
    ASSERT_EQ(set.edited, large);
    ASSERT_EQ(set.entries.size(), 2u);
    EXPECT_FALSE(set.entries[large].IsStored());
    EXPECT_TRUE(set.entries[large].IsMarked(0, 0));  // its marks come back from its mask
    EXPECT_FALSE(set.entries[large].IsMarked(3, 0));
    // Cell (20, 20) lies outside the marked corner, so this toggle marks it.
    set.entries[large].Toggle(20, 20);

    const File saved = EncodeIconSet(set.entries, set.cursor);
    const IconDirectory back = ReadIconDirectory(View(saved));
    const Bytes before = ImageBytes(View(file), dir, small),
                after = ImageBytes(View(saved), back, small);
    // Each image is found through its own file's directory, so the comparison holds even if its
    // offset moved.
    EXPECT_EQ(File(before.begin(), before.end()), File(after.begin(), after.end()));
    std::vector<std::uint8_t> mask;
    const Picture edited = DecodeIconDib(ImageBytes(View(saved), back, large), mask);
    EXPECT_EQ(edited.Width(), 32);
    EXPECT_EQ(mask[20 * 32 + 20], 1);
    EXPECT_EQ(mask[0], 1);
    // A cell the icon came marked keeps its own entry; a newly marked one is stored black.
    EXPECT_EQ(edited.RawPixel(1, 1), test::DefaultPixel(1, 1, 4));
    int cx = 20;
    while (test::DefaultPixel(cx, 21, 4) == 0) ++cx;  // a cell not on black already
    set.entries[large].Toggle(cx, 21);
    // A second save from the same entries: the earlier save must not have changed what they hold.
    const File again = EncodeIconSet(set.entries, set.cursor);
    const Picture black =
        DecodeIconDib(ImageBytes(View(again), ReadIconDirectory(View(again)), large), mask);
    EXPECT_EQ(black.RawPixel(cx, 21), 0u);
    EXPECT_EQ(black.RawPixel(1, 1), test::DefaultPixel(1, 1, 4));
  }
}

TEST(OpenIconSet, ACursorKeepsItsHotspotsAndAnImageNumberChoosesTheEditedOne) {
  const File file = ClassicPair(false, ico::kTypeCursor);
  // Image numbers count from 0, so 1 is the 16 x 16 image, which would not be picked without a
  // number.
  const OpenedSet set = OpenIconSet(View(file), std::size_t{1});
  EXPECT_TRUE(set.cursor);
  EXPECT_EQ(set.edited, 1u);
  EXPECT_EQ(set.entries[0].hotspotX, 9);
  EXPECT_EQ(set.entries[0].hotspotY, 10);
  EXPECT_EQ(set.entries[1].hotspotX, 4);
  const File saved = EncodeIconSet(set.entries, true);
  const IconDirectory back = ReadIconDirectory(View(saved));
  EXPECT_EQ(back.entries[1].planes, 4);
  EXPECT_EQ(back.entries[1].bitCount, 5);

  // Two images have the numbers 0 and 1, so 2 is the first one past the end. The message repeats
  // the number as passed.
  try {
    OpenIconSet(View(file), std::size_t{2});
    ADD_FAILURE() << "opened";
  } catch (const GlyphError& e) {
    EXPECT_STREQ(e.what(), "The icon has no image 2");
  }
}

TEST(OpenIconSet, AFileWithNoImageTheWindowEditsOpensOnNone) {
  const File png = test::BuildPng(48, 48);
  const File file = test::BuildIconFile(
      ico::kTypeIcon, {{png, 48, 48, 0, 1, 32}, test::DirImageOf(test::BuildIco(16, 16, 4))});
  const OpenedSet set = OpenIconSet(View(file), std::nullopt);
  // An edited index equal to the number of entries means that no image is open for editing, so it
  // must be compared with the size before it is used as an index.
  EXPECT_EQ(set.edited, set.entries.size());
  EXPECT_TRUE(set.entries[0].IsStored());
  // A 16 x 16 image is a kind of the set, opened when asked for by number or for any kind.
  EXPECT_EQ(OpenIconSet(View(file), std::size_t{1}).edited, 1u);
  // The third argument widens the automatic choice to any kind of the set, which lets the 16 x 16
  // image be found without its number.
  EXPECT_EQ(OpenIconSet(View(file), std::nullopt, true).edited, 1u);
  // Asking by number for the stored PNG is an error, whereas leaving the choice open gives a set
  // with nothing edited.
  EXPECT_THROW(OpenIconSet(View(file), std::size_t{0}), GlyphError);
}

}  // namespace
}  // namespace gw
