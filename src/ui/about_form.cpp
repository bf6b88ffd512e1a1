#include "ui/about_form.h"

#include <algorithm>

#include "glyphwright_version.h"
#include "ui/window_texts.h"

namespace gw::ui {

const TForm2::LabelDesign TForm2::Label1{msg::kAboutProgramName, 96, 8, 20, 16, true, kRed};
const TForm2::LabelDesign TForm2::Label2{version::kProductVersion, 224, 11, 14, 11, false, kRed};
const TForm2::LabelDesign TForm2::Label3{msg::kAboutProductLine, 128, 40, 14, 11, false, kNavy};
const TForm2::LabelDesign TForm2::Label4{msg::kAboutCredit, 136, 64, 14, 11, false, kNavy};

TForm2::Point TForm2::CentredOnScreen(int screenWidth, int screenHeight, int outerWidth,
                                      int outerHeight) {
  // Integer division truncates towards zero, as the halving must; the clamp then keeps a
  // box larger than the screen at the screen's corner.
  return {std::max(0, (screenWidth - outerWidth) / 2),
          std::max(0, (screenHeight - outerHeight) / 2)};
}

bool TForm2::PlaceForShowing(int screenWidth, int screenHeight, int outerWidth, int outerHeight,
                             Point& place) {
  if (Position != poScreenCenter) return false;
  place = CentredOnScreen(screenWidth, screenHeight, outerWidth, outerHeight);
  Position = poDesigned;
  return true;
}

}  // namespace gw::ui
