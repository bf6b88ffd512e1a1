// The one-way seam between the core and a window: what the core tells its view, in what
// order, and that the model the view is told about is the core's own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/icon_core.h"
#include "core/icon_view.h"
#include "core/status_texts.h"
#include "platform/errors.h"
#include "support/bmp_builder.h"
#include "support/temp_dir.h"

namespace gw {
namespace {

// Writes down every notification as a line, so a test can compare whole sequences.
class LogView : public IconView {
 public:
  void PreviewChanged(const Picture& source, int left, int top, int width, int height) override {
    Add("preview " + std::to_string(source.Width()) + "x" + std::to_string(source.Height()) +
        " at " + std::to_string(left) + "," + std::to_string(top) + " size " +
        std::to_string(width) + "x" + std::to_string(height));
  }
  void SwatchColorChanged(TColor color) override { Add("swatch " + std::to_string(color)); }
  void WorkingCopyChanged(const Picture& copy) override {
    Add("copy " + std::to_string(copy.Width()) + "x" + std::to_string(copy.Height()));
  }
  void CellChanged(int x, int y) override {
    Add("cell " + std::to_string(x) + "," + std::to_string(y));
  }
  void ViewShownChanged(bool shown) override { Add(shown ? "shown" : "hidden"); }
  void StatusTextChanged(const std::string& text) override { Add("status " + text); }
  void EditingItemsEnabledChanged(bool enabled) override {
    Add(enabled ? "items enabled" : "items disabled");
  }

  std::vector<std::string> Take() { return std::exchange(lines_, {}); }

 private:
  void Add(std::string line) { lines_.push_back(std::move(line)); }
  std::vector<std::string> lines_;
};

class ViewTest : public ::testing::Test {
 protected:
  ViewTest() : core(view) {}
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    test::WriteFileBytes(dir.File(name), bytes);
    return dir.File(name);
  }
  void LoadAccepted(const test::BmpSpec& spec) {
    core.StartEditing();
    core.DoLoadBMP(Write("p.bmp", test::BuildBmp(spec)));
    ASSERT_TRUE(core.PictureValid()) << core.StatusText();
    view.Take();
  }

  test::TempDir dir;
  LogView view;
  IconCore core;
};

TEST_F(ViewTest, StartAndAcceptedLoadTellTheViewEachChangeInOrder) {
  core.StartEditing();
  EXPECT_EQ(view.Take(), (std::vector<std::string>{
                             std::string("status ") + msg::kStatusFirst,
                             "swatch " + std::to_string(clWhite),
                         }));
  core.DoLoadBMP(Write("p.bmp", test::BuildBmp(test::Bmp16())));
  EXPECT_EQ(view.Take(), (std::vector<std::string>{
                             "preview 32x32 at 16,16 size 32x32",
                             "items enabled",
                             "shown",
                             "copy 32x32",
                             std::string("status ") + msg::kStatusLoaded,
                         }));
  // What the view was told is what the core holds.
  EXPECT_EQ(core.PreviewLeft(), 16);
  EXPECT_EQ(core.PreviewTop(), 16);
  EXPECT_EQ(core.Source().Width(), 32);
  EXPECT_EQ(core.WorkingCopy().ColorTable(), core.Source().ColorTable());
  EXPECT_TRUE(core.ViewShown());
  EXPECT_TRUE(core.EditingItemsEnabled());
  EXPECT_EQ(core.StatusText(), msg::kStatusLoaded);
}

TEST_F(ViewTest, ARejectedLoadMovesThePreviewSaysSoAndHidesWhatItLeft) {
  ASSERT_NO_FATAL_FAILURE(LoadAccepted(test::Bmp16()));
  test::BmpSpec big = test::Bmp256();
  big.width = big.height = 64;
  core.DoLoadBMP(Write("big.bmp", test::BuildBmp(big)));
  EXPECT_EQ(view.Take(), (std::vector<std::string>{
                             "preview 64x64 at 0,0 size 64x64",
                             std::string("status ") + msg::kStatusInvalid,
                             "hidden",
                             "items disabled",
                         }));
  EXPECT_FALSE(core.EditingItemsEnabled());
  // A second one has nothing more to turn off.
  core.DoLoadBMP(Write("big.bmp", test::BuildBmp(big)));
  EXPECT_EQ(view.Take(), (std::vector<std::string>{
                             "preview 64x64 at 0,0 size 64x64",
                             std::string("status ") + msg::kStatusInvalid,
                             "hidden",
                         }));
}

TEST_F(ViewTest, EditsTellOneCellOrOneWholeCopy) {
  ASSERT_NO_FATAL_FAILURE(LoadAccepted(test::Bmp256()));
  core.ToggleCell(7, 9);
  EXPECT_EQ(view.Take(), std::vector<std::string>{"cell 7,9"});
  core.ToggleCell(60, 9);  // outside: nothing to tell
  EXPECT_EQ(view.Take(), std::vector<std::string>{});
  core.ApplyBackgroundColor(RGB(0, 0, 255));
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"swatch " + std::to_string(RGB(0, 0, 255)),
                                                   "shown", "copy 48x48"}));
  EXPECT_EQ(core.SwatchColor(), RGB(0, 0, 255));
  EXPECT_EQ(core.BackColor(), RGB(0, 0, 255));
}

// An undo or a redo rebuilds the view exactly as a pick does, and tells it nothing else;
// one with no step to take tells it nothing at all.
TEST_F(ViewTest, UndoAndRedoRebuildTheViewAsAPickDoes) {
  ASSERT_NO_FATAL_FAILURE(LoadAccepted(test::Bmp16()));
  core.EnterSelectingColour();
  view.Take();
  core.Image2MouseUp(0, 0);
  const std::vector<std::string> pick = view.Take();
  ASSERT_EQ(pick, (std::vector<std::string>{"shown", "copy 32x32"}));
  core.Undo();
  EXPECT_EQ(view.Take(), pick);
  EXPECT_FALSE(core.Mask().Any());
  core.Undo();
  EXPECT_EQ(view.Take(), std::vector<std::string>{});
  core.Redo();
  EXPECT_EQ(view.Take(), pick);
  EXPECT_TRUE(core.Mask().IsMarked(0, 0));
  core.Redo();
  EXPECT_EQ(view.Take(), std::vector<std::string>{});
}

TEST_F(ViewTest, ARebuildWithoutAValidPictureOnlyHidesTheView) {
  ASSERT_NO_FATAL_FAILURE(LoadAccepted(test::Bmp16()));
  test::BmpSpec big = test::Bmp16();
  big.width = big.height = 64;  // rejected
  core.DoLoadBMP(Write("big.bmp", test::BuildBmp(big)));
  ASSERT_FALSE(core.PictureValid());
  view.Take();
  core.ApplyBackgroundColor(RGB(1, 2, 3));
  EXPECT_EQ(view.Take(),
            (std::vector<std::string>{"swatch " + std::to_string(RGB(1, 2, 3)), "hidden"}));
  EXPECT_FALSE(core.ViewShown());
  EXPECT_EQ(core.BackColor(), clWhite);  // taken only at the next rebuild with a valid picture
}

TEST_F(ViewTest, TheViewSizeTheWindowGivesMapsItsPoints) {
  ASSERT_NO_FATAL_FAILURE(LoadAccepted(test::Bmp16()));
  core.SetViewSize(64, 128);
  EXPECT_EQ(core.ViewToCell(63, 127).x, 31);
  EXPECT_EQ(core.ViewToCell(63, 127).y, 31);
  EXPECT_EQ(core.ViewToCell(2, 4).x, 1);
  EXPECT_EQ(core.ViewToCell(2, 4).y, 1);
}

// After a load that fails in the probe the source is the empty picture the decoder gave and
// the view is hidden; points that reach the core all the same find no cell to touch.
TEST_F(ViewTest, AfterAProbeFailureThePointerTouchesNothingAndTheReleaseHidesTheView) {
  ASSERT_NO_FATAL_FAILURE(LoadAccepted(test::Bmp16()));
  core.ToggleCell(4, 4);
  const Mask marks = core.Mask();
  view.Take();
  EXPECT_THROW(core.DoLoadBMP(Write("empty.bmp", {})), InOutError);
  ASSERT_TRUE(core.Source().IsEmpty());
  EXPECT_FALSE(core.ViewShown());
  EXPECT_FALSE(core.EditingItemsEnabled());
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"preview 0x0 at 16,16 size 32x32", "hidden",
                                                   "items disabled"}));

  core.EnterSelectingColour();
  EXPECT_NO_THROW(core.Image2MouseUp(100, 100));
  EXPECT_FALSE(core.ViewShown());

  core.EnterPaintReady();
  EXPECT_NO_THROW({
    core.Image2MouseDown(10, 10);
    core.Image2MouseMove(50, 50);
    core.Image2MouseUp(50, 50);
  });
  EXPECT_EQ(core.Mask(), marks);
  for (const std::string& line : view.Take()) EXPECT_NE(line.rfind("cell", 0), 0u) << line;
}

}  // namespace
}  // namespace gw
