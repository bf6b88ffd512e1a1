#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "core/icon_layout.h"
#include "platform/picture.h"

namespace gw {

inline constexpr int kMaskSize = 51;

// A flag for each entry of a colour table of at most 256.
using EntrySet = std::array<bool, 256>;

// The transparency marks: 51 x 51 cells, larger than the largest accepted picture. Cells
// are stored column by column, so cell (x, y) is element x * 51 + y. A cell outside the
// grid is never marked and writing it changes nothing.
class Mask {
 public:
  bool IsMarked(int x, int y) const { return Inside(x, y) && cells_[At(x, y)] != 0; }
  bool Any() const;
  int MarkedCount() const;

  void Toggle(int x, int y) {
    if (Inside(x, y)) cells_[At(x, y)] ^= 1;
  }
  void Mark(int x, int y) {
    if (Inside(x, y)) cells_[At(x, y)] = 1;
  }
  void Clear() { cells_ = {}; }

  // Marks every cell of the first columns x rows whose index in the palette bitmap picture
  // is one of entries; returns how many cells have such an index, marked before or not.
  int MarkEntries(const Picture& picture, int columns, int rows, const EntrySet& entries);

  // Packs the marks as kind's AND mask: bottom row first, bit 7 the leftmost pixel, a set
  // bit transparent, each row padded with zero bytes. out holds kind.maskBytes bytes.
  void PackAndMask(const IconKind& kind, std::span<std::uint8_t> out) const;

  // The marks of an AND mask unpacked one byte a pixel, rows top first, stride bytes a row,
  // as the icon decoder hands it over; only the first columns x rows cells are read.
  static Mask FromAndMask(std::span<const std::uint8_t> andMask, std::size_t stride, int columns,
                          int rows);

  // Calls f(x, y) for every marked cell of the first columns x rows, column by column.
  // Most of a mask is clear: eight cells are passed over at once, so the cost follows the
  // marked cells rather than the grid.
  template <class F>
  void ForEachMarked(int columns, int rows, F&& f) const {
    columns = std::clamp(columns, 0, kMaskSize);
    rows = std::clamp(rows, 0, kMaskSize);
    for (int x = 0; x < columns; ++x) {
      const std::uint8_t* column = cells_.data() + At(x, 0);
      int y = 0;
      for (; y + 8 <= rows; y += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, column + y, sizeof eight);
        if (eight == 0) continue;
        if (eight == kEightMarked) {
          for (int k = y; k < y + 8; ++k) f(x, k);
          continue;
        }
        for (int k = y; k < y + 8; ++k)
          if (column[k]) f(x, k);
      }
      for (; y < rows; ++y)
        if (column[y]) f(x, y);
    }
  }

  // Calls visit(x, y) for every cell whose mark differs from other's, in storage order.
  template <class Visit>
  void ForEachDifference(const Mask& other, Visit&& visit) const {
    // An edit changes few cells: eight equal ones are passed over at once.
    std::size_t i = 0;
    for (; i + 8 <= cells_.size(); i += 8) {
      std::uint64_t mine, theirs;
      std::memcpy(&mine, cells_.data() + i, sizeof mine);
      std::memcpy(&theirs, other.cells_.data() + i, sizeof theirs);
      if (mine == theirs) continue;
      for (std::size_t k = i; k < i + 8; ++k) VisitIfDifferent(other, k, visit);
    }
    for (; i < cells_.size(); ++i) VisitIfDifferent(other, i, visit);
  }

  bool operator==(const Mask&) const = default;

 private:
  template <class Visit>
  void VisitIfDifferent(const Mask& other, std::size_t i, Visit& visit) const {
    if (cells_[i] != other.cells_[i])
      visit(static_cast<int>(i / kMaskSize), static_cast<int>(i % kMaskSize));
  }
  static bool Inside(int x, int y) { return x >= 0 && y >= 0 && x < kMaskSize && y < kMaskSize; }
  static std::size_t At(int x, int y) {
    return static_cast<std::size_t>(x) * kMaskSize + static_cast<std::size_t>(y);
  }

  static constexpr std::uint64_t kEightMarked = 0x0101010101010101;
  // Only 0 and 1 are ever stored.
  std::array<std::uint8_t, kMaskSize * kMaskSize> cells_{};
};

}  // namespace gw
