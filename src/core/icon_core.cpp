#include "core/icon_core.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/icon_check.h"
#include "core/icon_document.h"
#include "core/icon_layout.h"
#include "core/icon_repair.h"
#include "core/picture_file.h"
#include "core/program_target.h"
#include "core/shown_copy.h"
#include "core/status_texts.h"
#include "format/bmp_codec.h"
#include "format/icon_file.h"
#include "format/picture_decode.h"
#include "platform/errors.h"
#include "platform/file_batch.h"
#include "platform/file_replace.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/placed_file.h"
#include "platform/temp_copy.h"

namespace gw {

namespace {

// The probe: the byte at offset 28, the low byte of biBitCount in a BMP file with the
// 40-byte information header.
constexpr std::size_t kProbeOffset = 28;

// Centres one dimension of the preview in the swatch:
// a picture that leaves less than a one-pixel rim on each side sits at 0.
int CentredOffset(int panel, int preview) {
  return preview < panel - 2 ? (panel - preview) / 2 : 0;
}

bool IsIconFile(const std::string& path) {
  return IsIconFile(SourceKindOf(path));
}

bool IsAcceptedKind(const Picture& picture, bool anySetKind) {
  return picture.IsBitmap() && picture.HasColorTable() &&
         IsEditableKind(picture.Width(), picture.Height(), picture.BitDepth(), anySetKind);
}

// What the preview shows of an icon or cursor with no image to edit: its first image as
// the picture component draws an icon, or, when it cannot, an empty picture of its size.
Picture ShownIcon(Bytes bytes, const IconDocument& document) {
  if (!document.IsCursor()) {
    try {
      return DecodePicture("ico", bytes);
    } catch (const GlyphError&) {
    }
  }
  const DocumentImage& first = document.Images().front();
  return Picture::NonBitmap(Picture::Kind::Icon, first.width, first.height);
}

// The document's first problem raised, naming its image and what the checker finds there:
// the converter names it so without reading the file again.
void RequireReadable(const IconDocument& document, Bytes file) {
  try {
    document.RequireReadable();
  } catch (const IconFileError& e) {
    const std::size_t image = document.Problems().front().image;
    std::string found = e.Rule().empty() ? std::string(e.what()) : e.Rule();
    for (const CheckFinding& f : CheckIconFile(file).findings)
      if (f.severity == Severity::Error && f.image == static_cast<int>(image)) {
        found = f.text;
        break;
      }
    throw UnreadableImageError(e, image, std::move(found));
  }
}

}  // namespace

IconCore::IconCore(IconView& view, Use use) : view_(view), viewDraws_(use == Use::Window) {
  if (use == Use::Window) history_.emplace();
}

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

const Picture& IconCore::Source() const {
  static const Picture kNone;
  return shown_ ? *shown_ : HasEditedImage() ? document_.Image(edited_).picture : kNone;
}

std::uint8_t IconCore::BitCount() const {
  return probed_            ? *probed_
         : HasEditedImage() ? static_cast<std::uint8_t>(document_.Image(edited_).bitCount)
                            : 0;
}

void IconCore::StartEditing() {
  editMode_ = gw::EditMode::NoPicture;
  SetStatusText(msg::kStatusFirst);
  swatchColor_ = clWhite;
  view_.SwatchColorChanged(swatchColor_);
  backColor_ = swatchColor_;
}

void IconCore::DoLoadBMP(const std::string& path) {
  try {
    Refusal refusal;
    const OpenResult result = OpenSource(path, {}, refusal);
    // The window words a refusal as an invalid picture; an icon with no image to edit and an
    // image that cannot be read at all keeps the reader's words.
    if (result.Refused()) {
      if (refusal.unreadable) std::rethrow_exception(refusal.unreadable);
      ShowSource(std::move(refusal.shown));
      SetStatusText(msg::kStatusInvalid);
    }
  } catch (...) {
    LeaveNoPicture();
    throw;
  }
  if (!pictureValid_) LeaveNoPicture();
}

void IconCore::LeaveNoPicture() {
  // The view would go on showing the previous picture and its marks, which no command can
  // act on any more: a save has nothing that fits either icon layout.
  SetViewShown(false);
  if (!editingItemsEnabled_) return;
  editingItemsEnabled_ = false;
  view_.EditingItemsEnabledChanged(false);
}

void IconCore::ShowSource(Picture picture) {
  shown_ = std::move(picture);
  ShowPreview();
}

void IconCore::ShowPreview() {
  const Picture& source = Source();
  // AutoSize: the preview takes its picture's size, except that an empty picture has none.
  if (!source.IsEmpty()) {
    previewWidth_ = source.Width();
    previewHeight_ = source.Height();
  }
  previewLeft_ = CentredOffset(layout::kSwatchSize, previewWidth_);
  previewTop_ = CentredOffset(layout::kSwatchSize, previewHeight_);
  view_.PreviewChanged(source, previewLeft_, previewTop_, previewWidth_, previewHeight_);
}

void IconCore::EditImage(std::size_t target) {
  document_.OpenForEditing(target);
  edited_ = target;
  const DocumentImage& image = document_.Image(edited_);
  if (history_) history_->Clear(image.marks.Width(), image.marks.Height());
  // The preview shows the document's own picture, and the bit count is its image's.
  shown_.reset();
  probed_.reset();
  ShowPreview();
}

void IconCore::BeginOpen(const std::string& path) {
  sourceFileName_ = path;
  pictureValid_ = false;
  // Whatever the load's outcome, no earlier marks are left to go back to; the marks keep
  // their size until a load is accepted.
  if (history_) history_->Clear(Mask().Width(), Mask().Height());
}

void IconCore::AcceptOpened() {
  pictureValid_ = true;
  editMode_ = gw::EditMode::PictureLoaded;
  editingItemsEnabled_ = true;
  view_.EditingItemsEnabledChanged(true);
  marksAtSave_ = Mask();
  RefreshImage();
  SetStatusText(msg::kStatusLoaded);
}

IconCore::OpenResult IconCore::OpenSource(const std::string& path, const OpenRule& rule) {
  Refusal refusal;
  return OpenSource(path, rule, refusal);
}

IconCore::OpenResult IconCore::OpenSource(const std::string& path, const OpenRule& rule,
                                          Refusal& refusal) {
  BeginOpen(path);
  const SourceKind kind = rule.kind ? *rule.kind : SourceKindOf(path);
  if (IsIconFile(kind)) {
    // Read once: the directory, every image kept in the very bytes read, and the one edited
    // decoded from them.
    return OpenIcon(
        path, kind,
        std::make_shared<const std::vector<std::uint8_t>>(ReadSourceFile(path, rule.folders)), rule,
        refusal);
  }
  if (IsContainer(kind)) {
    std::optional<ContainerSource> container;
    container.emplace(path, kind, std::nullopt, std::nullopt, false, std::nullopt, rule.folders);
    return OpenIcon(path, container->Kind(),
                    std::make_shared<const std::vector<std::uint8_t>>(container->Icon()), rule,
                    refusal, &container);
  }
  // The probe comes from the bytes the picture was decoded from, read once.
  std::optional<std::uint8_t> probe;
  Picture picture = LoadPictureFromFile(sourceFileName_, kProbeOffset, probe, rule.folders);
  // Only a bitmap can be edited and saved, and only one whose decoded depth is the probed
  // bit count: the icon layout is chosen by that byte, so an older header whose byte 28
  // lies in its colour table must not pass for a picture of another depth.
  const bool accepted =
      probe && picture.BitDepth() == *probe && IsAcceptedKind(picture, rule.anySetKind);
  if (!accepted) {
    ShowSource(std::move(picture));
    if (!probe) throw InOutError(io::kReadBeyondEnd);
    probed_ = *probe;
    SetStatusText(msg::kStatusInvalid);
    return {OpenResult::Outcome::Rejected, 0, {}};
  }
  // Accepted: the picture goes straight into the document, where the preview shows it. The
  // view keeps the picture's address, so it is told only once the picture has its place.
  std::vector<DocumentImage> images;
  images.push_back(DocumentImage::FromPicture(std::move(picture), path));
  document_ = IconDocument(std::move(images));
  container_.reset();
  edited_ = 0;
  shown_.reset();
  probed_.reset();
  ShowPreview();
  if (history_) history_->Clear(Source().Width(), Source().Height());
  AcceptOpened();
  return {};
}

IconCore::OpenResult IconCore::OpenIconFile(const std::string& name,
                                            const std::vector<std::uint8_t>& bytes,
                                            const OpenRule& rule) {
  BeginOpen(name);
  Refusal refusal;
  return OpenIcon(name, rule.kind ? *rule.kind : SourceKindOf(name),
                  std::make_shared<const std::vector<std::uint8_t>>(bytes), rule, refusal);
}

IconCore::OpenResult IconCore::OpenIcon(const std::string& path, SourceKind kind,
                                        std::shared_ptr<const std::vector<std::uint8_t>> file,
                                        const OpenRule& rule, Refusal& refusal,
                                        std::optional<ContainerSource>* from) {
  // file stays held here: a document the reader refuses owns none of it.
  const Bytes bytes(*file);
  // Last, once bytes (which may be the container's) are read for the last time.
  const auto adopt = [&](IconDocument document) {
    document_ = std::move(document);
    container_ = from ? std::move(*from) : std::nullopt;
  };
  // A broken icon keeps the picture component's words; a cursor has only ours. Either way
  // the reader's rule goes with them, for the converter to name.
  IconDocument document;
  try {
    document = ReadIconDocument(file);
  } catch (const IconFileError& e) {
    if (kind == SourceKind::Icon) {
      try {
        ShowSource(DecodePicture("ico", bytes));
      } catch (const GlyphError& shown) {
        throw IconFileError(e.GetKind(), shown.what(), e.Rule());
      }
    }
    throw;
  }
  document.CameFrom(path);
  const std::optional<std::size_t> target =
      rule.image ? rule.image : document.EditTarget(rule.anySetKind);
  if (rule.image && *rule.image >= document.Images().size())
    throw GlyphError(FormatMessage(msg::kSetNoSuchImage, std::to_string(*rule.image)));
  std::string why = target ? document.WhyNotEditable(*target) : std::string("none");
  if (!rule.editing && (!target || !why.empty())) {
    // Converted whole with no edit: every image kept, whatever they are.
    RequireReadable(document, bytes);
    Picture shown = ShownIcon(bytes, document);
    adopt(std::move(document));
    edited_ = document_.Images().size();
    ShowSource(std::move(shown));
    return {};
  }
  if (!target || !why.empty()) {
    // Refused, with the reason; what the window shows instead is kept for it.
    if (!target) {
      try {
        RequireReadable(document, bytes);
      } catch (const IconFileError&) {
        refusal.unreadable = std::current_exception();
      }
    }
    if (!refusal.unreadable) refusal.shown = ShownIcon(bytes, document);
    if (!target) return {OpenResult::Outcome::NoImageToEdit, 0, {}};
    return {OpenResult::Outcome::NotEditable, *target, why};
  }
  RequireReadable(document, bytes);
  // Decoded before the document is taken, so that a failure leaves the one shown in place.
  document.OpenForEditing(*target);
  adopt(std::move(document));
  EditImage(*target);
  AcceptOpened();
  return {};
}

std::size_t IconCore::AddSource(const std::string& path, const OpenRule& rule) {
  IconDocument added;
  std::optional<std::size_t> target;
  const SourceKind kind = rule.kind ? *rule.kind : SourceKindOf(path);
  if (IsIconFile(kind)) {
    const auto file =
        std::make_shared<const std::vector<std::uint8_t>>(ReadSourceFile(path, rule.folders));
    added = ReadIconDocument(file);
    RequireReadable(added, *file);
    if (rule.image && *rule.image >= added.Images().size())
      throw GlyphError(FormatMessage(msg::kSetNoSuchImage, std::to_string(*rule.image)));
    target = rule.image ? rule.image : added.EditTarget(true);
    if (rule.editing || rule.image) {
      if (!target) throw GlyphError(FormatMessage(msg::kSetNoImageToEdit, path));
      added.OpenForEditing(*target);
    }
  } else if (kind == SourceKind::Png) {
    std::vector<DocumentImage> png;
    png.push_back(DocumentImage::FromPng(ReadSourceFile(path, rule.folders), path));
    added = IconDocument(std::move(png));
    if (rule.editing)
      throw GlyphError(FormatMessage(FormatMessage(msg::kSetNotEditable, path),
                                     "it is a PNG, kept byte for byte"));
  } else {
    std::optional<std::uint8_t> probe;
    Picture picture = LoadPictureFromFile(path, 0, probe, rule.folders);
    if (!IsAcceptedKind(picture, true))
      throw GlyphError(FormatMessage(
          msg::kSetNotAKind,
          KindText(picture.Width(), picture.Height(), static_cast<unsigned>(picture.BitDepth()))));
    std::vector<DocumentImage> one;
    one.push_back(DocumentImage::FromPicture(std::move(picture), path));
    added = IconDocument(std::move(one));
    target = 0;
  }
  const std::size_t first = document_.Images().size();
  // The view keeps the address of the picture it shows, which adding images may move: one
  // that takes no edit leaves the preview showing a copy of it.
  if (!(target && added.Image(*target).editable) && !shown_ && HasEditedImage()) shown_ = Source();
  document_.Append(std::move(added), path);
  if (target && document_.Image(first + *target).editable) {
    EditImage(first + *target);
    // The added image is now the one edited, as after an accepted load.
    pictureValid_ = true;
    RefreshImage();
    return first + *target;
  }
  edited_ = document_.Images().size();
  return first;
}

void IconCore::SetHotspot(std::size_t i, int x, int y) {
  document_.SetHotspot(i, x, y);
}

int IconCore::CellColumns() const {
  return std::clamp(Source().Width(), 0, Mask().Width());
}
int IconCore::CellRows() const {
  return std::clamp(Source().Height(), 0, Mask().Height());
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
  // A save is made from the source and the marks alone: a view that draws nothing is
  // given no copy to draw.
  if (!viewDraws_) {
    view_.WorkingCopyChanged(shownCopy_);
    return;
  }
  Picture copy = Source();
  const int w = CellColumns(), h = CellRows();
  // One search for the background's entry, then indices: every marked cell gets the same.
  // The source keeps the last colour searched for, so a rebuild in the same colour is free.
  const std::uint32_t back = static_cast<std::uint32_t>(Source().NearestIndex(backColor_));
  Mask().ForEachMarked(w, h, [&](int x, int y) { copy.SetRawPixel(x, y, back); });
  workingCopy_ = std::move(copy);
  shownCopy_ = gw::ShownCopy(workingCopy_, Mask(), backColor_);
  view_.WorkingCopyChanged(shownCopy_);
}

void IconCore::ToggleCell(int x, int y) {
  if (!IsEditableCell(x, y)) return;
  // The source is read only to unmark: a stroke on a view left over from an earlier
  // picture may mark cells of a source that is no bitmap.
  if (viewDraws_) {
    const TColor shown = Mask().IsMarked(x, y) ? Source().Pixel(x, y) : backColor_;
    workingCopy_.SetPixel(x, y, shown);
    shownCopy_.SetRawPixel(x, y, shown);
  }
  Marks().Toggle(x, y);
  if (history_) history_->Flipped(x, y);
  CloseStepUnlessPainting();
  view_.CellChanged(x, y);
}

int IconCore::MarkCellsOfColor(TColor color) {
  // With no history the marks before need no copy: most of what a pick would cost.
  if (!history_) return MarkColor(color);
  const gw::Mask before = Mask();
  const int matches = MarkColor(color);
  RecordChangeSince(before);
  return matches;
}

int IconCore::MarkColor(TColor color) {
  const int w = CellColumns(), h = CellRows();
  if (Source().IsBitmap() && Source().HasColorTable()) {
    // Cells match by colour, not by entry: every entry of that colour counts, and then one
    // pass over the indices finds the cells.
    const std::vector<TColor>& table = Source().ColorTable();
    EntrySet matching{};
    const std::size_t entries = std::min(table.size(), matching.size());
    for (std::size_t i = 0; i < entries; ++i) matching[i] = table[i] == color;
    const bool any =
        std::find(matching.begin(), matching.begin() + static_cast<std::ptrdiff_t>(entries),
                  true) != matching.begin() + static_cast<std::ptrdiff_t>(entries);
    return any ? Marks().MarkEntries(Source(), w, h, matching) : 0;
  }
  int matches = 0;
  for (int i = 0; i < w; ++i)
    for (int j = 0; j < h; ++j)
      if (Source().Pixel(i, j) == color) {
        Marks().Mark(i, j);
        ++matches;
      }
  return matches;
}

int IconCore::MarkCellsOfEntry(int index) {
  if (!Source().IsBitmap() || !Source().HasColorTable() || index < 0 ||
      static_cast<std::size_t>(index) >= Source().ColorTable().size())
    return 0;
  EntrySet entry{};
  entry[static_cast<std::size_t>(index)] = true;
  if (!history_) return Marks().MarkEntries(Source(), CellColumns(), CellRows(), entry);
  const gw::Mask before = Mask();
  const int matches = Marks().MarkEntries(Source(), CellColumns(), CellRows(), entry);
  RecordChangeSince(before);
  return matches;
}

void IconCore::MarkMatchingCells(int x, int y) {
  if (!IsEditableCell(x, y)) return;
  MarkCellsOfColor(Source().Pixel(x, y));
}

void IconCore::ApplyBackgroundColor(TColor color) {
  swatchColor_ = color;
  view_.SwatchColorChanged(swatchColor_);
  RefreshImage();
}

void IconCore::EnterSelectingColour() {
  editMode_ = gw::EditMode::SelectingColour;
  CloseStep();  // a stroke whose release never came ends here
  SetStatusText(msg::kStatusSelectColor);
}

void IconCore::EnterPaintReady() {
  editMode_ = gw::EditMode::PaintReady;
  CloseStep();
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
  if (container_ && container_->IsAni() && !IsIconFile(path))
    DoSaveIcon(path, std::nullopt,
               [this](std::vector<std::uint8_t> frame) { return container_->WithFrame(frame); });
  else
    DoSaveIcon(path);
  marksAtSave_ = Mask();
  SetStatusText(msg::kStatusSaved);
  editMode_ = gw::EditMode::IconSaved;
  CloseStep();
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
  lastPointX_ = X;
  lastPointY_ = Y;
}

void IconCore::Image2MouseMove(std::int32_t X, std::int32_t Y) {
  if (editMode_ != gw::EditMode::Painting) return;
  // The pointer reports only some of the points it passes: the stroke follows the straight
  // path from the last one, inside the view, and toggles each cell as the path enters it.
  const std::int32_t fromX = lastPointX_, fromY = lastPointY_;
  lastPointX_ = X;
  lastPointY_ = Y;
  const auto inside = ClipToView(fromX, fromY, X, Y);
  if (!inside) return;
  // Bresenham over view pixels: the cell of each is what a move to it would have found.
  std::int32_t x = inside->x0, y = inside->y0;
  const std::int32_t dx = std::abs(inside->x1 - x), dy = -std::abs(inside->y1 - y);
  const std::int32_t sx = x < inside->x1 ? 1 : -1, sy = y < inside->y1 ? 1 : -1;
  std::int32_t err = dx + dy;
  for (;;) {
    const Cell cell = ViewToCell(x, y);
    if (cell.x != lastCellX_ || cell.y != lastCellY_) {
      ToggleCell(cell.x, cell.y);
      lastCellX_ = cell.x;
      lastCellY_ = cell.y;
    }
    if (x == inside->x1 && y == inside->y1) break;
    const std::int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

std::optional<IconCore::Segment> IconCore::ClipToView(std::int32_t x0, std::int32_t y0,
                                                      std::int32_t x1, std::int32_t y1) const {
  if (viewWidth_ <= 0 || viewHeight_ <= 0) return std::nullopt;
  // Liang-Barsky against the view's pixels, so that a captured pointer far outside costs no
  // more than a path across the view.
  const double right = viewWidth_ - 1, bottom = viewHeight_ - 1;
  const double dx = static_cast<double>(x1) - x0, dy = static_cast<double>(y1) - y0;
  double enter = 0, leave = 1;
  const auto clip = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) {
      if (t > leave) return false;
      enter = std::max(enter, t);
    } else {
      if (t < enter) return false;
      leave = std::min(leave, t);
    }
    return true;
  };
  if (!clip(-dx, x0) || !clip(dx, right - x0) || !clip(-dy, y0) || !clip(dy, bottom - y0))
    return std::nullopt;
  const auto at = [](double from, double d, double t, double last) {
    return static_cast<std::int32_t>(std::clamp(std::round(from + d * t), 0.0, last));
  };
  return Segment{at(x0, dx, enter, right), at(y0, dy, enter, bottom), at(x0, dx, leave, right),
                 at(y0, dy, leave, bottom)};
}

void IconCore::Image2MouseUp(std::int32_t X, std::int32_t Y) {
  if (editMode_ == gw::EditMode::Painting) editMode_ = gw::EditMode::PaintReady;
  CloseStep();
  if (editMode_ == gw::EditMode::SelectingColour) {
    // No bounds test first: a captured release just outside the view still maps to the
    // first column or row.
    const Cell cell = ViewToCell(X, Y);
    if (IsEditableCell(cell.x, cell.y)) {
      if (Mask().IsMarked(cell.x, cell.y))
        return;  // already transparent: nothing, not even a rebuild
      MarkMatchingCells(cell.x, cell.y);
    }
  }
  RefreshImage();
}

void IconCore::EndStroke() {
  if (editMode_ != gw::EditMode::Painting) return;
  editMode_ = gw::EditMode::PaintReady;
  CloseStep();
}

void IconCore::CloseStepUnlessPainting() {
  if (editMode_ != gw::EditMode::Painting) CloseStep();
}

void IconCore::CloseStep() {
  if (history_) history_->Close();
}

void IconCore::RecordChangeSince(const gw::Mask& before) {
  history_->Changed(before, Mask());
  CloseStepUnlessPainting();
}

bool IconCore::CanUndo() const {
  return editMode_ != gw::EditMode::Painting && history_ && history_->CanUndo();
}

bool IconCore::CanRedo() const {
  return editMode_ != gw::EditMode::Painting && history_ && history_->CanRedo();
}

bool IconCore::MarksChangedSinceSave() const {
  return pictureValid_ && Mask() != marksAtSave_;
}

void IconCore::Undo() {
  if (editMode_ == gw::EditMode::Painting || !history_ || !history_->Undo(Marks())) return;
  LeaveSavedIcon();
  RefreshImage();
}

void IconCore::Redo() {
  if (editMode_ == gw::EditMode::Painting || !history_ || !history_->Redo(Marks())) return;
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

// --- Saving. ---

std::optional<BlackEntry> IconCore::EntryForTransparentCells() const {
  if (!HasEditedImage()) return std::nullopt;
  return ChooseBlack(document_.Image(edited_));
}

std::vector<std::string> IconCore::RepairKeptImages(bool asCursor) {
  return gw::RepairKeptImages(document_, asCursor);
}

void IconCore::DoSaveIcon(const std::string& path, std::optional<bool> asCursor,
                          const FileFraming& framing, FileBatch* batch) {
  EncodedSave save = EncodeSave(path, asCursor, batch);
  if (framing) save.file = framing(std::move(save.file));
  PutSave(std::move(save), batch);
}

IconCore::EncodedSave IconCore::EncodeSave(const std::string& path, std::optional<bool> asCursor,
                                           FileBatch* batch) {
  // The icon's folder first, before any other step: each copy is made there and the icon put
  // in place relative to it, so a folder of the path swapped meanwhile changes nothing.
  EncodedSave save{batch ? batch->Place(path) : PlaceFile(path, true), {}, {}};
  const PlacedFile& target = save.target;
  RefuseProgramTarget(target);
  // The name is asked only when the caller has not decided.
  const bool cursor = asCursor ? *asCursor : ExtensionOf(path) == "cur" || document_.IsCursor();
  // Each image a save encodes goes through its temporary copy; the icon is made from the
  // source and the marks alone, so it never depends on whether the view was rebuilt since
  // the last edit.
  const DibSink throughCopy = [&](const DibImage& dib, const DocumentImage& image) {
    // Written whole by the DIB writer: no zero fill first.
    ScratchBytes bytes(DibSize(dib));
    WriteDib(dib, bytes);
    return MakeTempCopy(std::move(bytes), target,
                        image.source.empty() ? sourceFileName_ : image.source);
  };
  save.file = EncodeIconDocument(document_, cursor, throughCopy, &save.report);
  return save;
}

void IconCore::PutSave(EncodedSave save, FileBatch* batch) {
  std::string late;
  if (batch)
    batch->Add(std::move(save.target), save.file);
  else
    late = ReplaceFileWith(save.target, save.file);
  lastSaveBlackEntry_ = HasEditedImage() ? save.report.blacks[edited_] : std::nullopt;
  lastSaveReport_ = std::move(save.report);
  lastSaveLate_ = std::move(late);
}

}  // namespace gw
