/*
 * Stands in for a real window by keeping what the core sets in public fields and answering the
 * core's questions from those same fields. Nothing is drawn: a request to redraw or a new working
 * copy only raises a counter. A caller can therefore set a field, run the core and read the
 * outcome back directly.
 */
#pragma once

#include <string>

#include "core/icon_core.h"
#include "core/window_layout.h"

namespace gw {

// The window points as plain fields, with the main window's start-up layout: for the
// converter, the tests, the fuzz targets and the benchmarks.
class HeadlessWindow : public IconCore {
 public:
  Picture image1;
  int image1Width = layout::kPreviewStartSize, image1Height = layout::kPreviewStartSize;
  int image1Left = layout::kPreviewStartLeft, image1Top = layout::kPreviewStartTop;
  TColor panel2Color = clBlack;
  Picture image2;
  int image2Width = layout::kViewSize, image2Height = layout::kViewSize;
  bool image2Visible = true;
  int image2Redraws = 0;   // redraw requests, for the tests and benchmarks
  int image2Rebuilds = 0;  // working copies replaced
  std::string statusText;
  bool editingMenusEnabled = false;

  const Picture& Image1Picture() const override { return image1; }
  // Also sets the preview's size for a picture that is not empty, so a caller that wants another
  // size must set it afterwards.
  void SetImage1Picture(Picture picture) override;
  int Image1Width() const override { return image1Width; }
  int Image1Height() const override { return image1Height; }
  void SetImage1Position(int left, int top) override {
    image1Left = left;
    image1Top = top;
  }
  int Panel2Width() const override { return layout::kSwatchSize; }
  int Panel2Height() const override { return layout::kSwatchSize; }
  TColor Panel2Color() const override { return panel2Color; }
  void SetPanel2Color(TColor color) override { panel2Color = color; }
  // Handed out for changing in place; such a change is counted only when Image2Changed is called.
  Picture& Image2Picture() override { return image2; }
  // Counts as a rebuild, not a redraw, and leaves image2Width and image2Height alone.
  void SetImage2Picture(Picture picture) override {
    image2 = std::move(picture);
    ++image2Rebuilds;
  }
  void Image2Changed() override { ++image2Redraws; }
  int Image2Width() const override { return image2Width; }
  int Image2Height() const override { return image2Height; }
  void SetImage2Visible(bool visible) override { image2Visible = visible; }
  void SetStatusText(const std::string& text) override { statusText = text; }
  void EnableEditingMenus() override { editingMenusEnabled = true; }
};

}  // namespace gw
