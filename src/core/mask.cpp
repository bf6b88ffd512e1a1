#include "core/mask.h"

#include <algorithm>
#include <cstring>

namespace gw {

bool Mask::Any() const {
  std::size_t at = 0;
  for (; at + 8 <= cells_.size(); at += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, cells_.data() + at, sizeof eight);
    if (eight != 0) return true;
  }
  for (; at < cells_.size(); ++at)
    if (cells_[at]) return true;
  return false;
}

bool Mask::operator==(const Mask& other) const {
  if (width_ == other.width_ && height_ == other.height_) return cells_ == other.cells_;
  bool same = true;
  ForEachDifference(other, [&](int, int) { same = false; });
  return same;
}

int Mask::MarkedCount() const {
  return static_cast<int>(std::count(cells_.begin(), cells_.end(), std::uint8_t{1}));
}

int Mask::MarkEntries(const Picture& picture, int columns, int rows, const EntrySet& entries) {
  int matches = 0;
  columns = std::clamp(std::min(columns, picture.Width()), 0, width_);
  rows = std::clamp(std::min(rows, picture.Height()), 0, height_);
  if (!picture.IsBitmap() || !picture.HasColorTable()) return 0;
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* row = picture.IndexRow(y);
    for (int x = 0; x < columns; ++x)
      if (entries[row[x]]) {
        cells_[At(x, y)] = 1;
        ++matches;
      }
  }
  return matches;
}

void Mask::PackAndMask(std::span<std::uint8_t> out) const {
  const std::size_t rowBytes = AndMaskRowBytes();
  std::fill_n(out.begin(), AndMaskBytes(), std::uint8_t{0});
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
      for (int k = 0; k < 8; ++k) mask.cells_[mask.At(x + k, y)] = row[x + k] ? 1 : 0;
    }
    for (; x < columns; ++x) mask.cells_[mask.At(x, y)] = row[x] ? 1 : 0;
  }
  return mask;
}

}  // namespace gw
