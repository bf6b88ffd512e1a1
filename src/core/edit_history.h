#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/mask.h"

namespace gw {

// The undo and redo steps of the marks. A step is the set of cells whose mark one edit
// flipped, so undoing it and redoing it are the same walk: flip those cells again. Cells
// that an edit flipped twice (a stroke that comes back to a cell) changed nothing and are
// left out, and an edit that changed no cell makes no step.
//
// Changes are gathered into an open step until Close(): a stroke stays open from press
// to release, any other edit is closed at once.
class EditHistory {
 public:
  // A hundred deliberate actions (a stroke, a pick) reach back over a whole session of
  // marking one picture. A step holds each cell of the grid at most once, in two bytes, so
  // even with every step flipping every cell the history stays near half a megabyte. The
  // oldest step goes first.
  static constexpr std::size_t kMaxSteps = 100;

  // Forgets every step, the open one too.
  void Clear();
  // Cell (x, y) of the marks flipped in the open step. Cells outside the grid are ignored.
  void Flipped(int x, int y);
  // Every cell whose mark differs between before and after flipped in the open step.
  void Changed(const Mask& before, const Mask& after);
  // The open step becomes the latest undo step if it changed a cell, and the redo steps
  // are dropped then; an open step that changed nothing leaves the history as it was.
  void Close();

  // Both speak of closed steps: an open step that changed a cell is undone first, and
  // closing it drops the redo steps.
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  // Flips marks back by the latest step (closing the open one first) or forward by the
  // latest undone one; false, and marks untouched, when there is none.
  bool Undo(Mask& marks);
  bool Redo(Mask& marks);

 private:
  struct Cell {
    std::uint8_t x, y;
  };
  using Step = std::vector<Cell>;
  static constexpr std::size_t kCells = static_cast<std::size_t>(kMaskSize) * kMaskSize;
  static std::size_t Index(int x, int y) {
    return static_cast<std::size_t>(x) * kMaskSize + static_cast<std::size_t>(y);
  }
  static void Apply(const Step& step, Mask& marks);

  std::deque<Step> undo_;
  std::vector<Step> redo_;
  // The open step: the cells it touched, in the order first touched, and for each cell of
  // the grid whether it was touched and whether it flipped an odd number of times. The
  // bits keep a stroke that never ends from growing past one entry a cell.
  std::vector<Cell> touched_;
  std::bitset<kCells> isTouched_;
  std::bitset<kCells> isFlipped_;
};

}  // namespace gw
