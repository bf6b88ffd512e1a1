#include "core/mask.h"

#include <algorithm>
#include <cstring>

namespace gw {

bool Mask::Any() const {
  for (std::size_t at = 0; at + 8 <= cells_.size(); at += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, cells_.data() + at, sizeof eight);
    if (eight != 0) return true;
  }
  for (std::size_t at = cells_.size() / 8 * 8; at < cells_.size(); ++at)
    if (cells_[at]) return true;
  return false;
}

int Mask::MarkedCount() const {
  return static_cast<int>(std::count(cells_.begin(), cells_.end(), std::uint8_t{1}));
}

int Mask::MarkEntries(const Picture& picture, int columns, int rows, const EntrySet& entries) {
  int matches = 0;
  columns = std::clamp(std::min(columns, picture.Width()), 0, kMaskSize);
  rows = std::clamp(std::min(rows, picture.Height()), 0, kMaskSize);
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

void Mask::PackAndMask(const IconKind& kind, std::span<std::uint8_t> out) const {
  const std::size_t rowBytes = kind.maskRowBytes + kind.maskRowPadding;
  std::fill_n(out.begin(), kind.maskBytes, std::uint8_t{0});
  ForEachMarked(kind.size, kind.size, [&](int x, int y) {
    out[static_cast<std::size_t>(kind.size - 1 - y) * rowBytes +
        static_cast<std::size_t>(x >> 3)] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  });
}

Mask Mask::FromAndMask(std::span<const std::uint8_t> andMask, std::size_t stride, int columns,
                       int rows) {
  Mask mask;
  columns = std::clamp(columns, 0, kMaskSize);
  rows = std::clamp(rows, 0, kMaskSize);
  if (stride < static_cast<std::size_t>(columns) ||
      andMask.size() < stride * static_cast<std::size_t>(rows))
    return mask;
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* row = andMask.data() + static_cast<std::size_t>(y) * stride;
    // Most of an icon is opaque: eight clear pixels are passed over at once, or the walk
    // into the column-major grid costs as much as decoding the whole picture.
    int x = 0;
    for (; x + 8 <= columns; x += 8) {
      std::uint64_t eight;
      std::memcpy(&eight, row + x, sizeof eight);
      if (eight == 0) continue;
      for (int k = 0; k < 8; ++k) mask.cells_[At(x + k, y)] = row[x + k] ? 1 : 0;
    }
    for (; x < columns; ++x) mask.cells_[At(x, y)] = row[x] ? 1 : 0;
  }
  return mask;
}

}  // namespace gw
