/*
 * Checks where the about box is placed, using plain numbers for screen and box sizes, so no window
 * need be shown.
 */
#include <gtest/gtest.h>

#include "ui/about_form.h"

namespace gw::test {
namespace {

using ui::TForm2;

// Each coordinate is half the spare room, but at least 0: (1025 - 272) / 2 gives 376, while (200 -
// 272) / 2 would be -36 and becomes 0.
TEST(CentredOnScreen, HalvesTheRoomTruncatingAndNeverGoesOffTheScreen) {
  const struct {
    const char* what;
    int screenWidth, screenHeight, outerWidth, outerHeight;
    TForm2::Point expected;
  } cases[] = {
      {"even room", 1024, 768, 272, 256, {376, 256}},
      {"odd room truncates", 1025, 769, 272, 256, {376, 256}},
      {"a screen smaller than the box", 200, 150, 272, 256, {0, 0}},
      {"narrower only", 200, 768, 272, 256, {0, 256}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TForm2::CentredOnScreen(c.screenWidth, c.screenHeight, c.outerWidth, c.outerHeight),
              c.expected);
  }
}

TEST(AboutPlacement, OnlyTheFirstShowingIsCentredByTheOuterSize) {
  TForm2 form;
  EXPECT_EQ(form.Position, TForm2::poScreenCenter);
  // Centring never yields a negative coordinate, so -1 shows whether the point was written.
  TForm2::Point place{-1, -1};
  ASSERT_TRUE(form.PlaceForShowing(1024, 768, 272, 256, place));
  EXPECT_EQ(place, (TForm2::Point{376, 256}));
  EXPECT_EQ(form.Position, TForm2::poDesigned);
  // Later showings leave the box where it was, on any screen.
  TForm2::Point later{-1, -1};
  EXPECT_FALSE(form.PlaceForShowing(640, 480, 272, 256, later));
  EXPECT_EQ(later, (TForm2::Point{-1, -1}));
}

}  // namespace
}  // namespace gw::test
