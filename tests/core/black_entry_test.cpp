/*
 * Checks which entry of a colour table ChooseBlackEntry settles on, and which kind of choice it
 * reports, for tables with and without pure black and with different entries left free.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/black_entry.h"

namespace gw {
namespace {

// Sets the bits below size, then clears the listed ones. Bits from size upwards stay clear
// although no such entry exists, so a choice has to be bounded by the table's length.
UsedEntries AllBut(std::vector<int> free, std::size_t size) {
  UsedEntries used;
  for (std::size_t i = 0; i < size; ++i) used.set(i);
  for (int i : free) used.reset(static_cast<std::size_t>(i));
  return used;
}

TEST(ChooseBlackEntry, PrefersTheTablesBlackThenTheFirstFreeEntryThenTheNearest) {
  const TColor grey = RGB(90, 90, 90), dark = RGB(1, 2, 3), red = RGB(200, 0, 0);
  struct Case {
    const char* what;
    std::vector<TColor> table;
    UsedEntries used;
    int expected;
    BlackEntry::Kind kind;
  } cases[] = {
      // Pure black wins over a free entry, even where no pixel uses it.
      {"black, used", {grey, clBlack, red}, AllBut({}, 3), 1, BlackEntry::Kind::TableBlack},
      {"black, free", {grey, red, clBlack}, AllBut({0, 2}, 3), 2, BlackEntry::Kind::TableBlack},
      {"black twice", {grey, clBlack, clBlack}, AllBut({}, 3), 1, BlackEntry::Kind::TableBlack},
      // Almost black is not black: the background would show tinted.
      {"the first free entry",
       {dark, grey, red, grey},
       AllBut({1, 3}, 4),
       1,
       BlackEntry::Kind::FreedEntry},
      {"the last entry free", {dark, grey, red}, AllBut({2}, 3), 2, BlackEntry::Kind::FreedEntry},
      {"nothing to spare", {grey, dark, red}, AllBut({}, 3), 1, BlackEntry::Kind::NearestToBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The nearest entry is handed in, not searched for, so the last case expects 1 because of this
    // argument.
    const BlackEntry e = ChooseBlackEntry(c.table, c.used, /*nearestToBlack=*/1);
    EXPECT_EQ(e.index, c.expected);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.IsPureBlack(), c.kind != BlackEntry::Kind::NearestToBlack);
  }
}

}  // namespace
}  // namespace gw
