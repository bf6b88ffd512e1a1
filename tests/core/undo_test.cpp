// Undo and redo of the marks: what makes one step, what starts a new history, and what an
// undo leaves alone.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/edit_history.h"
#include "core/icon_core.h"
#include "core/icon_view.h"
#include "support/bmp_builder.h"
#include "support/temp_dir.h"
#include "support/test_core.h"

namespace gw {
namespace {

using CellXY = std::pair<int, int>;

// The nth cell (in column order) of the default 16-colour picture that holds entry.
CellXY CellOfEntry(std::uint32_t entry, int nth = 0) {
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 32; ++y)
      if (test::DefaultPixel(x, y, 4) == entry && nth-- == 0) return {x, y};
  return {-1, -1};
}

// What a user does to the core. Each kind is one thing the window or the converter asks.
struct Action {
  enum Kind { Stroke, Pick, Color, Entry, Toggle, Undo, Redo, Reload, Reject, Reopen, Swatch } kind;
  std::vector<CellXY> cells = {};  // Stroke: the cells visited in order; Pick, Toggle: one
  TColor color = 0;                // Color, Swatch: the colour; Entry: the table entry
};
Action Stroke(std::vector<CellXY> cells) {
  return {Action::Stroke, std::move(cells)};
}
Action Pick(CellXY c) {
  return {Action::Pick, {c}};
}
Action Toggle(CellXY c) {
  return {Action::Toggle, {c}};
}
Action Color(TColor c) {
  return {Action::Color, {}, c};
}
Action Entry(int index) {
  return {Action::Entry, {}, static_cast<TColor>(index)};
}
const Action kUndo{Action::Undo}, kRedo{Action::Redo};
// The same picture opened again; a picture of the wrong size; the marks saved as an icon
// and that icon opened; a new background colour.
const Action kReload{Action::Reload}, kReject{Action::Reject}, kReopen{Action::Reopen};
const Action kSwatch{Action::Swatch, {}, RGB(255, 0, 0)};

// The default 16-colour picture with entry 5 given entry 2's colour, so that a pick of
// either marks both.
class UndoTest : public ::testing::Test {
 protected:
  UndoTest() {
    test::BmpSpec spec = test::Bmp16();
    spec.colorTable = test::DefaultTable(4);
    spec.colorTable[5] = spec.colorTable[2];
    test::WriteFileBytes(dir.File("p.bmp"), test::BuildBmp(spec));
    test::BmpSpec big = spec;
    big.width = big.height = 40;
    test::WriteFileBytes(dir.File("big.bmp"), test::BuildBmp(big));
  }
  void Load(test::TestCore& core) {
    core.StartEditing();
    core.DoLoadBMP(dir.File("p.bmp"));
    ASSERT_TRUE(core.PictureValid());
  }
  // The middle of the cell in view pixels.
  static int ViewPoint(int cell) { return (2 * cell + 1) * 266 / 64; }

  void Run(test::TestCore& core, const Action& a) {
    switch (a.kind) {
      case Action::Stroke:
        core.EnterPaintReady();
        core.Image2MouseDown(ViewPoint(a.cells[0].first), ViewPoint(a.cells[0].second));
        for (std::size_t i = 1; i < a.cells.size(); ++i)
          core.Image2MouseMove(ViewPoint(a.cells[i].first), ViewPoint(a.cells[i].second));
        core.Image2MouseUp(ViewPoint(a.cells.back().first), ViewPoint(a.cells.back().second));
        break;
      case Action::Pick:
        core.EnterSelectingColour();
        core.Image2MouseUp(ViewPoint(a.cells[0].first), ViewPoint(a.cells[0].second));
        break;
      case Action::Color:
        core.MarkCellsOfColor(a.color);
        break;
      case Action::Entry:
        core.MarkCellsOfEntry(static_cast<int>(a.color));
        break;
      case Action::Toggle:
        core.ToggleCell(a.cells[0].first, a.cells[0].second);
        break;
      case Action::Undo:
      case Action::Redo: {
        const EditMode mode = core.EditMode();
        const std::string status = core.StatusText();
        const int statusChanges = core.statusChanges;
        a.kind == Action::Undo ? core.Undo() : core.Redo();
        EXPECT_EQ(core.EditMode(), mode);
        EXPECT_EQ(core.StatusText(), status);
        EXPECT_EQ(core.statusChanges, statusChanges);
        break;
      }
      case Action::Reload:
        core.DoLoadBMP(dir.File("p.bmp"));
        break;
      case Action::Reject:
        core.DoLoadBMP(dir.File("big.bmp"));
        ASSERT_FALSE(core.PictureValid());
        break;
      case Action::Reopen:
        core.FinishSave(dir.File("marks.ico"));
        core.DoLoadBMP(dir.File("marks.ico"));
        ASSERT_TRUE(core.PictureValid());
        break;
      case Action::Swatch:
        core.ApplyBackgroundColor(a.color);
        break;
    }
  }
  // Every opaque cell shows the source's entry and every transparent one the background's.
  static void ExpectViewFollowsTheMask(const test::TestCore& core) {
    const Picture& copy = core.WorkingCopy();
    const std::uint32_t back = static_cast<std::uint32_t>(copy.NearestIndex(core.BackColor()));
    for (int x = 0; x < 32; ++x)
      for (int y = 0; y < 32; ++y)
        ASSERT_EQ(copy.RawPixel(x, y),
                  core.Mask().IsMarked(x, y) ? back : core.Source().RawPixel(x, y))
            << x << "," << y;
  }

  test::TempDir dir;
};

TEST_F(UndoTest, SequencesOfEditsUndoAndRedoStepByStep) {
  const CellXY a{0, 0}, b{1, 0}, c{2, 0}, d{3, 4};
  const CellXY pick = CellOfEntry(2), sameColour = CellOfEntry(5), other = CellOfEntry(7);
  const TColor entry2 = test::DefaultTable(4)[2];
  struct Case {
    const char* name;
    std::vector<Action> actions;
    std::vector<Action> sameMarksAs;  // a sequence without undo that leaves the same marks
    bool canUndo, canRedo;
  } cases[] = {
      {"a stroke is one step", {Stroke({a, b, c}), kUndo}, {}, false, true},
      {"a stroke redone",
       {Stroke({a, b, c}), kUndo, kRedo},
       {Toggle(a), Toggle(b), Toggle(c)},
       true,
       false},
      {"a stroke back over a cell keeps only what it changed",
       {Toggle(d), Stroke({a, b, a}), kUndo, kRedo, kUndo},
       {Toggle(d)},
       true,
       true},
      {"a pick is one step", {Toggle(a), Pick(pick), kUndo}, {Toggle(a)}, true, true},
      {"a pick redone", {Pick(pick), kUndo, kRedo}, {Color(entry2)}, true, false},
      {"a pick on a transparent cell makes no step",
       {Pick(pick), Pick(sameColour), kUndo},
       {},
       false,
       true},
      {"a pick on a transparent cell keeps the redo steps",
       {Toggle(a), Toggle(b), kUndo, Pick(a), kRedo},
       {Toggle(a), Toggle(b)},
       true,
       false},
      {"a colour by value is one step", {Toggle(a), Color(entry2), kUndo}, {Toggle(a)}, true, true},
      {"an entry by index is one step",
       {Toggle(a), Entry(5), kUndo, kRedo, kUndo},
       {Toggle(a)},
       true,
       true},
      {"a colour with nothing left to mark makes no step",
       {Pick(pick), Color(entry2), kUndo},
       {},
       false,
       true},
      {"a colour not in the picture makes no step",
       {Toggle(a), Color(RGB(1, 2, 3)), kUndo},
       {},
       false,
       true},
      {"a chain undone and partly redone",
       {Toggle(a), Stroke({b, c}), Pick(other), kUndo, kUndo, kUndo, kRedo, kRedo},
       {Toggle(a), Toggle(b), Toggle(c)},
       true,
       true},
      {"undo and redo with no step change nothing", {kUndo, kRedo}, {}, false, false},
      {"more undos than steps stop at the first",
       {Toggle(a), kUndo, kUndo, kRedo},
       {Toggle(a)},
       true,
       false},
      {"a new edit after undos drops the redo steps",
       {Toggle(a), Toggle(b), Pick(pick), kUndo, kUndo, Toggle(c), kRedo},
       {Toggle(a), Toggle(c)},
       true,
       false},
      {"a stroke that changes nothing keeps the redo steps",
       {Toggle(a), kUndo, Stroke({b, c, b, c}), kRedo},
       {Toggle(a)},
       true,
       false},
      {"the swatch colour is not an edit",
       {Toggle(a), kUndo, kSwatch, kRedo, kSwatch, kUndo},
       {},
       false,
       true},
      {"a reload starts a new history",
       {Toggle(a), Toggle(b), kUndo, kReload, kUndo, kRedo},
       {},
       false,
       false},
      {"a rejected load leaves nothing to undo",
       {Toggle(a), kReject, kUndo},
       {Toggle(a)},
       false,
       false},
      {"a reopened icon starts from its own marks",
       {Toggle(a), Toggle(b), kUndo, kReopen, kUndo, kRedo, Toggle(c), kUndo},
       {Toggle(a)},
       false,
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    test::TestCore core, expected;
    ASSERT_NO_FATAL_FAILURE(Load(core));
    ASSERT_NO_FATAL_FAILURE(Load(expected));
    for (const Action& action : k.actions) {
      ASSERT_NO_FATAL_FAILURE(Run(core, action));
      // A colour by value changes only the marks, as in the converter, which shows nothing.
      if (core.PictureValid() && action.kind != Action::Color && action.kind != Action::Entry) {
        ASSERT_NO_FATAL_FAILURE(ExpectViewFollowsTheMask(core));
      }
    }
    for (const Action& action : k.sameMarksAs) ASSERT_NO_FATAL_FAILURE(Run(expected, action));
    EXPECT_EQ(core.Mask(), expected.Mask());
    EXPECT_EQ(core.CanUndo(), k.canUndo);
    EXPECT_EQ(core.CanRedo(), k.canRedo);
  }
}

TEST_F(UndoTest, NothingIsUndoneWhileAStrokeIsHeld) {
  test::TestCore core;
  ASSERT_NO_FATAL_FAILURE(Load(core));
  core.ToggleCell(5, 5);
  core.EnterPaintReady();
  core.Image2MouseDown(ViewPoint(1), ViewPoint(1));
  core.Image2MouseMove(ViewPoint(2), ViewPoint(1));
  ASSERT_EQ(core.EditMode(), EditMode::Painting);
  EXPECT_FALSE(core.CanUndo());
  EXPECT_FALSE(core.CanRedo());
  const Mask during = core.Mask();
  const int rebuilds = core.rebuilds, cells = core.cellChanges;
  core.Undo();
  core.Redo();
  EXPECT_EQ(core.Mask(), during);
  EXPECT_EQ(core.EditMode(), EditMode::Painting);
  EXPECT_EQ(core.rebuilds, rebuilds);
  EXPECT_EQ(core.cellChanges, cells);

  // The stroke goes on and, released, is one step; the toggle before it is the next.
  core.Image2MouseMove(ViewPoint(3), ViewPoint(1));
  core.Image2MouseUp(ViewPoint(3), ViewPoint(1));
  ASSERT_TRUE(core.CanUndo());
  core.Undo();
  Mask onlyTheToggle(kMaskSize, kMaskSize);
  onlyTheToggle.Toggle(5, 5);
  EXPECT_EQ(core.Mask(), onlyTheToggle);
  core.Undo();
  EXPECT_FALSE(core.Mask().Any());
  EXPECT_FALSE(core.CanUndo());
}

// A press of another button released outside the view never ends its stroke there; the
// next masking method chosen does, so the stroke is still one step of its own.
TEST_F(UndoTest, AStrokeWhoseReleaseIsLostEndsWithTheNextMode) {
  test::TestCore core;
  ASSERT_NO_FATAL_FAILURE(Load(core));
  core.EnterPaintReady();
  core.Image2MouseDown(ViewPoint(1), ViewPoint(1));
  core.Image2MouseMove(ViewPoint(2), ViewPoint(1));
  core.EnterSelectingColour();
  ASSERT_TRUE(core.CanUndo());
  core.Image2MouseUp(ViewPoint(CellOfEntry(2).first), ViewPoint(CellOfEntry(2).second));
  core.Undo();
  Mask stroke(kMaskSize, kMaskSize);
  stroke.Toggle(1, 1);
  stroke.Toggle(2, 1);
  EXPECT_EQ(core.Mask(), stroke);
  core.Undo();
  EXPECT_FALSE(core.Mask().Any());
  EXPECT_EQ(core.EditMode(), EditMode::SelectingColour);
}

TEST_F(UndoTest, OnlyTheLatestStepsAreKept) {
  test::TestCore core;
  ASSERT_NO_FATAL_FAILURE(Load(core));
  constexpr int kExtra = 5;
  const int total = static_cast<int>(EditHistory::kMaxSteps) + kExtra;
  for (int i = 0; i < total; ++i) core.ToggleCell(i % 32, i / 32);
  int undone = 0;
  while (core.CanUndo()) {
    core.Undo();
    ++undone;
  }
  EXPECT_EQ(undone, static_cast<int>(EditHistory::kMaxSteps));
  Mask oldest(kMaskSize, kMaskSize);
  for (int i = 0; i < kExtra; ++i) oldest.Toggle(i % 32, i / 32);
  EXPECT_EQ(core.Mask(), oldest);
  // Every step kept can be redone.
  while (core.CanRedo()) core.Redo();
  EXPECT_EQ(core.Mask().MarkedCount(), total);
}

// A step holds what an edit changed, however often a stroke crossed a cell, so that a
// stroke whose release never comes cannot grow without end.
// The converter's core marks as the window's does, and keeps nothing to undo.
TEST_F(UndoTest, AConverterCoreMarksAsTheWindowsAndKeepsNoHistory) {
  test::TestCore window;
  Load(window);
  RecordingView view;
  IconCore converter(view, IconCore::Use::Converter);
  converter.StartEditing();
  converter.DoLoadBMP(dir.File("p.bmp"));
  ASSERT_TRUE(converter.PictureValid());
  const CellXY pick = CellOfEntry(2), cell = CellOfEntry(7);
  for (IconCore* core : {static_cast<IconCore*>(&window), &converter}) {
    core->MarkMatchingCells(pick.first, pick.second);
    core->MarkCellsOfColor(test::DefaultTable(4)[9]);
    core->MarkCellsOfEntry(11);
    core->ToggleCell(cell.first, cell.second);
  }
  EXPECT_EQ(converter.Mask(), window.Mask());
  EXPECT_TRUE(window.CanUndo());
  EXPECT_FALSE(converter.CanUndo());
  converter.Undo();
  EXPECT_EQ(converter.Mask(), window.Mask());
  EXPECT_FALSE(converter.CanRedo());
}

TEST(EditHistoryTest, AStepHoldsTheNetChangeOfEachCell) {
  EditHistory history;
  history.Clear(51, 51);
  Mask marks(51, 51);
  for (int round = 0; round < 1001; ++round)
    for (int x = 0; x < 3; ++x) {
      marks.Toggle(x, 7);
      history.Flipped(x, 7);
    }
  history.Flipped(60, 7);  // outside the marks: no cell
  history.Close();
  const Mask after = marks;
  ASSERT_EQ(after.MarkedCount(), 3);
  ASSERT_TRUE(history.Undo(marks));
  EXPECT_EQ(marks, Mask{});
  ASSERT_TRUE(history.Redo(marks));
  EXPECT_EQ(marks, after);

  // An even number of flips of every cell changed nothing: no step, and the redo steps stay.
  ASSERT_TRUE(history.Undo(marks));
  for (int round = 0; round < 1000; ++round) history.Flipped(4, 4);
  history.Close();
  EXPECT_FALSE(history.CanUndo());
  EXPECT_TRUE(history.CanRedo());
}

// Each step keeps only what it needs: the cells it flipped, or a bit a cell when that is
// smaller, so a full history of edits that each flip a whole 48 x 48 picture stays far
// under half a megabyte, and undoing and redoing the oldest of them still restores it.
TEST(EditHistoryTest, AFullHistoryOfWholePictureStepsStaysSmall) {
  for (const auto& [w, h] : {std::pair{48, 48}, {256, 256}, {20, 3}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    EditHistory history;
    history.Clear(w, h);
    Mask marks(w, h);
    for (std::size_t step = 0; step < EditHistory::kMaxSteps; ++step) {
      const Mask before = marks;
      for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) marks.Toggle(x, y);
      history.Changed(before, marks);
      history.Close();
    }
    const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // A bit a cell and a little bookkeeping a step, never two bytes a cell.
    EXPECT_LE(history.StepBytes(), EditHistory::kMaxSteps * (cells / 8 + 1 + 64));
    if (w == 48) {
      EXPECT_LT(history.StepBytes(), std::size_t{512} * 1024 / 8);
    }
    // A hundred whole flips leave the marks clear; undoing one marks every cell again.
    ASSERT_FALSE(marks.Any());
    ASSERT_TRUE(history.Undo(marks));
    EXPECT_EQ(marks.MarkedCount(), static_cast<int>(cells));
    ASSERT_TRUE(history.Redo(marks));
    EXPECT_FALSE(marks.Any());
  }
  // A step of a few cells keeps them as cells.
  EditHistory few;
  few.Clear(48, 48);
  few.Flipped(3, 4);
  few.Close();
  EXPECT_LE(few.StepBytes(), 64u + 2u);
}

}  // namespace
}  // namespace gw
