#include "core/mask.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/picture.h"

namespace gw {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(MaskTest, TogglesMarksAndClearsOnlyCellsOfItsPicture) {
  Mask mask(51, 51);
  EXPECT_EQ(mask.Width(), 51);
  EXPECT_FALSE(mask.Any());
  mask.Toggle(3, 4);
  EXPECT_TRUE(mask.IsMarked(3, 4));
  EXPECT_FALSE(mask.IsMarked(4, 3));  // x is the column, y the row
  mask.Toggle(3, 4);
  EXPECT_FALSE(mask.IsMarked(3, 4));
  mask.Mark(50, 50);
  mask.Mark(50, 50);
  EXPECT_TRUE(mask.IsMarked(50, 50));
  EXPECT_EQ(mask.MarkedCount(), 1);

  const Mask before = mask;
  for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {51, 0}, {0, 51}, {51, 51}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    mask.Toggle(x, y);
    mask.Mark(x, y);
    EXPECT_FALSE(mask.IsMarked(x, y));
    EXPECT_EQ(mask, before);
  }
  mask.Clear();
  EXPECT_FALSE(mask.Any());
  EXPECT_EQ(mask, Mask(51, 51));
  // Sized to its picture; masks of any sizes are equal when they mark the same cells, and a
  // mask of no cells holds no mark.
  Mask tall(3, 4), wide(4, 3);
  EXPECT_EQ(tall, wide);
  tall.Mark(2, 3);
  EXPECT_NE(tall, wide);
  wide.Mark(2, 2);
  tall.Toggle(2, 3);
  tall.Mark(2, 2);
  EXPECT_EQ(tall, wide);
  Mask none;
  none.Mark(0, 0);
  EXPECT_FALSE(none.Any());
}

TEST(MaskTest, AMaskOfAnySizeAddressesItsCellsColumnByColumn) {
  // 256 a side, far beyond the window's 51: every corner is its own cell.
  for (const auto& [w, h] : {std::pair{256, 256}, {20, 3}, {3, 20}, {1, 1}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Mask mask(w, h);
    mask.Mark(w - 1, 0);
    mask.Mark(0, h - 1);
    mask.Mark(w - 1, h - 1);
    mask.Mark(w, 0);  // outside
    mask.Mark(0, h);
    std::vector<std::pair<int, int>> visited;
    mask.ForEachMarked(w, h, [&](int x, int y) { visited.emplace_back(x, y); });
    std::vector<std::pair<int, int>> expected;
    if (w == 1 && h == 1)
      expected = {{0, 0}};
    else
      expected = {{0, h - 1}, {w - 1, 0}, {w - 1, h - 1}};
    EXPECT_EQ(visited, expected);
  }
}

TEST(MaskTest, MarkEntriesMarksEveryCellOfTheEntriesWithinItsBoundsAndCountsThem) {
  // Row y holds entries y*4 .. y*4+3, with entry 5 in two more places.
  Picture picture = Picture::Bitmap(4, 3, 4, std::vector<TColor>(16, clBlack));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) picture.SetRawPixel(x, y, static_cast<std::uint32_t>(y * 4 + x));
  picture.SetRawPixel(0, 2, 5);
  picture.SetRawPixel(3, 2, 5);
  EntrySet entries{};
  entries[5] = entries[10] = true;

  Mask mask(4, 3);
  mask.Mark(1, 1);  // entry 5, marked already: still counted
  EXPECT_EQ(mask.MarkEntries(picture, 4, 3, entries), 4);
  Mask expected(4, 3);
  for (const auto& [x, y] : {std::pair{1, 1}, {0, 2}, {3, 2}, {2, 2}}) expected.Mark(x, y);
  EXPECT_EQ(mask, expected);

  // Bounds narrower than the picture leave the cells beyond them alone.
  Mask narrow(4, 3);
  EXPECT_EQ(narrow.MarkEntries(picture, 3, 3, entries), 3);
  EXPECT_FALSE(narrow.IsMarked(3, 2));
  // Bounds wider than the picture read no index beyond it.
  Mask wide(4, 3);
  EXPECT_EQ(wide.MarkEntries(picture, 51, 51, entries), 4);
  EXPECT_EQ(wide, expected);
  // A mask smaller than its picture marks only its own cells.
  Mask small(2, 2);
  EXPECT_EQ(small.MarkEntries(picture, 4, 3, entries), 1);
  EXPECT_TRUE(small.IsMarked(1, 1));
}

TEST(MaskTest, MarkEntriesAgreesWithACellByCellWalkForOneEntryOrMany) {
  // 19 x 13 at 8 bits, so that rows are searched across and past whole words.
  Picture picture = Picture::Bitmap(19, 13, 8, std::vector<TColor>(256, clBlack));
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 19; ++x)
      picture.SetRawPixel(x, y, static_cast<std::uint32_t>((x * 7 + y * 3) % 11));
  const std::vector<std::vector<int>> cases = {{0}, {4}, {10}, {200}, {3, 4}, {0, 5, 9}};
  for (const std::vector<int>& chosen : cases) {
    for (const bool markedBefore : {false, true}) {
      SCOPED_TRACE(std::to_string(chosen.front()) + (chosen.size() > 1 ? " and more" : "") +
                   (markedBefore ? ", some marked before" : ""));
      EntrySet entries{};
      for (int e : chosen) entries[static_cast<std::size_t>(e)] = true;
      Mask mask(19, 13), expected(19, 13);
      if (markedBefore)
        for (int x = 0; x < 19; x += 2) {
          mask.Mark(x, x % 13);
          expected.Mark(x, x % 13);
        }
      int matching = 0;
      for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 19; ++x)
          if (entries[picture.RawPixel(x, y)]) {
            expected.Mark(x, y);
            ++matching;
          }
      EXPECT_EQ(mask.MarkEntries(picture, 19, 13, entries), matching);
      EXPECT_EQ(mask, expected);
      EXPECT_EQ(mask.MarkedCount(), expected.MarkedCount());
      int visited = 0;
      mask.ForEachMarked(19, 13, [&](int x, int y) {
        ++visited;
        EXPECT_TRUE(expected.IsMarked(x, y));
      });
      EXPECT_EQ(visited, expected.MarkedCount());
    }
  }
}

TEST(MaskTest, MarkEntriesAgreesWithACellByCellWalkWhereMatchesTurnFromSparseToDense) {
  // Entry 1 is rare in the top rows and most of the bottom ones, so that the searches find
  // it sparse and then dense; the bounds cut the rows short or take them whole.
  constexpr int kWidth = 40, kHeight = 20;
  Picture picture = Picture::Bitmap(kWidth, kHeight, 8, std::vector<TColor>(256, clBlack));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool one = y < 6 ? (x * 13 + y) % 37 == 0 : (x + y) % 3 != 0;
      picture.SetRawPixel(x, y, one ? 1u : 2u);
    }
  struct Bounds {
    int columns, rows;
  };
  for (const Bounds b : {Bounds{kWidth, kHeight}, Bounds{37, 18}, Bounds{9, kHeight}}) {
    SCOPED_TRACE(std::to_string(b.columns) + " x " + std::to_string(b.rows));
    EntrySet entries{};
    entries[1] = true;
    Mask mask(kWidth, kHeight), expected(kWidth, kHeight);
    // A cell marked before, in a row the dense walk goes over again.
    mask.Mark(1, 10);
    expected.Mark(1, 10);
    int matching = 0;
    for (int y = 0; y < b.rows; ++y)
      for (int x = 0; x < b.columns; ++x)
        if (picture.RawPixel(x, y) == 1) {
          expected.Mark(x, y);
          ++matching;
        }
    EXPECT_EQ(mask.MarkEntries(picture, b.columns, b.rows, entries), matching);
    EXPECT_EQ(mask, expected);
    EXPECT_EQ(mask.MarkedCount(), expected.MarkedCount());
  }
}

TEST(MaskTest, AMaskMarkedAndClearedAgainEqualsOneNeverMarked) {
  Mask touched(48, 48);
  touched.Toggle(47, 0);
  touched.Toggle(47, 0);
  EXPECT_FALSE(touched.Any());
  EXPECT_EQ(touched.MarkedCount(), 0);
  EXPECT_EQ(touched, Mask(48, 48));
  EXPECT_EQ(Mask(48, 48), touched);
  int visited = 0;
  touched.ForEachDifference(Mask(48, 48), [&](int, int) { ++visited; });
  EXPECT_EQ(visited, 0);
  std::vector<std::uint8_t> packed(touched.AndMaskBytes(), 0xAA);
  touched.PackAndMask(packed);
  EXPECT_EQ(packed, std::vector<std::uint8_t>(touched.AndMaskBytes(), 0));
  // And a difference against a mask never marked is every marked cell of the other.
  touched.Mark(3, 5);
  std::vector<std::pair<int, int>> differences;
  Mask(48, 48).ForEachDifference(touched, [&](int x, int y) { differences.emplace_back(x, y); });
  EXPECT_EQ(differences, (std::vector<std::pair<int, int>>{{3, 5}}));
}

TEST(MaskTest, VisitsEveryMarkedCellWithinItsBoundsColumnByColumn) {
  Mask mask(51, 51);
  for (int y = 8; y < 16; ++y) mask.Mark(2, y);  // eight in a row: one word of the column
  mask.Mark(0, 50);
  mask.Mark(5, 7);
  mask.Mark(50, 0);
  mask.Mark(3, 47);
  std::vector<std::pair<int, int>> visited;
  mask.ForEachMarked(48, 48, [&](int x, int y) { visited.emplace_back(x, y); });
  std::vector<std::pair<int, int>> expected;
  for (int y = 8; y < 16; ++y) expected.emplace_back(2, y);
  expected.emplace_back(3, 47);
  expected.emplace_back(5, 7);
  EXPECT_EQ(visited, expected);  // (0, 50) and (50, 0) lie beyond the bounds
  int all = 0;
  mask.ForEachMarked(99, 99, [&](int, int) { ++all; });
  EXPECT_EQ(all, mask.MarkedCount());
}

TEST(MaskTest, PacksAsAnAndMaskBottomRowFirstBitSevenLeftmostRowsPaddedToFourBytes) {
  struct Case {
    int size;
    std::size_t rowBytes;  // with the padding
    std::size_t dataBytes;
  };
  for (const Case& c : {Case{32, 4, 4}, Case{48, 8, 6}, Case{20, 4, 3}, Case{40, 8, 5},
                        Case{96, 12, 12}, Case{256, 32, 32}}) {
    SCOPED_TRACE(c.size);
    const int last = c.size - 1;
    Mask mask(c.size, c.size);
    mask.Mark(0, 0);     // top row, leftmost: the last row's first byte, bit 7
    mask.Mark(last, 0);  // top row, rightmost: bit 0 of its last data byte, or higher
    mask.Mark(0, last);  // bottom row, leftmost: the first byte, bit 7
    mask.Mark(9, last);  // the second byte's bit 6
    ASSERT_EQ(mask.AndMaskBytes(), c.rowBytes * static_cast<std::size_t>(c.size));
    Bytes out(mask.AndMaskBytes(), 0xEE);
    mask.PackAndMask(out);
    Bytes expected(mask.AndMaskBytes(), 0);
    expected[0] = 0x80;
    expected[1] = 0x40;
    const std::size_t top = static_cast<std::size_t>(last) * c.rowBytes;
    expected[top] = 0x80;
    expected[top + c.dataBytes - 1] |= static_cast<std::uint8_t>(0x80 >> (last % 8));
    EXPECT_EQ(out, expected);  // the rows' filler bytes stay 0
  }
}

TEST(MaskTest, ReadsAnUnpackedAndMaskWithinItsBounds) {
  constexpr int kWidth = 20, kHeight = 3;
  Bytes andMask(kWidth * kHeight, 0);
  andMask[0 * kWidth + 0] = 1;
  andMask[1 * kWidth + 9] = 1;
  andMask[2 * kWidth + 17] = 0xFF;  // any non-zero byte is a set bit
  andMask[2 * kWidth + 19] = 1;     // beyond the columns asked for
  const Mask mask = Mask::FromAndMask(andMask, kWidth, 18, kHeight);
  Mask expected(18, kHeight);
  for (const auto& [x, y] : {std::pair{0, 0}, {9, 1}, {17, 2}}) expected.Mark(x, y);
  EXPECT_EQ(mask, expected);
  // A buffer too short for its bounds is read as no marks, never past its end.
  EXPECT_EQ(Mask::FromAndMask(std::span(andMask).first(kWidth * 2), kWidth, 18, kHeight),
            Mask(18, kHeight));
}

}  // namespace
}  // namespace gw
