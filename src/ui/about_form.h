#pragma once

#include "platform/tcolor.h"

namespace gw::ui {

// The About box's design, whatever draws it: its components' places, fonts, colours and
// texts, and where it is shown. A toolkit's box holds one, builds its components from it
// and asks it where to go before each showing.
class TForm2 {
 public:
  // The client area, in pixels.
  static constexpr int kClientWidth = 266, kClientHeight = 230;
  static constexpr int kFontPixelHeight = 11;
  static constexpr TColor kRed = 0x0000FF, kNavy = 0x800000, kSilver = 0xC0C0C0;

  struct Rect {
    int Left, Top, Width, Height;
  };
  // A label sizes itself to its text: its width is the text's.
  struct LabelDesign {
    const char* Caption;
    int Left, Top, Height;
    int FontPixelHeight;
    bool Bold;
    TColor Color;
  };
  // The labels; their captions are the window texts' and the version's.
  static const LabelDesign Label1, Label2, Label3, Label4;
  // Image1 spans the client width and is as high as its picture.
  static constexpr int kImage1Left = 0, kImage1Top = 0;
  static constexpr Rect Image2{32, 16, 32, 32};
  static constexpr Rect Button1{96, 200, 75, 25};
  static constexpr Rect Edit1{2, 176, 265, 22};

  struct Point {
    int X, Y;
    bool operator==(const Point&) const = default;
  };
  // Where a window of the given outer size sits centred on a screen of the given size:
  // each halved difference truncated, and never left of or above the screen, so that a
  // screen smaller than the window still shows its caption bar.
  static Point CentredOnScreen(int screenWidth, int screenHeight, int outerWidth, int outerHeight);

  // Screen centre until the first showing, then wherever the box was last.
  enum TPosition { poScreenCenter, poDesigned };
  TPosition Position = poScreenCenter;
  // Before a showing: the place, relative to the screen's top-left corner, where the box
  // of the given outer size goes on its first showing; false on every later one, which
  // leaves the box where it was.
  bool PlaceForShowing(int screenWidth, int screenHeight, int outerWidth, int outerHeight,
                       Point& place);
};

}  // namespace gw::ui
