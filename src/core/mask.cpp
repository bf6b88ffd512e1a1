#include "core/mask.h"

#include <algorithm>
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
    for (int y = 0; y < searches; ++y) {
      const std::uint8_t* row = picture.IndexRow(y);
      const std::uint8_t* end = row + (wholeRows ? span : static_cast<std::size_t>(columns));
      for (const std::uint8_t* at = row;
           (at = static_cast<const std::uint8_t*>(
                std::memchr(at, entry, static_cast<std::size_t>(end - at)))) != nullptr;
           ++at) {
        const std::size_t i = static_cast<std::size_t>(at - row);
        mark(static_cast<int>(i % width), y + static_cast<int>(i / width));
      }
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
