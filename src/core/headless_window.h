#pragma once

#include <string>

#include "core/icon_core.h"

namespace gw {

// The window points as plain fields, with the main window's start-up geometry: for the
// converter, the tests, the fuzz targets and the benchmarks.
class HeadlessWindow : public IconCore {
 public:
  // The main window's layout: preview 45 x 45 at (8, 16) in a 65 x 65 swatch, view 266.
  static constexpr int kPreviewStartWidth = 45, kPreviewStartHeight = 45;
  static constexpr int kPreviewStartLeft = 8, kPreviewStartTop = 16;
  static constexpr int kSwatchSize = 65;
  static constexpr int kViewSize = 266;

  Picture image1;
  int image1Width = kPreviewStartWidth, image1Height = kPreviewStartHeight;
  int image1Left = kPreviewStartLeft, image1Top = kPreviewStartTop;
  TColor panel2Color = clBlack;
  Picture image2;
  int image2Width = kViewSize, image2Height = kViewSize;
  bool image2Visible = true;
  int image2Redraws = 0;   // redraw requests, for the tests and benchmarks
  int image2Rebuilds = 0;  // working copies replaced
  std::string statusText;
  bool editingMenusEnabled = false;

  const Picture& Image1Picture() const override { return image1; }
  void SetImage1Picture(Picture picture) override;
  int Image1Width() const override { return image1Width; }
  int Image1Height() const override { return image1Height; }
  void SetImage1Position(int left, int top) override {
    image1Left = left;
    image1Top = top;
  }
  int Panel2Width() const override { return kSwatchSize; }
  int Panel2Height() const override { return kSwatchSize; }
  TColor Panel2Color() const override { return panel2Color; }
  void SetPanel2Color(TColor color) override { panel2Color = color; }
  Picture& Image2Picture() override { return image2; }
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
