#pragma once

#include <string>

#include "platform/picture.h"
#include "platform/tcolor.h"

namespace gw {

// What a window shows of the icon core, told one way: the core says what changed and never
// asks a view for state. Every call comes from inside a core operation; a view draws at its
// next repaint, after the running handler has returned, so the many cells of one operation
// show as one update. The pictures passed are the core's own and live as long as it does.
class IconView {
 public:
  virtual ~IconView() = default;

  // Image1, the actual-size preview: the source picture, its place in the swatch and its
  // size (an empty picture leaves the size as it was).
  virtual void PreviewChanged(const Picture& source, int left, int top, int width, int height) = 0;
  // Panel2, the swatch around the preview.
  virtual void SwatchColorChanged(TColor color) = 0;
  // Image2, the enlarged view: its working copy was replaced as a whole. shown is what to
  // draw, the copy with every marked cell in exactly the background colour (the core's
  // ShownCopy).
  virtual void WorkingCopyChanged(const Picture& shown) = 0;
  // One cell of the working copy, and of what is shown, changed; the rest is as it was.
  virtual void CellChanged(int x, int y) = 0;
  // The enlarged view was shown or hidden.
  virtual void ViewShownChanged(bool shown) = 0;
  // The status line.
  virtual void StatusTextChanged(const std::string& text) = 0;
  // "&Mask Icon", "&Save ICO" and "&Refresh".
  virtual void EditingItemsEnabledChanged(bool enabled) = 0;
};

// A view that shows nothing: the converter's.
class NullView : public IconView {
 public:
  void PreviewChanged(const Picture&, int, int, int, int) override {}
  void SwatchColorChanged(TColor) override {}
  void WorkingCopyChanged(const Picture&) override {}
  void CellChanged(int, int) override {}
  void ViewShownChanged(bool) override {}
  void StatusTextChanged(const std::string&) override {}
  void EditingItemsEnabledChanged(bool) override {}
};

// A view that counts what it is told: for the tests, the fuzz targets and the benchmarks.
class RecordingView : public IconView {
 public:
  void PreviewChanged(const Picture&, int, int, int, int) override { ++previewChanges; }
  void SwatchColorChanged(TColor) override { ++swatchChanges; }
  void WorkingCopyChanged(const Picture&) override { ++rebuilds; }
  void CellChanged(int, int) override { ++cellChanges; }
  void ViewShownChanged(bool shown) override {
    ++shownChanges;
    lastShown = shown;
  }
  void StatusTextChanged(const std::string& text) override {
    ++statusChanges;
    lastStatus = text;
  }
  void EditingItemsEnabledChanged(bool) override { ++enabledChanges; }

  int previewChanges = 0, swatchChanges = 0, rebuilds = 0, cellChanges = 0;
  int shownChanges = 0, statusChanges = 0, enabledChanges = 0;
  bool lastShown = true;
  std::string lastStatus;
};

}  // namespace gw
