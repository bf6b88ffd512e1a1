// The pure encoder: the icon file made in memory from a table, rows and marks.

#include "core/icon_encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace gw {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
  return b;
}

Bytes Slice(const Bytes& b, std::size_t from, std::size_t to) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
               b.begin() + static_cast<std::ptrdiff_t>(to));
}

TEST(EncodeIconTest, LaysOutHeaderTableRowsAndMaskAtTheKindsOffsets) {
  struct Case {
    const IconKind& kind;
    std::size_t pixelsAt, maskAt, size;
  };
  for (const Case& c : {Case{kIcon16, 126, 638, 766}, Case{kIcon256, 1086, 3390, 3774}}) {
    SCOPED_TRACE(c.kind.size);
    const Bytes table = Pattern(c.kind.tableBytes, 1), pixels = Pattern(c.kind.pixelBytes, 2);
    Mask marks;
    marks.Mark(0, c.kind.size - 1);
    const Bytes icon = EncodeIcon(c.kind, table, pixels, marks, std::nullopt);
    ASSERT_EQ(icon.size(), c.size);
    const auto header = IconHeader(c.kind);
    EXPECT_EQ(Slice(icon, 0, 62), Bytes(header.begin(), header.end()));
    EXPECT_EQ(Slice(icon, 62, c.pixelsAt), table);
    EXPECT_EQ(Slice(icon, c.pixelsAt, c.maskAt), pixels);
    Bytes mask(c.size - c.maskAt, 0);
    mask[0] = 0x80;  // the bottom row's leftmost pixel
    EXPECT_EQ(Slice(icon, c.maskAt, c.size), mask);
  }
}

TEST(EncodeIconTest, OnlyAFreedEntryIsWrittenBlack) {
  const Bytes table = Pattern(kIcon16.tableBytes, 0x41);
  const Bytes pixels(kIcon16.pixelBytes, 0x33);
  Mask marks;
  marks.Mark(1, 1);
  struct Case {
    BlackEntry black;
    bool freed;
  } cases[] = {
      {{3, BlackEntry::Kind::FreedEntry}, true},
      {{3, BlackEntry::Kind::TableBlack}, false},
      {{3, BlackEntry::Kind::NearestToBlack}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.black.kind));
    const Bytes icon = EncodeIcon(kIcon16, table, pixels, marks, c.black);
    Bytes expected = table;
    if (c.freed) std::fill_n(expected.begin() + 12, 4, 0);
    EXPECT_EQ(Slice(icon, 62, 126), expected);
    EXPECT_EQ(Slice(icon, 126, 638), pixels);  // the rows are the caller's, as given
  }
}

TEST(EncodeIconTest, RefusesATableOrRowsShorterThanTheKinds) {
  const Bytes table(kIcon256.tableBytes), pixels(kIcon256.pixelBytes);
  EXPECT_THROW(EncodeIcon(kIcon256, std::span(table).first(64), pixels, Mask{}, std::nullopt),
               std::invalid_argument);
  EXPECT_THROW(EncodeIcon(kIcon256, table, std::span(pixels).first(512), Mask{}, std::nullopt),
               std::invalid_argument);
}

// The XOR image keeps the source's own index in every cell but those marked and not kept.
TEST(IconImageTest, MarkedCellsTakeBlacksEntryUnlessKept) {
  Picture source = Picture::Bitmap(32, 32, 4, std::vector<TColor>(16, clWhite));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) source.SetRawPixel(x, y, static_cast<std::uint32_t>(x % 16));
  Mask marks, kept;
  marks.Mark(1, 0);
  marks.Mark(2, 0);
  kept.Mark(2, 0);  // came marked, still marked
  kept.Mark(3, 0);  // came marked, unmarked since
  const BlackEntry black{9, BlackEntry::Kind::FreedEntry};

  const Picture image = IconImage(source, marks, kept, black);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(image.RawPixel(x, y), x == 1 && y == 0 ? 9u : source.RawPixel(x, y))
          << x << "," << y;
  // Without an entry for black (no cell needs one) the image is the source's.
  const Picture unchanged = IconImage(source, marks, kept, std::nullopt);
  EXPECT_EQ(unchanged.RawPixel(1, 0), 1u);
}

}  // namespace
}  // namespace gw
