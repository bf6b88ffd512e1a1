#include "core/icon_core.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <tuple>
#include <vector>

#include "core/icon_document.h"
#include "core/icon_layout.h"
#include "core/picture_file.h"
#include "core/shown_copy.h"
#include "core/status_texts.h"
#include "format/icon_file.h"
#include "format/picture_decode.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/paths.h"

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
  const std::string ext = ExtensionOf(path);
  return ext == "ico" || ext == "cur";
}

bool IsAcceptedKind(const Picture& picture, bool anySetKind) {
  if (!picture.IsBitmap() || !picture.HasColorTable()) return false;
  if (anySetKind) return IsSetKind(picture.Width(), picture.Height(), picture.BitDepth());
  return std::any_of(std::begin(kIconKinds), std::end(kIconKinds), [&](const IconKind& k) {
    return picture.Width() == k.size && picture.Height() == k.size &&
           picture.BitDepth() == k.bitCount;
  });
}

// What the preview shows of an icon or cursor with no image to edit: its first image as
// the picture component draws an icon, or, when it cannot, an empty picture of its size.
Picture ShownIcon(Bytes bytes, const IconDocument& document) {
  if (!document.cursor) {
    try {
      return DecodePicture("ico", bytes);
    } catch (const GlyphError&) {
    }
  }
  const DocumentImage& first = document.images.front();
  return Picture::NonBitmap(Picture::Kind::Icon, first.width, first.height);
}

}  // namespace

IconCore::IconCore(IconView& view, bool viewDraws) : view_(view), viewDraws_(viewDraws) {}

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
  try {
    OpenSource(path, {});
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
  SetSource(std::move(picture));
  previewLeft_ = CentredOffset(layout::kSwatchSize, previewWidth_);
  previewTop_ = CentredOffset(layout::kSwatchSize, previewHeight_);
  view_.PreviewChanged(source_, previewLeft_, previewTop_, previewWidth_, previewHeight_);
}

void IconCore::EditImage(std::size_t target) {
  document_.OpenForEditing(target);
  edited_ = target;
  const DocumentImage& image = document_.images[edited_];
  history_.Clear(image.marks.Width(), image.marks.Height());
  ShowSource(image.picture);
  bitCount_ = static_cast<std::uint8_t>(image.bitCount);
}

void IconCore::BeginOpen(const std::string& path) {
  sourceFileName_ = path;
  pictureValid_ = false;
  // Whatever the load's outcome, no earlier marks are left to go back to; the marks keep
  // their size until a load is accepted.
  history_.Clear(Mask().Width(), Mask().Height());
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

void IconCore::OpenSource(const std::string& path, const OpenRule& rule) {
  BeginOpen(path);
  if (IsIconFile(path)) {
    // Read once: the directory, every image kept in the very bytes read, and the one edited
    // decoded from them.
    OpenIcon(path, std::make_shared<const std::vector<std::uint8_t>>(ReadSourceFile(path)), rule);
    return;
  }
  if (IsContainerSource(path)) {
    std::optional<ContainerSource> container;
    container.emplace(path, std::nullopt, std::nullopt, false);
    OpenIcon(path, std::make_shared<const std::vector<std::uint8_t>>(container->Icon()), rule,
             &container);
    return;
  }
  // The probe comes from the bytes the picture was decoded from, read once.
  std::optional<std::uint8_t> probe;
  Picture picture = LoadPictureFromFile(sourceFileName_, kProbeOffset, probe);
  ShowSource(std::move(picture));
  if (!probe) throw InOutError(io::kReadBeyondEnd);
  bitCount_ = *probe;
  // Only a bitmap can be edited and saved, and only one whose decoded depth is the probed
  // bit count: the icon layout is chosen by that byte, so an older header whose byte 28
  // lies in its colour table must not pass for a picture of another depth.
  if (source_.BitDepth() != bitCount_ || !IsAcceptedKind(source_, rule.anySetKind)) {
    SetStatusText(msg::kStatusInvalid);
    return;
  }
  document_ = IconDocument{};
  container_.reset();
  document_.images.push_back(DocumentImage::FromPicture(source_, path));
  edited_ = 0;
  history_.Clear(source_.Width(), source_.Height());
  AcceptOpened();
}

void IconCore::OpenIconFile(const std::string& name, const std::vector<std::uint8_t>& bytes,
                            const OpenRule& rule) {
  BeginOpen(name);
  OpenIcon(name, std::make_shared<const std::vector<std::uint8_t>>(bytes), rule);
}

void IconCore::OpenIcon(const std::string& path,
                        std::shared_ptr<const std::vector<std::uint8_t>> file, const OpenRule& rule,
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
    if (ExtensionOf(path) == "ico") {
      try {
        ShowSource(DecodePicture("ico", bytes));
      } catch (const GlyphError& shown) {
        throw IconFileError(e.GetKind(), shown.what(), e.Rule());
      }
    }
    throw;
  }
  for (DocumentImage& image : document.images) image.source = path;
  for (std::string& notice : document.notices) notice = path + ": " + notice;
  const std::optional<std::size_t> target =
      rule.image ? rule.image : document.EditTarget(rule.anySetKind);
  if (rule.image && *rule.image >= document.images.size())
    throw GlyphError(FormatMessage(msg::kSetNoSuchImage, std::to_string(*rule.image)));
  std::string why = target ? document.WhyNotEditable(*target) : std::string("none");
  if (!rule.editing && (!target || !why.empty())) {
    // Converted whole with no edit: every image kept, whatever they are.
    document.RequireReadable();
    Picture shown = ShownIcon(bytes, document);
    adopt(std::move(document));
    edited_ = document_.images.size();
    ShowSource(std::move(shown));
    return;
  }
  if (rule.explain && !target) throw GlyphError(FormatMessage(msg::kSetNoImageToEdit, path));
  // An image that cannot be read at all keeps the reader's words.
  if (!target) document.RequireReadable();
  if (!target || !why.empty()) {
    if (rule.image || rule.explain)
      throw GlyphError(
          FormatMessage(FormatMessage(msg::kSetNotEditable, std::to_string(*target)), why));
    ShowSource(ShownIcon(bytes, document));
    SetStatusText(msg::kStatusInvalid);
    return;
  }
  document.RequireReadable();
  adopt(std::move(document));
  EditImage(*target);
  AcceptOpened();
}

std::size_t IconCore::AddSource(const std::string& path, const OpenRule& rule) {
  IconDocument added;
  std::optional<std::size_t> target;
  if (IsIconFile(path)) {
    added =
        ReadIconDocument(std::make_shared<const std::vector<std::uint8_t>>(ReadSourceFile(path)));
    added.RequireReadable();
    if (rule.image && *rule.image >= added.images.size())
      throw GlyphError(FormatMessage(msg::kSetNoSuchImage, std::to_string(*rule.image)));
    target = rule.image ? rule.image : added.EditTarget(true);
    if (rule.editing || rule.image) {
      if (!target) throw GlyphError(FormatMessage(msg::kSetNoImageToEdit, path));
      added.OpenForEditing(*target);
    }
    for (DocumentImage& image : added.images) {
      image.source = path;
      // A cursor's hotspots stay with its images; an icon's images have none.
      if (!added.cursor) image.hotspotX = image.hotspotY = 0;
      // A cursor's wPlanes and wBitCount hold its hotspot: in an icon its entry names the
      // image, as a cursor written into an icon has it.
      if (added.cursor) {
        image.entry.planes = 1;
        image.entry.bitCount = static_cast<std::uint16_t>(image.bitCount);
      }
    }
  } else if (ExtensionOf(path) == "png") {
    added.images.push_back(DocumentImage::FromPng(ReadSourceFile(path), path));
    if (rule.editing)
      throw GlyphError(FormatMessage(FormatMessage(msg::kSetNotEditable, path),
                                     "it is a PNG, kept byte for byte"));
  } else {
    Picture picture = LoadPictureFromFile(path);
    if (!IsAcceptedKind(picture, true))
      throw GlyphError(FormatMessage(
          msg::kSetNotAKind,
          KindText(picture.Width(), picture.Height(), static_cast<unsigned>(picture.BitDepth()))));
    added.images.push_back(DocumentImage::FromPicture(std::move(picture), path));
    target = 0;
  }
  // Twins that come in from the command line are refused; twins one file holds stay.
  std::set<std::tuple<int, int, unsigned>> kinds;
  for (const DocumentImage& m : document_.images) kinds.emplace(m.width, m.height, m.bitCount);
  for (const DocumentImage& m : added.images)
    if (kinds.contains({m.width, m.height, m.bitCount}))
      throw GlyphError(FormatMessage(msg::kSetDuplicate, KindText(m.width, m.height, m.bitCount)));
  const std::size_t first = document_.images.size();
  for (DocumentImage& m : added.images) document_.images.push_back(std::move(m));
  for (const std::string& notice : added.notices) document_.notices.push_back(path + ": " + notice);
  if (target && document_.images[first + *target].editable) {
    EditImage(first + *target);
    // The added image is now the one edited, as after an accepted load.
    pictureValid_ = true;
    RefreshImage();
    return first + *target;
  }
  edited_ = document_.images.size();
  return first;
}

void IconCore::SetHotspot(std::size_t i, int x, int y) {
  DocumentImage& image = document_.images.at(i);
  if (x < 0 || y < 0 || x >= image.width || y >= image.height)
    throw GlyphError(
        FormatMessage(msg::kSetHotspotOutside, std::to_string(x) + "," + std::to_string(y)));
  image.hotspotX = static_cast<std::uint16_t>(x);
  image.hotspotY = static_cast<std::uint16_t>(y);
}

int IconCore::CellColumns() const {
  return std::clamp(source_.Width(), 0, Mask().Width());
}
int IconCore::CellRows() const {
  return std::clamp(source_.Height(), 0, Mask().Height());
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
  Picture copy = source_;
  const int w = CellColumns(), h = CellRows();
  // One search for the background's entry, then indices: every marked cell gets the same.
  // The source keeps the last colour searched for, so a rebuild in the same colour is free.
  const std::uint32_t back = static_cast<std::uint32_t>(source_.NearestIndex(backColor_));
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
    const TColor shown = Mask().IsMarked(x, y) ? source_.Pixel(x, y) : backColor_;
    workingCopy_.SetPixel(x, y, shown);
    shownCopy_.SetRawPixel(x, y, shown);
  }
  Marks().Toggle(x, y);
  history_.Flipped(x, y);
  CloseStepUnlessPainting();
  view_.CellChanged(x, y);
}

int IconCore::MarkCellsOfColor(TColor color) {
  const gw::Mask before = Mask();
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
    const std::size_t entries = std::min(table.size(), matching.size());
    for (std::size_t i = 0; i < entries; ++i) matching[i] = table[i] == color;
    const bool any =
        std::find(matching.begin(), matching.begin() + static_cast<std::ptrdiff_t>(entries),
                  true) != matching.begin() + static_cast<std::ptrdiff_t>(entries);
    return any ? Marks().MarkEntries(source_, w, h, matching) : 0;
  }
  int matches = 0;
  for (int i = 0; i < w; ++i)
    for (int j = 0; j < h; ++j)
      if (source_.Pixel(i, j) == color) {
        Marks().Mark(i, j);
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
  const gw::Mask before = Mask();
  const int matches = Marks().MarkEntries(source_, CellColumns(), CellRows(), entry);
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
  if (container_ && container_->IsAni() && !IsIconFile(path))
    DoSaveIcon(path, std::nullopt,
               [this](std::vector<std::uint8_t> frame) { return container_->WithFrame(frame); });
  else
    DoSaveIcon(path);
  marksAtSave_ = Mask();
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
  history_.Close();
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
  history_.Close();
}

void IconCore::CloseStepUnlessPainting() {
  if (editMode_ != gw::EditMode::Painting) history_.Close();
}

void IconCore::RecordChangeSince(const gw::Mask& before) {
  history_.Changed(before, Mask());
  CloseStepUnlessPainting();
}

bool IconCore::CanUndo() const {
  return editMode_ != gw::EditMode::Painting && history_.CanUndo();
}

bool IconCore::CanRedo() const {
  return editMode_ != gw::EditMode::Painting && history_.CanRedo();
}

bool IconCore::MarksChangedSinceSave() const {
  return pictureValid_ && Mask() != marksAtSave_;
}

void IconCore::Undo() {
  if (editMode_ == gw::EditMode::Painting || !history_.Undo(Marks())) return;
  LeaveSavedIcon();
  RefreshImage();
}

void IconCore::Redo() {
  if (editMode_ == gw::EditMode::Painting || !history_.Redo(Marks())) return;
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
