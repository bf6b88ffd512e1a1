#include <functional>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "form_fixture.h"
#include "platform/errors.h"
#include "support/bmp_builder.h"

namespace gw::test {
namespace {

using ui::TForm1;

constexpr int kView = 266;
// The view pixel in the middle of a cell's block of pixels.
int Centre(int cell, int cells) {
  return (2 * cell + 1) * kView / (2 * cells);
}

enum class Start { Loaded, Selecting, Painting, Saved };
// What a toolkit hands the form: the point of each press, move and release, in view
// pixels, outside the view too while the pointer is held.
enum class Act { Press, Move, Release };
struct Event {
  Act act;
  int x, y;
};
struct Stroke {
  const char* what;
  int size;  // 32 or 48
  Start start;
  std::vector<Event> events;
  std::set<std::pair<int, int>> toggled;     // cells made transparent one by one
  std::set<std::pair<int, int>> pickBlocks;  // cells whose whole block was picked
  EditMode mode;
  int rebuilds;
};

class PointerTest : public FormTest {
 protected:
  void Load(int size) { ASSERT_NO_FATAL_FAILURE(CreateLoaded(BlockPicture(size), "blocks.bmp")); }
  void Enter(Start start) {
    switch (start) {
      case Start::Loaded:
        break;
      case Start::Selecting:
        Run(&TForm1::Selectcolor1Click);
        break;
      case Start::Painting:
        Run(&TForm1::Painttotoggletransparency1Click);
        break;
      case Start::Saved:
        Run(&TForm1::Painttotoggletransparency1Click);
        Save(dir.File("saved.ico"));
        ASSERT_EQ(Core().EditMode(), EditMode::IconSaved);
        break;
    }
  }
  void Send(const Event& e) {
    switch (e.act) {
      case Act::Press:
        Run(&TForm1::Image2MouseDown, e.x, e.y);
        break;
      case Act::Move:
        Run(&TForm1::Image2MouseMove, e.x, e.y);
        break;
      case Act::Release:
        Run(&TForm1::Image2MouseUp, e.x, e.y);
        break;
    }
  }
  void ExpectMaskAllClear() {
    for (int x = 0; x < kMaskSize; ++x)
      for (int y = 0; y < kMaskSize; ++y) ASSERT_FALSE(Marked(x, y)) << x << "," << y;
  }
};

// A point in the middle of cell (x, y) of a picture of the given size.
Event At(Act act, int size, int x, int y) {
  return {act, Centre(x, size), Centre(y, size)};
}

TEST_F(PointerTest, StrokesLeaveMaskViewAndModeAsDrawn) {
  const int r20 = Centre(20, 32), c20 = Centre(20, 32);
  const std::vector<Stroke> strokes = {
      {"one cell pressed and released",
       32,
       Start::Painting,
       {At(Act::Press, 32, 3, 4), At(Act::Release, 32, 3, 4)},
       {{3, 4}},
       {},
       EditMode::PaintReady,
       1},
      {"the second press of a double click toggles again",
       32,
       Start::Painting,
       {At(Act::Press, 32, 3, 4), At(Act::Release, 32, 3, 4), At(Act::Press, 32, 3, 4),
        At(Act::Release, 32, 3, 4)},
       {},
       {},
       EditMode::PaintReady,
       2},
      {"A, then B, then back to A",
       32,
       Start::Painting,
       {At(Act::Press, 32, 3, 4), At(Act::Move, 32, 4, 4), At(Act::Move, 32, 3, 4),
        At(Act::Release, 32, 3, 4)},
       {{4, 4}},
       {},
       EditMode::PaintReady,
       1},
      {"a stroke released outside the view ends there",
       32,
       Start::Painting,
       {At(Act::Press, 32, 3, 4), At(Act::Move, 32, 4, 4), {Act::Release, -30, 40}},
       {{3, 4}, {4, 4}},
       {},
       EditMode::PaintReady,
       1},
      {"moving about within one cell",
       32,
       Start::Painting,
       {{Act::Press, 26, 26},
        {Act::Move, 27, 28},
        {Act::Move, 32, 25},
        {Act::Move, 26, 26},
        {Act::Release, 31, 31}},
       {{3, 3}},
       {},
       EditMode::PaintReady,
       1},
      {"leaving the view and coming back to the last cell",
       32,
       Start::Painting,
       {At(Act::Press, 32, 0, 4),
        {Act::Move, -20, Centre(4, 32)},
        {Act::Move, -40, -3},
        {Act::Move, -40, Centre(4, 32)},
        At(Act::Move, 32, 0, 4),
        At(Act::Release, 32, 0, 4)},
       {{0, 4}},
       {},
       EditMode::PaintReady,
       1},
      {"leaving the view and coming back to another cell",
       32,
       Start::Painting,
       {At(Act::Press, 32, 0, 4),
        {Act::Move, -20, Centre(4, 32)},
        {Act::Move, -20, Centre(10, 32)},
        At(Act::Move, 32, 0, 10),
        At(Act::Release, 32, 0, 10)},
       {{0, 4}, {0, 10}},
       {},
       EditMode::PaintReady,
       1},
      {"a fast stroke three cells a move toggles all ten it crosses",
       32,
       Start::Painting,
       {At(Act::Press, 32, 0, 5), At(Act::Move, 32, 3, 5), At(Act::Move, 32, 6, 5),
        At(Act::Move, 32, 9, 5), At(Act::Release, 32, 9, 5)},
       {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}},
       {},
       EditMode::PaintReady,
       1},
      {"a fast diagonal stroke toggles the cells of its diagonal",
       32,
       Start::Painting,
       {At(Act::Press, 32, 2, 2), At(Act::Move, 32, 8, 8), At(Act::Release, 32, 8, 8)},
       {{2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}},
       {},
       EditMode::PaintReady,
       1},
      {"a fast stroke back over its own path",
       32,
       Start::Painting,
       {At(Act::Press, 32, 0, 5), At(Act::Move, 32, 4, 5), At(Act::Move, 32, 0, 5),
        At(Act::Release, 32, 0, 5)},
       {{4, 5}},
       {},
       EditMode::PaintReady,
       1},
      {"a fast move out of the view toggles the cells up to its edge",
       32,
       Start::Painting,
       {At(Act::Press, 32, 28, 5), {Act::Move, 300, Centre(5, 32)}, {Act::Release, 300, 0}},
       {{28, 5}, {29, 5}, {30, 5}, {31, 5}},
       {},
       EditMode::PaintReady,
       1},
      {"a path from far outside across the view toggles the row it crosses",
       32,
       Start::Painting,
       {At(Act::Press, 32, 0, 0),
        {Act::Move, -100000, Centre(10, 32)},
        {Act::Move, 100000, Centre(10, 32)},
        {Act::Release, 100000, 0}},
       {{0, 0},   {0, 10},  {1, 10},  {2, 10},  {3, 10},  {4, 10},  {5, 10},  {6, 10},  {7, 10},
        {8, 10},  {9, 10},  {10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}, {15, 10}, {16, 10},
        {17, 10}, {18, 10}, {19, 10}, {20, 10}, {21, 10}, {22, 10}, {23, 10}, {24, 10}, {25, 10},
        {26, 10}, {27, 10}, {28, 10}, {29, 10}, {30, 10}, {31, 10}},
       {},
       EditMode::PaintReady,
       1},
      {"a pick on an opaque cell",
       32,
       Start::Selecting,
       {At(Act::Press, 32, 10, 10), At(Act::Release, 32, 10, 10)},
       {},
       {{10, 10}},
       EditMode::SelectingColour,
       1},
      {"the colour is taken where the button is released",
       32,
       Start::Selecting,
       {At(Act::Press, 32, 2, 2), At(Act::Release, 32, 20, 20)},
       {},
       {{20, 20}},
       EditMode::SelectingColour,
       1},
      {"a pick on a transparent cell does not even rebuild",
       32,
       Start::Selecting,
       {At(Act::Press, 32, 10, 10), At(Act::Release, 32, 10, 10), At(Act::Press, 32, 11, 12),
        At(Act::Release, 32, 11, 12)},
       {},
       {{10, 10}},
       EditMode::SelectingColour,
       1},
      {"a release 8 pixels left of the view picks column 0",
       32,
       Start::Selecting,
       {{Act::Press, 4, r20}, {Act::Release, -8, r20}},
       {},
       {{0, 20}},
       EditMode::SelectingColour,
       1},
      {"a release 8 pixels above the view picks row 0",
       32,
       Start::Selecting,
       {{Act::Press, c20, 4}, {Act::Release, c20, -8}},
       {},
       {{20, 0}},
       EditMode::SelectingColour,
       1},
      {"a release 9 pixels left of the view marks nothing",
       32,
       Start::Selecting,
       {{Act::Press, 4, r20}, {Act::Release, -9, r20}},
       {},
       {},
       EditMode::SelectingColour,
       1},
      {"a release right of the view marks nothing",
       32,
       Start::Selecting,
       {{Act::Press, 260, r20}, {Act::Release, kView, r20}},
       {},
       {},
       EditMode::SelectingColour,
       1},
      {"a release below the view marks nothing",
       32,
       Start::Selecting,
       {{Act::Press, c20, 260}, {Act::Release, c20, kView}},
       {},
       {},
       EditMode::SelectingColour,
       1},
      {"a release 5 pixels left of a 48-cell view picks column 0",
       48,
       Start::Selecting,
       {{Act::Press, 4, Centre(30, 48)}, {Act::Release, -5, Centre(30, 48)}},
       {},
       {{0, 30}},
       EditMode::SelectingColour,
       1},
      {"a release 6 pixels above a 48-cell view marks nothing",
       48,
       Start::Selecting,
       {{Act::Press, Centre(30, 48), 4}, {Act::Release, Centre(30, 48), -6}},
       {},
       {},
       EditMode::SelectingColour,
       1},
      {"a 48-cell stroke over the last column",
       48,
       Start::Painting,
       {{Act::Press, 265, 265}, {Act::Move, 262, 265}, {Act::Release, 262, 265}},
       {{47, 47}},
       {},
       EditMode::PaintReady,
       1},
      {"a release with a picture loaded only rebuilds",
       32,
       Start::Loaded,
       {At(Act::Press, 32, 5, 5), At(Act::Move, 32, 6, 6), At(Act::Release, 32, 6, 6)},
       {},
       {},
       EditMode::PictureLoaded,
       1},
      {"a release after a save only rebuilds",
       32,
       Start::Saved,
       {At(Act::Press, 32, 5, 5), At(Act::Move, 32, 6, 6), At(Act::Release, 32, 6, 6)},
       {},
       {},
       EditMode::IconSaved,
       1},
  };
  for (const Stroke& s : strokes) {
    SCOPED_TRACE(s.what);
    ASSERT_NO_FATAL_FAILURE(Load(s.size));
    ASSERT_NO_FATAL_FAILURE(Enter(s.start));
    const int rebuilds = view.rebuilds;
    for (const Event& e : s.events) Send(e);

    for (int x = 0; x < kMaskSize; ++x)
      for (int y = 0; y < kMaskSize; ++y) {
        bool marked = s.toggled.count({x, y}) > 0;
        for (auto [bx, by] : s.pickBlocks)
          marked = marked || (x < s.size && y < s.size && x / kBlock == bx / kBlock &&
                              y / kBlock == by / kBlock);
        ASSERT_EQ(Marked(x, y), marked) << "cell " << x << "," << y;
      }
    EXPECT_EQ(Core().EditMode(), s.mode);
    EXPECT_EQ(view.rebuilds - rebuilds, s.rebuilds);
    // The working copy shows exactly the marks: the source where opaque, the table entry
    // nearest to the white background where transparent.
    ExpectViewFollowsMask(Core());
    EXPECT_TRUE(view.errors.empty());
  }
}

// A steep fast move: the path walks down its rows, each entered once, with no gap between
// one cell and the next and never back against the line's direction.
TEST_F(PointerTest, AFastSteepStrokeTogglesAConnectedRunOfCellsInEachRow) {
  ASSERT_NO_FATAL_FAILURE(Load(32));
  ASSERT_NO_FATAL_FAILURE(Enter(Start::Painting));
  Send(At(Act::Press, 32, 4, 0));
  Send(At(Act::Move, 32, 9, 20));
  Send(At(Act::Release, 32, 9, 20));
  int lastColumn = 4;
  for (int y = 0; y <= 20; ++y) {
    SCOPED_TRACE(y);
    std::vector<int> columns;
    for (int x = 0; x < kMaskSize; ++x)
      if (Marked(x, y)) columns.push_back(x);
    ASSERT_FALSE(columns.empty());
    EXPECT_EQ(columns.back() - columns.front() + 1, static_cast<int>(columns.size()));
    EXPECT_GE(columns.front(), lastColumn);
    EXPECT_LE(columns.front(), lastColumn + 1);
    lastColumn = columns.back();
  }
  EXPECT_EQ(lastColumn, 9);
  EXPECT_LE(Core().Mask().MarkedCount(), 21 + 5);
}

TEST_F(PointerTest, PressesOutsidePaintReadyDoNothing) {
  for (Start start : {Start::Loaded, Start::Selecting, Start::Saved}) {
    SCOPED_TRACE(static_cast<int>(start));
    ASSERT_NO_FATAL_FAILURE(Load(32));
    ASSERT_NO_FATAL_FAILURE(Enter(start));
    const EditMode mode = Core().EditMode();
    const int rebuilds = view.rebuilds, redraws = view.redraws;
    Send(At(Act::Press, 32, 5, 5));
    Send(At(Act::Move, 32, 9, 9));
    EXPECT_EQ(Core().EditMode(), mode);
    ExpectMaskAllClear();
    EXPECT_EQ(view.rebuilds, rebuilds);
    EXPECT_EQ(view.redraws, redraws);
    Send(At(Act::Release, 32, 9, 9));
  }
}

TEST_F(PointerTest, TheFirstReleaseBeforeAnyPictureHidesTheView) {
  Create();
  ASSERT_TRUE(view.viewShown);
  Send({Act::Press, 100, 100});
  EXPECT_TRUE(view.viewShown);  // a press alone does nothing
  Send({Act::Release, 100, 100});
  EXPECT_FALSE(view.viewShown);
  EXPECT_EQ(Core().EditMode(), EditMode::NoPicture);
  ExpectMaskAllClear();
}

TEST_F(PointerTest, AMoveDuringAStrokeRedrawsOnceAndRebuildsNothing) {
  ASSERT_NO_FATAL_FAILURE(Load(48));
  ASSERT_NO_FATAL_FAILURE(Enter(Start::Painting));
  const int rebuilds = view.rebuilds, redraws = view.redraws;
  Send(At(Act::Press, 48, 0, 0));
  EXPECT_EQ(view.redraws, redraws + 1);
  for (int x = 1; x < 48; ++x) {
    Send(At(Act::Move, 48, x, x));
    ASSERT_EQ(view.redraws, redraws + 1 + x);
  }
  Send({Act::Move, Centre(47, 48) + 1, Centre(47, 48)});  // same cell: nothing to draw
  EXPECT_EQ(view.redraws, redraws + 48);
  EXPECT_EQ(view.rebuilds, rebuilds);
  Send(At(Act::Release, 48, 47, 47));
  EXPECT_EQ(view.rebuilds, rebuilds + 1);
}

TEST_F(PointerTest, CellsOutsideThePictureAreNeverEditedWhateverThePreviewHolds) {
  ASSERT_NO_FATAL_FAILURE(Load(32));
  ASSERT_NO_FATAL_FAILURE(Enter(Start::Painting));
  // A rejected picture larger than the grid hides the view, so no toolkit hands it these
  // points; should any arrive, view points map to cells beyond the working copy and beyond
  // the marks, which keep the size of the 32 x 32 picture accepted before. Only cells inside
  // both take marks (the next accepted load clears them); nothing beyond is touched.
  BmpSpec big = Bmp256();
  big.width = big.height = 64;
  form->Core().DoLoadBMP(WriteBmp("big.bmp", big));
  ASSERT_FALSE(Core().PictureValid());
  ASSERT_FALSE(view.viewShown);
  Send({Act::Press, 260, 260});  // cell (62, 62)
  Send({Act::Move, 200, 200});   // cell (48, 48): in the grid, beyond the 32 x 32 marks
  Send({Act::Release, 200, 200});
  Send({Act::Press, 20, 10});  // cell (4, 2)
  Send({Act::Release, 20, 10});
  Send({Act::Press, 180, 10});  // cell (43, 2)
  Send({Act::Release, 180, 10});
  const auto ExpectOnlyThoseTwoMarked = [&] {
    for (int x = 0; x < kMaskSize; ++x)
      for (int y = 0; y < kMaskSize; ++y)
        ASSERT_EQ(Marked(x, y), x == 4 && y == 2) << x << "," << y;
  };
  ExpectOnlyThoseTwoMarked();
  EXPECT_EQ(Core().EditMode(), EditMode::PaintReady);
  EXPECT_FALSE(view.viewShown);  // the rebuild hides a view with no valid picture

  form->Core().EnterSelectingColour();  // the menu item is off
  Send({Act::Press, 260, 10});
  Send({Act::Release, 260, 10});  // cell (62, 2)
  ExpectOnlyThoseTwoMarked();
  EXPECT_TRUE(view.errors.empty());
}

TEST_F(PointerTest, AfterAnEmptyPictureFailedToLoadThePointerTouchesNoCell) {
  for (Start start : {Start::Selecting, Start::Painting}) {
    SCOPED_TRACE(start == Start::Selecting ? "a colour pick" : "a stroke");
    ASSERT_NO_FATAL_FAILURE(Load(32));
    ASSERT_NO_FATAL_FAILURE(Enter(start));
    // The picture decodes as nothing, and reading its byte 28 then fails: the view is
    // hidden, and points that reach the form all the same find no cell to touch.
    WriteFileBytes(dir.File("empty.bmp"), {});
    Open(dir.File("empty.bmp"));
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0].text, "Read beyond end of file.");
    EXPECT_TRUE(Core().Source().IsEmpty());
    ASSERT_FALSE(view.viewShown);

    view.errors.clear();
    Send(At(Act::Press, 32, 3, 4));
    Send(At(Act::Move, 32, 6, 7));
    Send(At(Act::Release, 32, 6, 7));
    EXPECT_TRUE(view.errors.empty()) << view.errors[0].text;
    ExpectMaskAllClear();
    EXPECT_FALSE(view.viewShown);
  }
}

// Whatever takes the pointer from a held stroke ends it, as its release would have: one
// undo step of the cells it crossed, and a later move with no button held paints nothing.
TEST_F(PointerTest, AStrokeEndsWhereverThePointerIsTakenAway) {
  struct Case {
    const char* what;
    std::function<void()> takeAway;
  };
  const Case cases[] = {
      {"a menu, a lost focus or a lost capture", [this] { Run(&TForm1::Image2CancelMode); }},
      {"the error box",
       [this] { form->Dispatch([] { throw GlyphError("Out of system resources"); }); }},
      {"the discard question, answered by going back",
       [this] {
         script.discardAnswers.push_back(false);
         Run(&TForm1::OpenBMP1Click);
       }},
      {"the open dialog, cancelled",
       [this] {
         script.discardAnswers.push_back(true);
         script.openAnswers.push_back(std::nullopt);
         Run(&TForm1::OpenBMP1Click);
       }},
      {"the save dialog, cancelled",
       [this] {
         script.saveAnswers.push_back(std::nullopt);
         Run(&TForm1::SaveICO1Click);
       }},
      {"the colour dialog, cancelled",
       [this] {
         script.colorAnswers.push_back(std::nullopt);
         Run(&TForm1::Panel2Click);
       }},
      {"the About box", [this] { Run(&TForm1::About1Click); }},
      {"the question on closing, answered by going back",
       [this] {
         script.discardAnswers.push_back(false);
         bool canClose = true;
         Run(&TForm1::FormCloseQuery, canClose);
         EXPECT_FALSE(canClose);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script = DialogScript();
    ASSERT_NO_FATAL_FAILURE(Load(32));
    ASSERT_NO_FATAL_FAILURE(Enter(Start::Painting));
    Send(At(Act::Press, 32, 3, 4));
    Send(At(Act::Move, 32, 12, 4));
    ASSERT_EQ(Core().EditMode(), EditMode::Painting);
    c.takeAway();
    EXPECT_EQ(Core().EditMode(), EditMode::PaintReady);
    // No box or dialog came up over a stroke still held.
    for (const bool held : script.strokeHeldUnderModal) EXPECT_FALSE(held);
    // The release went elsewhere; the moves that follow, no button held, paint nothing.
    Send(At(Act::Move, 32, 20, 20));
    Send(At(Act::Move, 32, 28, 4));
    EXPECT_TRUE(Marked(3, 4));
    EXPECT_TRUE(Marked(12, 4));
    EXPECT_FALSE(Marked(20, 20));
    EXPECT_FALSE(Marked(28, 4));
    // The stroke was one step.
    Run(&TForm1::Undo1Execute);
    EXPECT_FALSE(Marked(3, 4));
    EXPECT_FALSE(Marked(12, 4));
    EXPECT_FALSE(Core().CanUndo());
    // Painting goes on with the next press.
    Send(At(Act::Press, 32, 20, 20));
    Send(At(Act::Release, 32, 20, 20));
    EXPECT_TRUE(Marked(20, 20));
  }
}

// Outside a stroke there is nothing to end: a pick mode and its marks stay as they were.
TEST_F(PointerTest, TakingThePointerOutsideAStrokeChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Load(32));
  for (const Start start : {Start::Loaded, Start::Selecting, Start::Painting, Start::Saved}) {
    SCOPED_TRACE(static_cast<int>(start));
    ASSERT_NO_FATAL_FAILURE(Enter(start));
    const EditMode mode = Core().EditMode();
    const Mask marks = Core().Mask();
    const int rebuilds = view.rebuilds;
    Run(&TForm1::Image2CancelMode);
    EXPECT_EQ(Core().EditMode(), mode);
    EXPECT_EQ(Core().Mask(), marks);
    EXPECT_EQ(view.rebuilds, rebuilds);
  }
}

// Reads the AND mask of a one-image icon: after the 62-byte header, the colour table and
// the XOR rows; rows bottom first, each padded to 4 bytes, bit 0x80 the leftmost pixel.
bool AndMaskBit(const std::vector<std::uint8_t>& icon, int size, int bitCount, int x, int y) {
  const std::size_t header = 6 + 16 + 40;
  const std::size_t table = (std::size_t{1} << bitCount) * 4;
  const std::size_t xorRow = (static_cast<std::size_t>(size * bitCount) + 31) / 32 * 4;
  const std::size_t andRow = (static_cast<std::size_t>(size) + 31) / 32 * 4;
  const std::size_t at = header + table + xorRow * static_cast<std::size_t>(size) +
                         andRow * static_cast<std::size_t>(size - 1 - y) +
                         static_cast<std::size_t>(x / 8);
  return (icon.at(at) & (0x80 >> (x % 8))) != 0;
}

TEST_F(PointerTest, MarksPaintedAndPickedWithThePointerReachTheSavedMask) {
  ASSERT_NO_FATAL_FAILURE(Load(32));
  ASSERT_NO_FATAL_FAILURE(Enter(Start::Selecting));
  Send(At(Act::Press, 32, 1, 1));
  Send(At(Act::Release, 32, 1, 1));  // block (0, 0)
  ASSERT_NO_FATAL_FAILURE(Enter(Start::Painting));
  Send(At(Act::Press, 32, 20, 20));
  Send(At(Act::Move, 32, 21, 20));
  Send(At(Act::Move, 32, 21, 21));
  Send(At(Act::Release, 32, 21, 21));
  Send(At(Act::Press, 32, 2, 2));  // back to opaque inside the picked block
  Send(At(Act::Release, 32, 2, 2));

  const std::string path = dir.File("painted.ico");
  Save(path);
  ASSERT_TRUE(view.errors.empty()) << view.errors[0].text;
  const std::vector<std::uint8_t> icon = ReadFileBytes(path);
  ASSERT_EQ(icon.size(), 766u);
  const std::set<std::pair<int, int>> painted = {{20, 20}, {21, 20}, {21, 21}};
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 32; ++y) {
      const bool transparent =
          painted.count({x, y}) || (x < kBlock && y < kBlock && !(x == 2 && y == 2));
      ASSERT_EQ(AndMaskBit(icon, 32, 4, x, y), transparent) << x << "," << y;
    }
}

}  // namespace
}  // namespace gw::test
