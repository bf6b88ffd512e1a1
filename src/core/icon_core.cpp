#include "core/icon_core.h"

#include <algorithm>

#include "platform/messages.h"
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

struct AcceptedKind {
  int size;
  std::uint8_t bitCount;
};
constexpr AcceptedKind kAcceptedKinds[] = {{48, 8}, {32, 4}};

}  // namespace

void IconCore::StartEditing() {
  EditMode = EditMode::NoPicture;
  SetStatusText(msg::kStatusFirst);
  SetPanel2Color(clWhite);
  BackColor = Panel2Color();
}

void IconCore::DoLoadBMP(const std::string& path) {
  SourceFileName = path;
  PictureValid = false;
  SetImage1Picture(LoadPictureFromFile(SourceFileName));
  SetImage1Position(CentredOffset(Panel2Width(), Image1Width()),
                    CentredOffset(Panel2Height(), Image1Height()));

  RecordFile probe = RecordFile::OpenRead(SourceFileName, 1);
  probe.Seek(kProbeOffset);
  probe.Read({&BitCount, 1});
  probe.Close();

  // Only a bitmap can be edited and saved, and only one whose decoded depth is the probed
  // bit count: the icon layout is chosen by that byte, so an older header whose byte 28
  // lies in its colour table must not pass for a picture of another depth.
  const Picture& picture = Image1Picture();
  const bool accepted =
      picture.IsBitmap() && picture.BitDepth() == BitCount &&
      std::any_of(std::begin(kAcceptedKinds), std::end(kAcceptedKinds), [&](AcceptedKind k) {
        return Image1Width() == k.size && Image1Height() == k.size && BitCount == k.bitCount;
      });
  if (!accepted) {
    SetStatusText(msg::kStatusInvalid);
    return;
  }
  PictureValid = true;
  EditMode = EditMode::PictureLoaded;
  EnableEditingMenus();
  Mask = {};
  RefreshImage();
  SetStatusText(msg::kStatusLoaded);
}

int IconCore::CellColumns() const {
  return std::clamp(Image1Width(), 0, kMaskSize);
}
int IconCore::CellRows() const {
  return std::clamp(Image1Height(), 0, kMaskSize);
}

bool IconCore::IsEditableCell(int x, int y) const {
  return x >= 0 && y >= 0 && x < CellColumns() && y < CellRows();
}

void IconCore::RefreshImage() {
  if (!PictureValid) {
    SetImage2Visible(false);
    return;
  }
  SetImage2Visible(true);
  BackColor = Panel2Color();
  Picture copy = Image1Picture();
  const int w = CellColumns(), h = CellRows();
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      if (Mask[x][y]) copy.SetPixel(x, y, BackColor);
  SetImage2Picture(std::move(copy));
}

void IconCore::ToggleCell(int x, int y) {
  if (!IsEditableCell(x, y)) return;
  if (Mask[x][y]) {
    Image2Picture().SetPixel(x, y, Image1Picture().Pixel(x, y));
    Mask[x][y] = 0;
  } else {
    Image2Picture().SetPixel(x, y, BackColor);
    Mask[x][y] = 1;
  }
  Image2Changed();
}

int IconCore::MarkCellsOfColor(TColor color) {
  const Picture& source = Image1Picture();
  const int w = CellColumns(), h = CellRows();
  int matches = 0;
  for (int i = 0; i < w; ++i)
    for (int j = 0; j < h; ++j)
      if (source.Pixel(i, j) == color) {
        Mask[i][j] = 1;
        ++matches;
      }
  return matches;
}

void IconCore::MarkMatchingCells(int x, int y) {
  if (!IsEditableCell(x, y)) return;
  MarkCellsOfColor(Image1Picture().Pixel(x, y));
}

void IconCore::ApplyBackgroundColor(TColor color) {
  SetPanel2Color(color);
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

void IconCore::SaveIcon(const std::string& path) {
  DoSaveIcon(path);
  SetStatusText(msg::kStatusSaved);
  EditMode = EditMode::IconSaved;
}

IconCore::Cell IconCore::ViewToCell(std::int32_t X, std::int32_t Y) const {
  const std::int32_t vw = Image2Width(), vh = Image2Height();
  // Computed in 64 bits so that no view coordinate can overflow; the quotient fits back
  // into 32 bits and C++ division truncates toward zero, as the mapping requires.
  const auto map = [](std::int32_t v, std::int32_t cells, std::int32_t view) {
    return view > 0 ? static_cast<std::int32_t>(std::int64_t{v} * cells / view) : -1;
  };
  return {map(X, Image1Width(), vw), map(Y, Image1Height(), vh)};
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
  if (X < 0 || X >= Image2Width() || Y < 0 || Y >= Image2Height()) return;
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
