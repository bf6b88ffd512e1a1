// The window at its monitor's pixel density: the layout scaled from 96 dots per inch, the
// menu bar on one row, the preview one screen pixel a picture pixel and the enlarged view a
// whole number of screen pixels a cell. Run at the system's density with the other window
// tests, and again at 144 (at_density.py), which GLYPHWRIGHT_EXPECT_DPI then names.
#include "platform/windows_api.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "form_fixture.h"
#include "support/bmp_builder.h"
#include "ui/form_layout.h"

namespace gw::test {
namespace {

using ui::layout::Scaled;
using ui::layout::ViewSideAt;
using win32::MainWindow;

RECT PlaceIn(HWND control, HWND parent) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class DensityTest : public WindowTest {
 protected:
  // The window's density, checked against the one the run asks for.
  void CheckDensity() {
    if (const char* expected = std::getenv("GLYPHWRIGHT_EXPECT_DPI")) {
      ASSERT_EQ(form->Dpi(), std::atoi(expected)) << "the run's density did not take";
    }
  }
};

TEST_F(DensityTest, TheLayoutScalesWithTheDensityAndTheMenuStaysOnOneRow) {
  Create();
  ASSERT_NO_FATAL_FAILURE(CheckDensity());
  const int dpi = form->Dpi();
  const HWND hwnd = form->Handle();
  RECT client{};
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, Scaled(359, dpi));
  EXPECT_EQ(client.bottom, Scaled(302, dpi));

  // Every item of the bar on the first row.
  const int items = GetMenuItemCount(form->MainMenu1);
  ASSERT_EQ(items, 5);
  RECT first{};
  ASSERT_TRUE(GetMenuItemRect(hwnd, form->MainMenu1, 0, &first));
  for (int i = 1; i < items; ++i) {
    SCOPED_TRACE(i);
    RECT item{};
    ASSERT_TRUE(GetMenuItemRect(hwnd, form->MainMenu1, static_cast<UINT>(i), &item));
    EXPECT_EQ(item.top, first.top);
    EXPECT_GT(item.left, first.left);
  }

  const struct {
    const char* what;
    HWND control;
    HWND parent;
    RECT expected;
  } places[] = {
      {"Panel1", form->Panel1.Handle(), hwnd, {0, 0, Scaled(280, dpi), Scaled(280, dpi)}},
      {"Panel2",
       form->Panel2.Handle(),
       hwnd,
       {Scaled(288, dpi), 0, Scaled(288, dpi) + Scaled(65, dpi), Scaled(65, dpi)}},
      {"StatusBar1",
       form->StatusBar1,
       hwnd,
       {0, Scaled(302, dpi) - Scaled(22, dpi), Scaled(359, dpi), Scaled(302, dpi)}},
  };
  for (const auto& p : places) {
    SCOPED_TRACE(p.what);
    const RECT r = PlaceIn(p.control, p.parent);
    EXPECT_EQ(r.left, p.expected.left);
    EXPECT_EQ(r.top, p.expected.top);
    EXPECT_EQ(r.right, p.expected.right);
    EXPECT_EQ(r.bottom, p.expected.bottom);
  }
  // The empty view fills the panel inside its bevels and border: 266 at 96.
  const RECT view = PlaceIn(form->Image2.Handle(), form->Panel1.Handle());
  const RECT face = form->Panel1.ClientRect();
  EXPECT_EQ(view.right - view.left, ui::layout::Panel1FaceAt(dpi));
  EXPECT_EQ(view.left, face.left);
  EXPECT_EQ(view.right, face.right);
  EXPECT_EQ(view.bottom, face.bottom);
}

TEST_F(DensityTest, ThePreviewShowsPixelsAsTheyAreAndTheViewWholePixelsACell) {
  for (const BmpSpec& spec : {Bmp16(), Bmp256()}) {
    const int cells = spec.width;
    SCOPED_TRACE(cells);
    ASSERT_NO_FATAL_FAILURE(CreateLoaded(spec));
    ASSERT_NO_FATAL_FAILURE(CheckDensity());
    const int dpi = form->Dpi();

    const Drawn preview = DrawnBy(form->Image1.Handle());
    ASSERT_EQ(preview.width, cells);
    ASSERT_EQ(preview.height, cells);
    const Picture& source = form->Core().Source();
    for (int y = 0; y < cells; ++y)
      for (int x = 0; x < cells; ++x)
        ASSERT_EQ(preview.At(x, y), source.Pixel(x, y)) << x << "," << y;
    // Centred in the swatch.
    const RECT at = PlaceIn(form->Image1.Handle(), form->Panel2.Handle());
    EXPECT_EQ(at.left, (Scaled(65, dpi) - cells) / 2);

    const int side = ViewSideAt(dpi, cells);
    const RECT view = PlaceIn(form->Image2.Handle(), form->Panel1.Handle());
    EXPECT_EQ(view.right - view.left, side);
    EXPECT_EQ(view.bottom - view.top, side);
    const RECT face = form->Panel1.ClientRect();
    EXPECT_EQ(view.left, face.left + (face.right - face.left - side) / 2);
    EXPECT_EQ(form->Core().ViewWidth(), side);
    if (dpi != 96) {
      ASSERT_EQ(side % cells, 0);
      const int k = side / cells;
      EXPECT_GT(side, ui::layout::Panel1FaceAt(dpi) - cells);  // as large as whole pixels allow
      const Drawn drawn = DrawnBy(form->Image2.Handle());
      const Picture& copy = form->Core().ShownCopy();
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
          ASSERT_EQ(drawn.At(x, y), copy.Pixel(x / k, y / k)) << x << "," << y;
    }

    // A press on a cell's block paints that cell: its first pixel where cells are whole
    // pixels, its middle at 96.
    Command(MainWindow::Painttotoggletransparency1);
    const int x0 = dpi == 96 ? 11 * side / (2 * cells) : 5 * side / cells;
    const int y0 = dpi == 96 ? 15 * side / (2 * cells) : 7 * side / cells;
    Press(x0, y0);
    Release(x0, y0);
    EXPECT_TRUE(form->Core().Mask().IsMarked(5, 7));
    EXPECT_EQ(form->Core().Mask().MarkedCount(), 1);
  }
}

}  // namespace
}  // namespace gw::test
