#include "core/mask.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace gw {

bool Mask::operator==(const Mask& other) const {
  if (marked_ != other.marked_) return false;
  if (marked_ == 0) return true;
  if (width_ == other.width_ && height_ == other.height_) return cells_ == other.cells_;
  bool same = true;
  ForEachDifference(other, [&](int, int) { same = false; });
  return same;
}

int Mask::MarkEntries(const Picture& picture, int columns, int rows, const EntrySet& entries) {
  int matches = 0;
  columns = std::clamp(std::min(columns, picture.Width()), 0, width_);
  rows = std::clamp(std::min(rows, picture.Height()), 0, height_);
  if (!picture.IsBitmap() || !picture.HasColorTable() || columns == 0 || rows == 0) return 0;
  const auto count = std::count(entries.begin(), entries.end(), true);
  if (count == 0) return 0;
  std::uint8_t* cells = Cells().data();
  const std::size_t h = static_cast<std::size_t>(height_);
  std::size_t added = 0;
  const auto mark = [&](int x, int y) {
    std::uint8_t& cell = cells[static_cast<std::size_t>(x) * h + static_cast<std::size_t>(y)];
    added += cell ^ 1u;
    cell = 1;
    ++matches;
  };
  // Most picks name a colour that one entry holds: each row is searched for that index, as
  // memchr does, rather than every pixel looked up.
  if (count == 1) {
    const int entry =
        static_cast<int>(std::find(entries.begin(), entries.end(), true) - entries.begin());
    // The rows lie one after the other: across the whole width, one search runs over them
    // all.
    const std::size_t width = static_cast<std::size_t>(picture.Width());
    const bool wholeRows = static_cast<std::size_t>(columns) == width;
    const int searches = wholeRows ? 1 : rows;
    const std::size_t span = wholeRows ? width * static_cast<std::size_t>(rows) : width;
    // A search costs as much as a few dozen indices looked at: once the matches come closer
    // together than that (a pick of a background), the rest is looked at index by index.
    constexpr std::size_t kSearchCost = 32, kFirstSearches = 8;
    std::size_t found = 0;
    int denseFrom = -1, matchesBefore = 0;
    for (int y = 0; y < searches && denseFrom < 0; ++y) {
      matchesBefore = matches;
      const std::uint8_t* row = picture.IndexRow(y);
      const std::uint8_t* end = row + (wholeRows ? span : static_cast<std::size_t>(columns));
      for (const std::uint8_t* at = row;
           (at = static_cast<const std::uint8_t*>(
                std::memchr(at, entry, static_cast<std::size_t>(end - at)))) != nullptr;
           ++at) {
        const std::size_t i = static_cast<std::size_t>(at - row);
        mark(static_cast<int>(i % width), y + static_cast<int>(i / width));
        const std::size_t seen =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) + i + 1;
        if (++found >= kFirstSearches && found * kSearchCost > seen) {
          denseFrom = y;
          break;
        }
      }
    }
    if (denseFrom >= 0) {
      // From the start of the row the searches stopped in (of all rows, when they were
      // searched as one), eight indices at a time: the cells marked there already add
      // nothing. The bytes equal to the entry come out as the high bit of each such byte.
      constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
      const std::uint64_t pattern = 0x0101010101010101ULL * static_cast<std::uint8_t>(entry);
      const auto value = static_cast<std::uint8_t>(entry);
      // Counted in locals, which stay in registers while the cells are written.
      std::size_t hits = 0, newly = 0;
      const auto markHere = [&](std::uint8_t* cell) {
        newly += *cell ^ 1u;
        *cell = 1;
        ++hits;
      };
      for (int y = denseFrom; y < rows; ++y) {
        const std::uint8_t* row = picture.IndexRow(y);
        std::uint8_t* column = cells + static_cast<std::size_t>(y);  // cell (0, y)
        int x = 0;
        for (; x + 8 <= columns; x += 8) {
          std::uint64_t eight;
          std::memcpy(&eight, row + x, sizeof eight);
          const std::uint64_t v = eight ^ pattern;
          std::uint64_t equal = ~(((v & kLow7) + kLow7) | v | kLow7);
          for (; equal != 0; equal &= equal - 1) {
            const int k = std::endian::native == std::endian::little
                              ? std::countr_zero(equal) / 8
                              : 7 - std::countl_zero(equal) / 8;
            markHere(column + static_cast<std::size_t>(x + k) * h);
          }
        }
        for (; x < columns; ++x)
          if (row[x] == value) markHere(column + static_cast<std::size_t>(x) * h);
      }
      added += newly;
      matches = matchesBefore + static_cast<int>(hits);
    }
  } else {
    for (int y = 0; y < rows; ++y) {
      const std::uint8_t* row = picture.IndexRow(y);
      for (int x = 0; x < columns; ++x)
        if (entries[row[x]]) mark(x, y);
    }
  }
  marked_ += added;
  return matches;
}

void Mask::PackAndMask(std::span<std::uint8_t> out) const {
  const std::size_t rowBytes = AndMaskRowBytes();
  std::fill_n(out.begin(), AndMaskBytes(), std::uint8_t{0});
  if (marked_ == 0) return;
  ForEachMarked(width_, height_, [&](int x, int y) {
    out[static_cast<std::size_t>(height_ - 1 - y) * rowBytes + static_cast<std::size_t>(x >> 3)] |=
        static_cast<std::uint8_t>(0x80 >> (x & 7));
  });
}

Mask Mask::FromAndMask(std::span<const std::uint8_t> andMask, std::size_t stride, int columns,
                       int rows) {
  Mask mask(columns, rows);
  columns = mask.width_;
  rows = mask.height_;
  if (stride < static_cast<std::size_t>(columns) ||
      andMask.size() < stride * static_cast<std::size_t>(rows))
    return mask;
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* row = andMask.data() + static_cast<std::size_t>(y) * stride;
    // Most of an icon is opaque: eight clear pixels are passed over at once, or the walk
    // into the column-major cells costs as much as decoding the whole picture.
    int x = 0;
    for (; x + 8 <= columns; x += 8) {
      std::uint64_t eight;
      std::memcpy(&eight, row + x, sizeof eight);
      if (eight == 0) continue;
      for (int k = 0; k < 8; ++k)
        if (row[x + k]) mask.Mark(x + k, y);
    }
    for (; x < columns; ++x)
      if (row[x]) mask.Mark(x, y);
  }
  return mask;
}

}  // namespace gw
