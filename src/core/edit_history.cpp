#include "core/edit_history.h"

#include <utility>

namespace gw {

void EditHistory::Clear() {
  undo_.clear();
  redo_.clear();
  touched_.clear();
  isTouched_.reset();
  isFlipped_.reset();
}

void EditHistory::Flipped(int x, int y) {
  if (x < 0 || y < 0 || x >= kMaskSize || y >= kMaskSize) return;
  const std::size_t i = Index(x, y);
  if (!isTouched_[i]) {
    isTouched_[i] = true;
    touched_.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)});
  }
  isFlipped_.flip(i);
}

void EditHistory::Changed(const Mask& before, const Mask& after) {
  before.ForEachDifference(after, [this](int x, int y) { Flipped(x, y); });
}

void EditHistory::Close() {
  Step step;
  for (const Cell& c : touched_) {
    const std::size_t i = Index(c.x, c.y);
    if (isFlipped_[i]) step.push_back(c);
    isTouched_[i] = false;
    isFlipped_[i] = false;
  }
  touched_.clear();
  if (step.empty()) return;
  redo_.clear();
  undo_.push_back(std::move(step));
  if (undo_.size() > kMaxSteps) undo_.pop_front();
}

void EditHistory::Apply(const Step& step, Mask& marks) {
  for (const Cell& c : step) marks.Toggle(c.x, c.y);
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
