#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/edit_mode.h"
#include "platform/picture.h"
#include "platform/tcolor.h"

namespace gw {

// The transparency marks: 51 x 51 cells indexed Mask[x][y], column by column, so cell
// (x, y) is element x * 51 + y. Non-zero is transparent; only 0 and 1 are ever stored.
inline constexpr int kMaskSize = 51;
using MaskGrid = std::array<std::array<std::uint8_t, kMaskSize>, kMaskSize>;

// The icon core: the editing state and the operations on it. It reaches the window only
// through the pure virtual "window points" below; the main window implements them with
// its controls, the converter and the tests with plain fields (HeadlessWindow).
// Operations raise GlyphError and catch nothing; whatever they changed before a failure
// stays changed.
class IconCore {
 public:
  virtual ~IconCore() = default;

  // --- The editing state, read and written directly by the window's handlers. ---
  gw::EditMode EditMode = gw::EditMode::NoPicture;
  std::string SourceFileName;
  bool PictureValid = false;
  MaskGrid Mask{};
  std::int32_t LastCellX = 0;
  std::int32_t LastCellY = 0;
  TColor BackColor = clWhite;
  std::uint8_t BitCount = 0;

  // --- Operations. ---
  // The state part of the window's creation: mode, first status text, white swatch.
  void StartEditing();
  // Loads path into the preview, probes byte 28 and accepts or rejects the picture.
  void DoLoadBMP(const std::string& path);
  // Rebuilds the working copy from the source, the mask and the swatch colour, or hides
  // the view when no valid picture is loaded.
  void RefreshImage();
  // Flips one cell in the mask and, at once, in the working copy. Cells outside the
  // picture or the grid are left alone.
  void ToggleCell(int x, int y);
  // Marks transparent every cell whose source colour equals that of cell (x, y).
  void MarkMatchingCells(int x, int y);
  // Marks transparent every cell whose source colour is color; returns how many have it.
  int MarkCellsOfColor(TColor color);
  // A colour confirmed in the colour dialog: the swatch takes it, then the view is rebuilt.
  void ApplyBackgroundColor(TColor color);
  // The state part of "&Select color from picture" and "&Paint to toggle transparency".
  void EnterSelectingColour();
  void EnterPaintReady();
  // Writes the icon file at path from the working copy and the mask.
  void DoSaveIcon(const std::string& path);
  // The state part of "&Save ICO" once a file was chosen: the save, then its status.
  void SaveIcon(const std::string& path);

  // Pointer events on the enlarged view, in view pixels from its top-left corner.
  struct Cell {
    std::int32_t x, y;
  };
  Cell ViewToCell(std::int32_t X, std::int32_t Y) const;
  void Image2MouseDown(std::int32_t X, std::int32_t Y);
  void Image2MouseMove(std::int32_t X, std::int32_t Y);
  void Image2MouseUp(std::int32_t X, std::int32_t Y);

  // Whether cell (x, y) lies inside both the source picture and the mask grid: the only
  // cells any operation reads, toggles or marks.
  bool IsEditableCell(int x, int y) const;

  // --- Window points. ---
  // Image1, the actual-size preview: holds the source picture and sizes itself to it
  // (an empty picture leaves its size as it was).
  virtual const Picture& Image1Picture() const = 0;
  virtual void SetImage1Picture(Picture picture) = 0;
  virtual int Image1Width() const = 0;
  virtual int Image1Height() const = 0;
  virtual void SetImage1Position(int left, int top) = 0;
  // Panel2, the swatch around the preview.
  virtual int Panel2Width() const = 0;
  virtual int Panel2Height() const = 0;
  virtual TColor Panel2Color() const = 0;
  virtual void SetPanel2Color(TColor color) = 0;
  // Image2, the enlarged view: holds the working copy. Image2Changed asks for a redraw
  // after writes into it; the redraw happens after the running handler returns.
  virtual Picture& Image2Picture() = 0;
  virtual void SetImage2Picture(Picture picture) = 0;
  virtual void Image2Changed() = 0;
  virtual int Image2Width() const = 0;
  virtual int Image2Height() const = 0;
  virtual void SetImage2Visible(bool visible) = 0;
  // The status line and the three items "&Mask Icon", "&Save ICO", "&Refresh".
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void EnableEditingMenus() = 0;

 private:
  // The walk bounds: the source picture's size, never beyond the grid.
  int CellColumns() const;
  int CellRows() const;
};

}  // namespace gw
