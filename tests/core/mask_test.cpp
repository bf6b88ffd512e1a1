#include "core/mask.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/picture.h"

namespace gw {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(MaskTest, TogglesMarksAndClearsOnlyCellsOfTheGrid) {
  Mask mask;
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
  EXPECT_EQ(mask, Mask{});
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

  Mask mask;
  mask.Mark(1, 1);  // entry 5, marked already: still counted
  EXPECT_EQ(mask.MarkEntries(picture, 4, 3, entries), 4);
  Mask expected;
  for (const auto& [x, y] : {std::pair{1, 1}, {0, 2}, {3, 2}, {2, 2}}) expected.Mark(x, y);
  EXPECT_EQ(mask, expected);

  // Bounds narrower than the picture leave the cells beyond them alone.
  Mask narrow;
  EXPECT_EQ(narrow.MarkEntries(picture, 3, 3, entries), 3);
  EXPECT_FALSE(narrow.IsMarked(3, 2));
  // Bounds wider than the picture read no index beyond it.
  Mask wide;
  EXPECT_EQ(wide.MarkEntries(picture, 51, 51, entries), 4);
  EXPECT_EQ(wide, expected);
}

TEST(MaskTest, VisitsEveryMarkedCellWithinItsBoundsColumnByColumn) {
  Mask mask;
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
  mask.ForEachMarked(kMaskSize, kMaskSize, [&](int, int) { ++all; });
  EXPECT_EQ(all, mask.MarkedCount());
}

TEST(MaskTest, PacksAsEachKindsAndMaskBottomRowFirstBitSevenLeftmost) {
  struct Case {
    const IconKind& kind;
    std::size_t rowBytes;  // with the padding
  };
  for (const Case& c : {Case{kIcon16, 4}, Case{kIcon256, 8}}) {
    SCOPED_TRACE(c.kind.size);
    const int last = c.kind.size - 1;
    Mask mask;
    mask.Mark(0, 0);         // top row, leftmost: the last row's first byte, bit 7
    mask.Mark(last, 0);      // top row, rightmost: bit 0 of its last data byte
    mask.Mark(0, last);      // bottom row, leftmost: the first byte, bit 7
    mask.Mark(9, last);      // the second byte's bit 6
    mask.Mark(last + 1, 0);  // beyond the kind's size: not packed
    Bytes out(c.kind.maskBytes, 0xEE);
    mask.PackAndMask(c.kind, out);
    Bytes expected(c.kind.maskBytes, 0);
    expected[0] = 0x80;
    expected[1] = 0x40;
    const std::size_t top = static_cast<std::size_t>(last) * c.rowBytes;
    expected[top] = 0x80;
    expected[top + c.kind.maskRowBytes - 1] = 0x01;
    EXPECT_EQ(out, expected);  // the 256-colour rows' two filler bytes stay 0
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
  Mask expected;
  for (const auto& [x, y] : {std::pair{0, 0}, {9, 1}, {17, 2}}) expected.Mark(x, y);
  EXPECT_EQ(mask, expected);
  // A buffer too short for its bounds is read as no marks, never past its end.
  EXPECT_EQ(Mask::FromAndMask(std::span(andMask).first(kWidth * 2), kWidth, 18, kHeight), Mask{});
}

}  // namespace
}  // namespace gw
