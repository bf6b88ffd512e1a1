#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/picture.h"

namespace gw {

// A flag for each entry of a colour table of at most 256.
using EntrySet = std::array<bool, 256>;

// The transparency marks of one picture: one cell a pixel, sized to the picture. Cells are
// stored column by column, so cell (x, y) is element x * Height() + y. A cell outside the
// mask is never marked and writing it changes nothing.
// Most masks stay clear (a picture converted as it is, the marks a save compares with): a
// mask holds no cells until one is marked, and counts its marked cells, so that a clear
// one costs nothing to make, copy, test or pack.
class Mask {
 public:
  Mask() = default;
  Mask(int width, int height) : width_(std::max(width, 0)), height_(std::max(height, 0)) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool IsMarked(int x, int y) const {
    return marked_ != 0 && Inside(x, y) && cells_[At(x, y)] != 0;
  }
  bool Any() const { return marked_ != 0; }
  int MarkedCount() const { return static_cast<int>(marked_); }

  void Toggle(int x, int y) {
    if (!Inside(x, y)) return;
    std::uint8_t& cell = Cells()[At(x, y)];
    cell ^= 1;
    marked_ = cell ? marked_ + 1 : marked_ - 1;
  }
  void Mark(int x, int y) {
    if (!Inside(x, y)) return;
    std::uint8_t& cell = Cells()[At(x, y)];
    marked_ += cell ^ 1u;
    cell = 1;
  }
  void Clear() {
    cells_.clear();
    marked_ = 0;
  }

  // Marks every cell of the first columns x rows whose index in the palette bitmap picture
  // is one of entries; returns how many cells have such an index, marked before or not.
  int MarkEntries(const Picture& picture, int columns, int rows, const EntrySet& entries);

  // Packs the marks as an icon's AND mask: bottom row first, bit 7 the leftmost pixel, a set
  // bit transparent, each row padded with zero bytes to 32 bits. out holds AndMaskBytes().
  std::size_t AndMaskRowBytes() const { return (static_cast<std::size_t>(width_) + 31) / 32 * 4; }
  std::size_t AndMaskBytes() const { return AndMaskRowBytes() * static_cast<std::size_t>(height_); }
  void PackAndMask(std::span<std::uint8_t> out) const;

  // The marks of an AND mask unpacked one byte a pixel, rows top first, stride bytes a row,
  // as the icon decoder hands it over: a mask of columns x rows, all clear when the buffer
  // is too short for them.
  static Mask FromAndMask(std::span<const std::uint8_t> andMask, std::size_t stride, int columns,
                          int rows);

  // Calls f(x, y) for every marked cell of the first columns x rows, column by column.
  // Most of a mask is clear: eight cells are passed over at once, so the cost follows the
  // marked cells rather than the picture.
  template <class F>
  void ForEachMarked(int columns, int rows, F&& f) const {
    if (marked_ == 0) return;
    columns = std::clamp(columns, 0, width_);
    rows = std::clamp(rows, 0, height_);
    // Once every marked cell was met, none is left to find.
    std::size_t left = marked_;
    for (int x = 0; x < columns && left != 0; ++x) {
      const std::uint8_t* column = cells_.data() + At(x, 0);
      int y = 0;
      for (; y + 8 <= rows; y += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, column + y, sizeof eight);
        if (eight == 0) continue;
        if (eight == kEightMarked) {
          for (int k = y; k < y + 8; ++k) f(x, k);
          left = left > 8 ? left - 8 : 0;
          continue;
        }
        // Each marked cell of the eight found by its bit, not by a look at all eight.
        for (std::uint64_t bits = eight; bits != 0; bits &= bits - 1) {
          const int k = std::endian::native == std::endian::little ? std::countr_zero(bits) / 8
                                                                   : 7 - std::countl_zero(bits) / 8;
          f(x, y + k);
          --left;
        }
      }
      for (; y < rows; ++y)
        if (column[y]) {
          f(x, y);
          --left;
        }
    }
  }

  // Calls visit(x, y) for every cell whose mark differs from other's, in storage order. A
  // mask of another size differs in every marked cell of either.
  template <class Visit>
  void ForEachDifference(const Mask& other, Visit&& visit) const {
    if (width_ != other.width_ || height_ != other.height_ || marked_ == 0 || other.marked_ == 0) {
      ForEachMarked(width_, height_, [&](int x, int y) {
        if (!other.IsMarked(x, y)) visit(x, y);
      });
      other.ForEachMarked(other.width_, other.height_, [&](int x, int y) {
        if (!IsMarked(x, y)) visit(x, y);
      });
      return;
    }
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

  // The same cells marked, whatever the sizes: a mask is the set of its transparent cells.
  bool operator==(const Mask& other) const;

 private:
  template <class Visit>
  void VisitIfDifferent(const Mask& other, std::size_t i, Visit& visit) const {
    const std::size_t h = static_cast<std::size_t>(height_);
    if (cells_[i] != other.cells_[i]) visit(static_cast<int>(i / h), static_cast<int>(i % h));
  }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  std::size_t Size() const {
    return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  }
  // The cells, made clear on the first write.
  std::vector<std::uint8_t>& Cells() {
    if (cells_.empty()) cells_.assign(Size(), 0);
    return cells_;
  }
  std::size_t At(int x, int y) const {
    return static_cast<std::size_t>(x) * static_cast<std::size_t>(height_) +
           static_cast<std::size_t>(y);
  }

  static constexpr std::uint64_t kEightMarked = 0x0101010101010101;
  int width_ = 0, height_ = 0;
  // Only 0 and 1 are ever stored; empty until a cell is first written, and then always
  // Size() of them.
  std::vector<std::uint8_t> cells_;
  std::size_t marked_ = 0;
};

}  // namespace gw
