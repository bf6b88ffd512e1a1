#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/black_entry.h"
#include "core/edit_mode.h"
#include "core/icon_view.h"
#include "core/window_layout.h"
#include "platform/picture.h"
#include "platform/tcolor.h"

namespace gw {

// The transparency marks: 51 x 51 cells indexed Mask[x][y], column by column, so cell
// (x, y) is element x * 51 + y. Non-zero is transparent; only 0 and 1 are ever stored.
inline constexpr int kMaskSize = 51;
using MaskGrid = std::array<std::array<std::uint8_t, kMaskSize>, kMaskSize>;

// The icon core: the editing model and the operations on it. It owns everything a window
// shows (the source picture, the working copy, the swatch colour, the preview's place, the
// view's size and visibility, the status text, the editing items' state) and tells its view
// what changed. A window holds a core, forwards its events to it and draws what it holds.
// Operations raise GlyphError and catch nothing; whatever they changed before a failure
// stays changed.
class IconCore {
 public:
  // view is told every change and must outlive the core.
  explicit IconCore(IconView& view);
  IconCore(const IconCore&) = delete;
  IconCore& operator=(const IconCore&) = delete;

  // --- The editing state, read and written directly by the window's handlers. ---
  gw::EditMode EditMode = gw::EditMode::NoPicture;
  std::string SourceFileName;
  bool PictureValid = false;
  MaskGrid Mask{};
  std::int32_t LastCellX = 0;
  std::int32_t LastCellY = 0;
  TColor BackColor = clWhite;
  std::uint8_t BitCount = 0;

  // --- What the window shows. ---
  // Image1's picture: the source, only ever read.
  const Picture& Source() const { return source_; }
  // Whether the source is an icon's picture, reopened to go on editing.
  bool SourceIsIcon() const { return sourceIsIcon_; }
  // Image2's picture: the working copy.
  const Picture& WorkingCopy() const { return workingCopy_; }
  // Image1's place and size inside Panel2 (it sizes itself to its picture).
  int PreviewLeft() const { return previewLeft_; }
  int PreviewTop() const { return previewTop_; }
  int PreviewWidth() const { return previewWidth_; }
  int PreviewHeight() const { return previewHeight_; }
  // Panel2.Color, the colour the user chose.
  TColor SwatchColor() const { return swatchColor_; }
  // Image2's size in view pixels and whether it is shown.
  int ViewWidth() const { return viewWidth_; }
  int ViewHeight() const { return viewHeight_; }
  bool ViewShown() const { return viewShown_; }
  const std::string& StatusText() const { return statusText_; }
  bool EditingItemsEnabled() const { return editingItemsEnabled_; }

  // The window's layout gives the enlarged view's size; a window whose view has another
  // size says so before the first pointer event.
  void SetViewSize(int width, int height);

  // --- Operations. ---
  // The state part of the window's creation: mode, first status text, white swatch.
  void StartEditing();
  // Loads path into the preview, probes byte 28 (an icon of a kind we write: its image's
  // bit count) and accepts or rejects the picture; an accepted icon brings back its marks.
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
  // Whether "&Save ICO" may ask for a file: not after a rejected or failed load, which
  // leaves nothing that fits either icon layout; the status line then says so.
  bool ReadyToSave();
  // Writes the icon file at path from the working copy and the mask. The temporary copy
  // goes into tempFolder; "" is the current directory, as the window's save has it.
  void DoSaveIcon(const std::string& path, const std::string& tempFolder = {});
  // The entry a save stores the transparent cells with; none while no cell is marked.
  std::optional<BlackEntry> EntryForTransparentCells() const;
  // The entry the last completed save stored them with.
  const std::optional<BlackEntry>& LastSaveBlackEntry() const { return lastSaveBlackEntry_; }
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

 private:
  // The walk bounds: the source picture's size, never beyond the grid.
  int CellColumns() const;
  int CellRows() const;
  void SetSource(Picture picture);
  void SetStatusText(const std::string& text);
  void SetViewShown(bool shown);

  IconView& view_;
  Picture source_;
  Picture workingCopy_;
  int previewLeft_ = layout::kPreviewStartLeft, previewTop_ = layout::kPreviewStartTop;
  int previewWidth_ = layout::kPreviewStartSize, previewHeight_ = layout::kPreviewStartSize;
  TColor swatchColor_ = clBlack;
  int viewWidth_ = layout::kViewSize, viewHeight_ = layout::kViewSize;
  bool viewShown_ = true;
  std::string statusText_;
  bool editingItemsEnabled_ = false;
  bool sourceIsIcon_ = false;
  std::optional<BlackEntry> lastSaveBlackEntry_;
  // Whether every opaque cell of the working copy still holds the source's own entry, as
  // a rebuild leaves it; a toggle may store another entry of the same colour.
  bool workingCopyIsRebuilt_ = false;
};

}  // namespace gw
