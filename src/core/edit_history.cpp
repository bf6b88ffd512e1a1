/*
 * Gathers mark flips into an open step, packs that step when it closes, and replays packed steps
 * to undo or redo them. Flips collect in touched_, isTouched_ and isFlipped_; Close() empties
 * these and pushes what is left flipped onto undo_. Undo and Redo close the open step first, then
 * toggle a step's cells and move the step to the other stack. Clear must give the size of the
 * marks before any flip, since at 0 x 0 each cell counts as outside.
 */
#include "core/edit_history.h"

#include <algorithm>
#include <utility>

namespace gw {

void EditHistory::Clear(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  undo_.clear();
  redo_.clear();
  touched_.clear();
  const std::size_t cells = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  isTouched_.assign(cells, false);
  isFlipped_.assign(cells, false);
}

void EditHistory::Flipped(int x, int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const std::size_t i = Index(x, y);
  if (!isTouched_[i]) {
    isTouched_[i] = true;
    // The casts lose nothing as long as neither side of the marks exceeds 256 cells, so that a
    // coordinate is at most 255.
    touched_.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)});
  }
  isFlipped_[i] = !isFlipped_[i];
}

void EditHistory::Changed(const Mask& before, const Mask& after) {
  before.ForEachDifference(after, [this](int x, int y) { Flipped(x, y); });
}

void EditHistory::Close() {
  // Counted before packing, so that the form can be chosen and the buffer sized once.
  std::size_t flipped = 0;
  for (const Cell& c : touched_) flipped += isFlipped_[Index(c.x, c.y)];
  Step step;
  if (flipped != 0) {
    const std::size_t bitBytes =
        (static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) + 7) / 8;
    // A 48 x 48 picture takes 288 bytes as bits: 144 flipped cells (288 bytes) stay as pairs, 145
    // go as bits.
    step.asBits = flipped * sizeof(Cell) > bitBytes;
    if (step.asBits)
      step.data.assign(bitBytes, 0);
    else
      step.data.reserve(flipped * sizeof(Cell));
  }
  for (const Cell& c : touched_) {
    const std::size_t i = Index(c.x, c.y);
    if (isFlipped_[i]) {
      if (step.asBits) {
        step.data[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
      } else {
        step.data.push_back(c.x);
        step.data.push_back(c.y);
      }
    }
    isTouched_[i] = false;
    isFlipped_[i] = false;
  }
  touched_.clear();
  // Returns only after the flags and touched_ are reset, so a stroke that cancelled itself leaves
  // nothing behind for the next step.
  if (flipped == 0) return;
  redo_.clear();
  undo_.push_back(std::move(step));
  if (undo_.size() > kMaxSteps) undo_.pop_front();
}

void EditHistory::Apply(const Step& step, Mask& marks) const {
  if (!step.asBits) {
    for (std::size_t at = 0; at + 1 < step.data.size(); at += 2)
      marks.Toggle(step.data[at], step.data[at + 1]);
    return;
  }
  const std::size_t h = static_cast<std::size_t>(height_);
  for (std::size_t at = 0; at < step.data.size(); ++at) {
    if (step.data[at] == 0) continue;
    for (std::size_t k = 0; k < 8; ++k)
      if (step.data[at] & (1u << k)) {
        // Undoes Index, which counts down the columns: at height 48, bit 2 of byte 6 is i = 50, so
        // x = 1 and y = 2.
        const std::size_t i = at * 8 + k;
        marks.Toggle(static_cast<int>(i / h), static_cast<int>(i % h));
      }
  }
}

std::size_t EditHistory::StepBytes() const {
  std::size_t bytes = 0;
  const auto count = [&](const Step& s) { bytes += sizeof(Step) + s.data.capacity(); };
  for (const Step& s : undo_) count(s);
  for (const Step& s : redo_) count(s);
  return bytes;
}

bool EditHistory::Undo(Mask& marks) {
  Close();
  if (undo_.empty()) return false;
  Apply(undo_.back(), marks);
  redo_.push_back(std::move(undo_.back()));
  undo_.pop_back();
  return true;
}

bool EditHistory::Redo(Mask& marks) {
  // An open step that changed a cell is a new edit, and closing it drops the redo steps.
  Close();
  if (redo_.empty()) return false;
  Apply(redo_.back(), marks);
  undo_.push_back(std::move(redo_.back()));
  redo_.pop_back();
  return true;
}

}  // namespace gw
