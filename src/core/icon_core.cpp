#include "core/icon_core.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/icon_layout.h"
#include "core/status_texts.h"
#include "platform/picture_file.h"
#include "platform/record_file.h"

namespace gw {

namespace {

// The probe: the byte at offset 28, the low byte of biBitCount in a BMP file with the
// 40-byte information header.
constexpr std::int64_t kProbeOffset = 28;

// Centres one dimension of the preview in the swatch, as the layout has always done:
// a picture that leaves less than a one-pixel rim on each side sits at 0.
int CentredOffset(int panel, int preview) {
  return preview < panel - 2 ? (panel - preview) / 2 : 0;
}

}  // namespace

IconCore::IconCore(IconView& view) : view_(view) {}

void IconCore::SetViewSize(int width, int height) {
  viewWidth_ = width;
  viewHeight_ = height;
}

void IconCore::SetStatusText(const std::string& text) {
  statusText_ = text;
  view_.StatusTextChanged(statusText_);
}

void IconCore::SetViewShown(bool shown) {
  viewShown_ = shown;
  view_.ViewShownChanged(shown);
}

void IconCore::SetSource(Picture picture) {
  // AutoSize: the preview takes its picture's size, except that an empty picture has none.
  if (!picture.IsEmpty()) {
    previewWidth_ = picture.Width();
    previewHeight_ = picture.Height();
  }
  source_ = std::move(picture);
  workingCopyIsRebuilt_ = false;
}

void IconCore::StartEditing() {
  EditMode = EditMode::NoPicture;
  SetStatusText(msg::kStatusFirst);
  swatchColor_ = clWhite;
  view_.SwatchColorChanged(swatchColor_);
  BackColor = swatchColor_;
}

void IconCore::DoLoadBMP(const std::string& path) {
  SourceFileName = path;
  PictureValid = false;
  LoadedPicture loaded = LoadPictureWithMask(SourceFileName);
  // Only an icon of a kind we write loads as a bitmap with its mask. Its bit count is its
  // image's biBitCount: byte 28 of an icon file is a byte of the image's biWidth.
  const bool editableIcon = !loaded.andMask.empty();
  SetSource(std::move(loaded.picture));
  sourceIsIcon_ = editableIcon;
  previewLeft_ = CentredOffset(layout::kSwatchSize, previewWidth_);
  previewTop_ = CentredOffset(layout::kSwatchSize, previewHeight_);
  view_.PreviewChanged(source_, previewLeft_, previewTop_, previewWidth_, previewHeight_);

  if (editableIcon) {
    BitCount = static_cast<std::uint8_t>(source_.BitDepth());
  } else {
    RecordFile probe = RecordFile::OpenRead(SourceFileName, 1);
    probe.Seek(kProbeOffset);
    probe.Read({&BitCount, 1});
    probe.Close();
  }

  // Only a bitmap can be edited and saved, and only one whose decoded depth is the probed
  // bit count: the icon layout is chosen by that byte, so an older header whose byte 28
  // lies in its colour table must not pass for a picture of another depth.
  const bool accepted =
      source_.IsBitmap() && source_.BitDepth() == BitCount &&
      std::any_of(std::begin(kIconKinds), std::end(kIconKinds), [&](const IconKind& k) {
        return previewWidth_ == k.size && previewHeight_ == k.size && BitCount == k.bitCount;
      });
  if (!accepted) {
    SetStatusText(msg::kStatusInvalid);
    return;
  }
  PictureValid = true;
  EditMode = EditMode::PictureLoaded;
  editingItemsEnabled_ = true;
  view_.EditingItemsEnabledChanged(true);
  Mask = {};
  // An icon's marks come back from its AND mask; what lay under a mark was not kept.
  if (editableIcon) {
    const int w = CellColumns(), h = CellRows();
    const std::size_t stride = static_cast<std::size_t>(source_.Width());
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* row = loaded.andMask.data() + static_cast<std::size_t>(y) * stride;
      // Most of an icon is opaque: eight clear pixels are passed over at once, or the walk
      // into the column-major grid costs as much as decoding the whole picture.
      int x = 0;
      for (; x + 8 <= w; x += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, row + x, sizeof eight);
        if (eight == 0) continue;
        for (int k = 0; k < 8; ++k) Mask[x + k][y] = row[x + k];
      }
      for (; x < w; ++x) Mask[x][y] = row[x];
    }
  }
  RefreshImage();
  SetStatusText(msg::kStatusLoaded);
}

int IconCore::CellColumns() const {
  return std::clamp(source_.Width(), 0, kMaskSize);
}
int IconCore::CellRows() const {
  return std::clamp(source_.Height(), 0, kMaskSize);
}

bool IconCore::IsEditableCell(int x, int y) const {
  return x >= 0 && y >= 0 && x < CellColumns() && y < CellRows();
}

void IconCore::RefreshImage() {
  if (!PictureValid) {
    SetViewShown(false);
    return;
  }
  SetViewShown(true);
  BackColor = swatchColor_;
  Picture copy = source_;
  const int w = CellColumns(), h = CellRows();
  // One search for the background's entry, then indices: every marked cell gets the same.
  // The source keeps the last colour searched for, so a rebuild in the same colour is free.
  const std::uint32_t back = static_cast<std::uint32_t>(source_.NearestIndex(BackColor));
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      if (Mask[x][y]) copy.SetRawPixel(x, y, back);
  workingCopy_ = std::move(copy);
  workingCopyIsRebuilt_ = true;
  view_.WorkingCopyChanged(workingCopy_);
}

void IconCore::ToggleCell(int x, int y) {
  if (!IsEditableCell(x, y)) return;
  if (Mask[x][y]) {
    workingCopy_.SetPixel(x, y, source_.Pixel(x, y));
    Mask[x][y] = 0;
  } else {
    workingCopy_.SetPixel(x, y, BackColor);
    Mask[x][y] = 1;
  }
  workingCopyIsRebuilt_ = false;
  view_.CellChanged(x, y);
}

int IconCore::MarkCellsOfColor(TColor color) {
  const int w = CellColumns(), h = CellRows();
  int matches = 0;
  if (source_.IsBitmap() && source_.HasColorTable()) {
    // Cells match by colour, not by entry: every entry of that colour counts, and then one
    // pass over the indices finds the cells.
    const std::vector<TColor>& table = source_.ColorTable();
    std::array<std::uint8_t, 256> matching{};
    bool any = false;
    for (std::size_t i = 0; i < table.size() && i < matching.size(); ++i)
      any |= (matching[i] = table[i] == color ? 1 : 0) != 0;
    if (!any) return 0;
    for (int j = 0; j < h; ++j) {
      const std::uint8_t* row = source_.IndexRow(j);
      for (int i = 0; i < w; ++i)
        if (matching[row[i]]) {
          Mask[i][j] = 1;
          ++matches;
        }
    }
    return matches;
  }
  for (int i = 0; i < w; ++i)
    for (int j = 0; j < h; ++j)
      if (source_.Pixel(i, j) == color) {
        Mask[i][j] = 1;
        ++matches;
      }
  return matches;
}

void IconCore::MarkMatchingCells(int x, int y) {
  if (!IsEditableCell(x, y)) return;
  MarkCellsOfColor(source_.Pixel(x, y));
}

void IconCore::ApplyBackgroundColor(TColor color) {
  swatchColor_ = color;
  view_.SwatchColorChanged(swatchColor_);
  RefreshImage();
}

void IconCore::EnterSelectingColour() {
  EditMode = EditMode::SelectingColour;
  SetStatusText(msg::kStatusSelectColor);
}

void IconCore::EnterPaintReady() {
  EditMode = EditMode::PaintReady;
  SetStatusText(msg::kStatusPaint);
  // (50, 50) names no cell of an accepted picture, so the first move always paints.
  LastCellX = kMaskSize - 1;
  LastCellY = kMaskSize - 1;
}

bool IconCore::ReadyToSave() {
  if (PictureValid) return true;
  SetStatusText(msg::kStatusInvalid);
  return false;
}

void IconCore::SaveIcon(const std::string& path) {
  DoSaveIcon(path);
  SetStatusText(msg::kStatusSaved);
  EditMode = EditMode::IconSaved;
}

IconCore::Cell IconCore::ViewToCell(std::int32_t X, std::int32_t Y) const {
  const std::int32_t vw = viewWidth_, vh = viewHeight_;
  // Computed in 64 bits so that no view coordinate can overflow; the quotient fits back
  // into 32 bits and C++ division truncates toward zero, as the mapping requires.
  const auto map = [](std::int32_t v, std::int32_t cells, std::int32_t view) {
    return view > 0 ? static_cast<std::int32_t>(std::int64_t{v} * cells / view) : -1;
  };
  return {map(X, previewWidth_, vw), map(Y, previewHeight_, vh)};
}

void IconCore::Image2MouseDown(std::int32_t X, std::int32_t Y) {
  if (EditMode != EditMode::PaintReady) return;
  const Cell cell = ViewToCell(X, Y);
  EditMode = EditMode::Painting;
  ToggleCell(cell.x, cell.y);
  LastCellX = cell.x;
  LastCellY = cell.y;
}

void IconCore::Image2MouseMove(std::int32_t X, std::int32_t Y) {
  if (EditMode != EditMode::Painting) return;
  if (X < 0 || X >= viewWidth_ || Y < 0 || Y >= viewHeight_) return;
  const Cell cell = ViewToCell(X, Y);
  if (cell.x != LastCellX || cell.y != LastCellY) ToggleCell(cell.x, cell.y);
  LastCellX = cell.x;
  LastCellY = cell.y;
}

void IconCore::Image2MouseUp(std::int32_t X, std::int32_t Y) {
  if (EditMode == EditMode::Painting) EditMode = EditMode::PaintReady;
  if (EditMode == EditMode::SelectingColour) {
    // No bounds test first: a captured release just outside the view still maps to the
    // first column or row.
    const Cell cell = ViewToCell(X, Y);
    if (IsEditableCell(cell.x, cell.y)) {
      if (Mask[cell.x][cell.y]) return;  // already transparent: nothing, not even a rebuild
      MarkMatchingCells(cell.x, cell.y);
    }
  }
  RefreshImage();
}

}  // namespace gw
