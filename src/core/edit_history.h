#pragma once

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
  // marking one picture. A step keeps its cells in two bytes each or, when that is smaller,
  // as one bit a cell of the picture, and holds no spare room: even with every step flipping
  // every cell of a 48 x 48 picture the history stays near 34 kilobytes. The oldest step
  // goes first.
  static constexpr std::size_t kMaxSteps = 100;

  // Forgets every step, the open one too; the marks to come are width x height.
  void Clear(int width = 0, int height = 0);
  // Cell (x, y) of the marks flipped in the open step. Cells outside the marks are ignored.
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

  // The bytes the closed steps hold, their bookkeeping included.
  std::size_t StepBytes() const;

 private:
  struct Cell {
    std::uint8_t x, y;  // a mark is at most 256 cells a side
  };
  // The flipped cells, two bytes each, or, when that is smaller, a bit a cell in the order
  // of Index: one buffer either way.
  struct Step {
    bool asBits = false;
    std::vector<std::uint8_t> data;
  };
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(x) * static_cast<std::size_t>(height_) +
           static_cast<std::size_t>(y);
  }
  void Apply(const Step& step, Mask& marks) const;

  int width_ = 0, height_ = 0;
  std::deque<Step> undo_;
  std::vector<Step> redo_;
  // The open step: the cells it touched, in the order first touched, and for each cell
  // whether it was touched and whether it flipped an odd number of times. The flags keep a
  // stroke that never ends from growing past one entry a cell.
  std::vector<Cell> touched_;
  std::vector<bool> isTouched_;
  std::vector<bool> isFlipped_;
};

}  // namespace gw
