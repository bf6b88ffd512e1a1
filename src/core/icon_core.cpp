#include "core/icon_core.h"

#include <algorithm>
#include <vector>

#include "core/icon_layout.h"
#include "core/icon_set.h"
#include "core/shown_copy.h"
#include "core/status_texts.h"
#include "platform/errors.h"
#include "platform/icon_directory.h"
#include "platform/messages.h"
#include "platform/picture_file.h"
#include "platform/record_file.h"

namespace gw {

namespace {

// The probe: the byte at offset 28, the low byte of biBitCount in a BMP file with the
// 40-byte information header.
constexpr std::int64_t kProbeOffset = 28;

// Centres one dimension of the preview in the swatch:
// a picture that leaves less than a one-pixel rim on each side sits at 0.
int CentredOffset(int panel, int preview) {
  return preview < panel - 2 ? (panel - preview) / 2 : 0;
}

// An icon of several images or a cursor opens whole, on its first image of a kind the
// window edits; any other file, or one with no such image, loads as it always has, so that
// it keeps its own words when it is refused.
std::optional<OpenedSet> OpenWhole(const std::string& path) {
  const std::string ext = ExtensionOf(path);
  if (ext != "ico" && ext != "cur") return std::nullopt;
  std::string data;
  try {
    data = ReadWholeFile(path, ico::kMaxFileSize);
  } catch (const InOutError&) {
    return std::nullopt;
  }
  const Bytes bytes(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  try {
    const IconDirectory directory = ReadIconDirectory(bytes);
    if (!directory.IsCursor() && directory.entries.size() == 1) return std::nullopt;
    OpenedSet set = OpenIconSet(bytes, std::nullopt);
    if (set.edited >= set.entries.size()) return std::nullopt;
    return set;
  } catch (const GlyphError&) {
    return std::nullopt;
  }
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
}

void IconCore::StartEditing() {
  editMode_ = gw::EditMode::NoPicture;
  SetStatusText(msg::kStatusFirst);
  swatchColor_ = clWhite;
  view_.SwatchColorChanged(swatchColor_);
  backColor_ = swatchColor_;
}

void IconCore::DoLoadBMP(const std::string& path) {
  sourceFileName_ = path;
  pictureValid_ = false;
  // Whatever the load's outcome, no earlier marks are left to go back to.
  history_.Clear();
  std::optional<OpenedSet> whole = OpenWhole(sourceFileName_);
  LoadedPicture loaded;
  if (whole) {
    SetEntry& edited = whole->entries[whole->edited];
    loaded.picture = std::move(edited.picture);
    loaded.andMask = std::move(edited.marks);
    // What stays is the image's place and its hotspot; the save fills in its bytes.
    const std::uint16_t hotspotX = edited.hotspotX, hotspotY = edited.hotspotY;
    edited = SetEntry::Stored({}, edited.width, edited.height, edited.bitCount, false);
    edited.hotspotX = hotspotX;
    edited.hotspotY = hotspotY;
  } else {
    loaded = LoadPictureWithMask(sourceFileName_);
  }
  // Only an icon of a kind we write loads as a bitmap with its mask. Its bit count is its
  // image's biBitCount: byte 28 of an icon file is a byte of the image's biWidth.
  const bool editableIcon = !loaded.andMask.empty();
  SetSource(std::move(loaded.picture));
  sourceIsIcon_ = editableIcon;
  previewLeft_ = CentredOffset(layout::kSwatchSize, previewWidth_);
  previewTop_ = CentredOffset(layout::kSwatchSize, previewHeight_);
  view_.PreviewChanged(source_, previewLeft_, previewTop_, previewWidth_, previewHeight_);

  if (editableIcon) {
    bitCount_ = static_cast<std::uint8_t>(source_.BitDepth());
  } else {
    RecordFile probe = RecordFile::OpenRead(sourceFileName_, 1);
    probe.Seek(kProbeOffset);
    probe.Read({&bitCount_, 1});
    probe.Close();
  }

  // Only a bitmap can be edited and saved, and only one whose decoded depth is the probed
  // bit count: the icon layout is chosen by that byte, so an older header whose byte 28
  // lies in its colour table must not pass for a picture of another depth.
  const bool accepted =
      source_.IsBitmap() && source_.BitDepth() == bitCount_ &&
      std::any_of(std::begin(kIconKinds), std::end(kIconKinds), [&](const IconKind& k) {
        return previewWidth_ == k.size && previewHeight_ == k.size && bitCount_ == k.bitCount;
      });
  if (!accepted) {
    SetStatusText(msg::kStatusInvalid);
    return;
  }
  pictureValid_ = true;
  editMode_ = gw::EditMode::PictureLoaded;
  editingItemsEnabled_ = true;
  view_.EditingItemsEnabledChanged(true);
  // An icon's marks come back from its AND mask, and the colour under each stays in the
  // source for the save to keep.
  if (editableIcon)
    mask_ = gw::Mask::FromAndMask(loaded.andMask, static_cast<std::size_t>(source_.Width()),
                                  CellColumns(), CellRows());
  else
    mask_.Clear();
  keptMarks_ = mask_;
  marksAtSave_ = mask_;
  if (whole) {
    wholeFile_ = std::move(whole->entries);
    editedAt_ = whole->edited;
  } else {
    wholeFile_.clear();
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
  if (!pictureValid_) {
    SetViewShown(false);
    return;
  }
  SetViewShown(true);
  backColor_ = swatchColor_;
  Picture copy = source_;
  const int w = CellColumns(), h = CellRows();
  // One search for the background's entry, then indices: every marked cell gets the same.
  // The source keeps the last colour searched for, so a rebuild in the same colour is free.
  const std::uint32_t back = static_cast<std::uint32_t>(source_.NearestIndex(backColor_));
  mask_.ForEachMarked(w, h, [&](int x, int y) { copy.SetRawPixel(x, y, back); });
  workingCopy_ = std::move(copy);
  shownCopy_ = gw::ShownCopy(workingCopy_, mask_, backColor_);
  view_.WorkingCopyChanged(shownCopy_);
}

void IconCore::ToggleCell(int x, int y) {
  if (!IsEditableCell(x, y)) return;
  // The source is read only to unmark: a stroke on a view left over from an earlier
  // picture may mark cells of a source that is no bitmap.
  const TColor shown = mask_.IsMarked(x, y) ? source_.Pixel(x, y) : backColor_;
  workingCopy_.SetPixel(x, y, shown);
  shownCopy_.SetRawPixel(x, y, shown);
  mask_.Toggle(x, y);
  history_.Flipped(x, y);
  CloseStepUnlessPainting();
  view_.CellChanged(x, y);
}

int IconCore::MarkCellsOfColor(TColor color) {
  const gw::Mask before = mask_;
  const int matches = MarkColor(color);
  RecordChangeSince(before);
  return matches;
}

int IconCore::MarkColor(TColor color) {
  const int w = CellColumns(), h = CellRows();
  if (source_.IsBitmap() && source_.HasColorTable()) {
    // Cells match by colour, not by entry: every entry of that colour counts, and then one
    // pass over the indices finds the cells.
    const std::vector<TColor>& table = source_.ColorTable();
    EntrySet matching{};
    bool any = false;
    for (std::size_t i = 0; i < table.size() && i < matching.size(); ++i)
      any |= (matching[i] = table[i] == color);
    return any ? mask_.MarkEntries(source_, w, h, matching) : 0;
  }
  int matches = 0;
  for (int i = 0; i < w; ++i)
    for (int j = 0; j < h; ++j)
      if (source_.Pixel(i, j) == color) {
        mask_.Mark(i, j);
        ++matches;
      }
  return matches;
}

int IconCore::MarkCellsOfEntry(int index) {
  if (!source_.IsBitmap() || !source_.HasColorTable() || index < 0 ||
      static_cast<std::size_t>(index) >= source_.ColorTable().size())
    return 0;
  EntrySet entry{};
  entry[static_cast<std::size_t>(index)] = true;
  const gw::Mask before = mask_;
  const int matches = mask_.MarkEntries(source_, CellColumns(), CellRows(), entry);
  RecordChangeSince(before);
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
  editMode_ = gw::EditMode::SelectingColour;
  history_.Close();  // a stroke whose release never came ends here
  SetStatusText(msg::kStatusSelectColor);
}

void IconCore::EnterPaintReady() {
  editMode_ = gw::EditMode::PaintReady;
  history_.Close();
  SetStatusText(msg::kStatusPaint);
  // (50, 50) names no cell of an accepted picture, so the first move always paints.
  lastCellX_ = kMaskSize - 1;
  lastCellY_ = kMaskSize - 1;
}

bool IconCore::BeginSave() {
  if (pictureValid_) return true;
  SetStatusText(msg::kStatusInvalid);
  return false;
}

void IconCore::FinishSave(const std::string& path) {
  DoSaveIcon(path);
  marksAtSave_ = mask_;
  SetStatusText(msg::kStatusSaved);
  editMode_ = gw::EditMode::IconSaved;
  history_.Close();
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
  if (editMode_ != gw::EditMode::PaintReady) return;
  const Cell cell = ViewToCell(X, Y);
  editMode_ = gw::EditMode::Painting;
  ToggleCell(cell.x, cell.y);
  lastCellX_ = cell.x;
  lastCellY_ = cell.y;
}

void IconCore::Image2MouseMove(std::int32_t X, std::int32_t Y) {
  if (editMode_ != gw::EditMode::Painting) return;
  if (X < 0 || X >= viewWidth_ || Y < 0 || Y >= viewHeight_) return;
  const Cell cell = ViewToCell(X, Y);
  if (cell.x != lastCellX_ || cell.y != lastCellY_) ToggleCell(cell.x, cell.y);
  lastCellX_ = cell.x;
  lastCellY_ = cell.y;
}

void IconCore::Image2MouseUp(std::int32_t X, std::int32_t Y) {
  if (editMode_ == gw::EditMode::Painting) editMode_ = gw::EditMode::PaintReady;
  history_.Close();
  if (editMode_ == gw::EditMode::SelectingColour) {
    // No bounds test first: a captured release just outside the view still maps to the
    // first column or row.
    const Cell cell = ViewToCell(X, Y);
    if (IsEditableCell(cell.x, cell.y)) {
      if (mask_.IsMarked(cell.x, cell.y))
        return;  // already transparent: nothing, not even a rebuild
      MarkMatchingCells(cell.x, cell.y);
    }
  }
  RefreshImage();
}

void IconCore::EndStroke() {
  if (editMode_ != gw::EditMode::Painting) return;
  editMode_ = gw::EditMode::PaintReady;
  history_.Close();
}

void IconCore::CloseStepUnlessPainting() {
  if (editMode_ != gw::EditMode::Painting) history_.Close();
}

void IconCore::RecordChangeSince(const gw::Mask& before) {
  history_.Changed(before, mask_);
  CloseStepUnlessPainting();
}

bool IconCore::CanUndo() const {
  return editMode_ != gw::EditMode::Painting && history_.CanUndo();
}

bool IconCore::CanRedo() const {
  return editMode_ != gw::EditMode::Painting && history_.CanRedo();
}

bool IconCore::MarksChangedSinceSave() const {
  return pictureValid_ && mask_ != marksAtSave_;
}

void IconCore::Undo() {
  if (editMode_ == gw::EditMode::Painting || !history_.Undo(mask_)) return;
  LeaveSavedIcon();
  RefreshImage();
}

void IconCore::Redo() {
  if (editMode_ == gw::EditMode::Painting || !history_.Redo(mask_)) return;
  LeaveSavedIcon();
  RefreshImage();
}

void IconCore::LeaveSavedIcon() {
  // "Your icon has been saved." would now speak of marks the icon does not hold. Back to
  // the state after a load: pointer editing waits for a masking method, as it did.
  if (editMode_ != gw::EditMode::IconSaved) return;
  editMode_ = gw::EditMode::PictureLoaded;
  SetStatusText(msg::kStatusLoaded);
}

}  // namespace gw
