#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/black_entry.h"
#include "core/edit_history.h"
#include "core/edit_mode.h"
#include "core/icon_container.h"
#include "core/icon_document.h"
#include "core/icon_view.h"
#include "core/mask.h"
#include "core/window_layout.h"
#include "platform/picture.h"
#include "platform/tcolor.h"

namespace gw {

class FileBatch;

// The icon core: the editing model and the operations on it. It owns everything a window
// shows (the source picture, the working copy, the swatch colour, the preview's place, the
// view's size and visibility, the status text, the editing items' state) and tells its view
// what changed. A window holds a core, forwards its events to it and draws what it holds.
// Operations raise GlyphError and catch nothing; whatever they changed before a failure
// stays changed.
class IconCore {
 public:
  // view is told every change and must outlive the core. A core whose view draws nothing
  // (the converter's) keeps no working copy and no shown copy: building them is most of
  // what a load costs, and a save never reads them.
  explicit IconCore(IconView& view, bool viewDraws = true);
  IconCore(const IconCore&) = delete;
  IconCore& operator=(const IconCore&) = delete;

  // --- The editing state, changed only by the operations below. ---
  gw::EditMode EditMode() const { return editMode_; }
  // The path most recently given to DoLoadBMP, whether or not that load succeeded.
  const std::string& SourceFileName() const { return sourceFileName_; }
  // Whether the most recent load passed the acceptance test.
  bool PictureValid() const { return pictureValid_; }
  // The marks of the image being edited, sized to its picture; empty before any.
  const gw::Mask& Mask() const {
    return HasEditedImage() ? document_.images[edited_].marks : noMarks_;
  }
  // The cell of the latest press or move of painting; (50, 50) once painting is chosen.
  std::int32_t LastCellX() const { return lastCellX_; }
  std::int32_t LastCellY() const { return lastCellY_; }
  // The colour the view shows transparent cells in: the swatch's, at the last valid rebuild.
  TColor BackColor() const { return backColor_; }
  // The byte probed at offset 28 of the last source (an icon's: its image's bit count).
  std::uint8_t BitCount() const { return bitCount_; }

  // --- What the window shows. ---
  // Image1's picture: the source, only ever read.
  const Picture& Source() const { return source_; }
  // Whether the source is an icon's picture, reopened to go on editing.
  bool SourceIsIcon() const { return HasEditedImage() && document_.images[edited_].CameFromFile(); }
  // The file being edited: every image of the icon or cursor opened (a picture opened is a
  // document of one image), the edited one among them. A save writes it whole.
  const IconDocument& Document() const { return document_; }
  // The container the document was taken from, when it came from one (null otherwise): an
  // animated cursor's frame, saved back into the whole file, or a program's or a resource
  // file's group, which a save never writes back into.
  const ContainerSource* Container() const { return container_ ? &*container_ : nullptr; }
  std::size_t ImageCount() const { return std::max<std::size_t>(document_.images.size(), 1); }
  // The image the editing operations act on, when there is one.
  std::optional<std::size_t> EditedImage() const {
    return HasEditedImage() ? std::optional(edited_) : std::nullopt;
  }
  // Image2's picture: the working copy.
  const Picture& WorkingCopy() const { return workingCopy_; }
  // What Image2 draws: the working copy with every marked cell in exactly the background
  // colour (ShownCopy), kept in step with it by every rebuild and toggle.
  const Picture& ShownCopy() const { return shownCopy_; }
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
  // An icon or cursor opens whole, on its first image of a kind the window edits. A load
  // rejected or failed hides the view and turns the editing items off until one is
  // accepted.
  void DoLoadBMP(const std::string& path);
  // How the converter opens a source. anySetKind: a picture or image of any set kind is
  // accepted, not only the window's two; image: the image of an icon or cursor that takes
  // the edits; editing: whether one must, for an icon or cursor opens whole without.
  struct OpenRule {
    bool anySetKind = false;
    std::optional<std::size_t> image;
    bool editing = true;
    // Whether an icon or cursor whose image cannot take the edits raises the reason, rather
    // than the status line saying the picture is invalid, as the window's does.
    bool explain = false;
  };
  // DoLoadBMP under rule. An icon or cursor that cannot take edits, or has no image of the
  // rule's kinds, raises the reason when rule.image names one or editing is asked for by it.
  void OpenSource(const std::string& path, const OpenRule& rule);
  // As OpenSource for the bytes of a whole icon or cursor file that name stands for (one
  // that a container such as a program or an animated cursor holds).
  void OpenIconFile(const std::string& name, const std::vector<std::uint8_t>& bytes,
                    const OpenRule& rule);
  // Adds the images of another source behind the document's, and edits go to its image
  // (rule as for OpenSource). Returns the index of that image, or of the source's first
  // image when none takes edits. An image added of a size and depth the document already
  // holds is refused; two such images of one file stay.
  std::size_t AddSource(const std::string& path, const OpenRule& rule);
  // The cursor hotspot of image i.
  void SetHotspot(std::size_t i, int x, int y);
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
  // Marks transparent every cell whose source pixel uses table entry index; returns how many
  // do. By entry, not colour: a table may hold one colour in several entries.
  int MarkCellsOfEntry(int index);
  // A colour confirmed in the colour dialog: the swatch takes it, then the view is rebuilt.
  void ApplyBackgroundColor(TColor color);
  // The state part of "&Select color from picture" and "&Paint to toggle transparency".
  void EnterSelectingColour();
  void EnterPaintReady();
  // The start of "&Save ICO": whether a file may be asked for. Not after a rejected or
  // failed load, which leaves nothing that fits either icon layout; the status line then
  // says so.
  bool BeginSave();
  // Writes the icon file at path from the source, the marks and the entry for them; the
  // temporary copy of each image it encodes goes in the icon's folder. The view's working
  // copy plays no part, so no rebuild is needed first. The document is written whole: every
  // image no edit changed as it came, the others in our layout. Without asCursor, a path
  // ending in ".cur" is written as a cursor, and so is an opened cursor whatever its name;
  // asCursor false drops a cursor's hotspots. framing, when given, turns the finished icon
  // or cursor file into what is written (a resource file, an animated cursor).
  // With batch, the file is one of a batch's: its bytes wait there to be made durable and
  // put in place with the others'.
  using FileFraming = std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t>)>;
  void DoSaveIcon(const std::string& path, std::optional<bool> asCursor = std::nullopt,
                  const FileFraming& framing = {}, FileBatch* batch = nullptr);
  // Puts right what the images kept as they came get wrong where the right form is known
  // exactly, for a file written as a cursor or not (RepairKeptImages); one line each. The
  // converter asks for it before a save; the window writes what it opened.
  std::vector<std::string> RepairKeptImages(bool asCursor);
  // What the last completed save did besides writing.
  const EncodeReport& LastSaveReport() const { return lastSaveReport_; }
  // What failed after the last completed save's file took its name, whole and in place (a
  // close, the folder's sync); "" when nothing did. The save stands: this is a warning.
  const std::string& LastSaveLateFailure() const { return lastSaveLate_; }
  // The end of "&Save ICO" once a file was chosen: the save, then its status and IconSaved.
  // A frame of an animated cursor goes back into the whole file, every other frame and
  // chunk as it came, unless path ends in ".cur" or ".ico", which asks for the frame alone.
  void FinishSave(const std::string& path);
  // The entry a save stores the transparent cells with; none while no cell needs one (no
  // cell is marked, or every marked cell keeps the colour it came with from its icon).
  std::optional<BlackEntry> EntryForTransparentCells() const;
  // The entry the last completed save stored them with.
  const std::optional<BlackEntry>& LastSaveBlackEntry() const { return lastSaveBlackEntry_; }

  // Whether an accepted picture's marks differ from what they were at its load or, since
  // then, at the last completed save: what closing or opening another file would lose.
  bool MarksChangedSinceSave() const;

  // The marks go back or forward by one edit (a stroke from press to release, a pick, a
  // colour, a toggle made outside a stroke) and the view is rebuilt as after a pick; the
  // mode and the status text stay, except that after a save they return to a load's: the
  // saved icon no longer holds these marks. Every load starts a new history. While a
  // stroke is held nothing happens: the stroke is one step, and it is not finished before
  // its release.
  void Undo();
  void Redo();
  bool CanUndo() const;
  bool CanRedo() const;

  // Pointer events on the enlarged view, in view pixels from its top-left corner.
  struct Cell {
    std::int32_t x, y;
  };
  Cell ViewToCell(std::int32_t X, std::int32_t Y) const;
  void Image2MouseDown(std::int32_t X, std::int32_t Y);
  void Image2MouseMove(std::int32_t X, std::int32_t Y);
  void Image2MouseUp(std::int32_t X, std::int32_t Y);
  // The pointer was taken from the view before its release reached it: a running stroke
  // ends here, as one step of the cells it crossed, and moves no longer paint.
  void EndStroke();

  // Whether cell (x, y) lies inside both the source picture and the mask grid: the only
  // cells any operation reads, toggles or marks.
  bool IsEditableCell(int x, int y) const;

 private:
  // The part of the path from (x0, y0) to (x1, y1) that lies over the view, in view
  // pixels, or nothing when the path misses the view.
  struct Segment {
    std::int32_t x0, y0, x1, y1;
  };
  std::optional<Segment> ClipToView(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                    std::int32_t y1) const;
  // The walk bounds: the source picture's size, never beyond the grid.
  int CellColumns() const;
  int CellRows() const;
  void SetSource(Picture picture);
  void SetStatusText(const std::string& text);
  void SetViewShown(bool shown);
  void BeginOpen(const std::string& path);
  // The window's state while no accepted picture is loaded: view hidden, items off.
  void LeaveNoPicture();
  // from, when given, is the container bytes came from: the document keeps it once it is
  // replaced by what bytes hold.
  void OpenIcon(const std::string& path, std::shared_ptr<const std::vector<std::uint8_t>> file,
                const OpenRule& rule, std::optional<ContainerSource>* from = nullptr);
  // The state of a load accepted: editing items on, the view rebuilt, the loaded status.
  void AcceptOpened();
  bool HasEditedImage() const { return edited_ < document_.images.size(); }
  gw::Mask& Marks() { return HasEditedImage() ? document_.images[edited_].marks : noMarks_; }
  // Opens image target of document for editing and makes it the edited one with its picture
  // as the source, as an accepted load does.
  void EditImage(std::size_t target);
  void ShowSource(Picture picture);
  int MarkColor(TColor color);
  // An edit outside a stroke is a step of its own; one inside joins the stroke's.
  void CloseStepUnlessPainting();
  // The marks changed from before by one edit of many cells.
  void RecordChangeSince(const gw::Mask& before);
  // An undo or redo changed the marks of a saved icon.
  void LeaveSavedIcon();

  gw::EditMode editMode_ = gw::EditMode::NoPicture;
  std::string sourceFileName_;
  bool pictureValid_ = false;
  std::int32_t lastCellX_ = 0;
  std::int32_t lastCellY_ = 0;
  // The point of the stroke's latest press or move, inside the view or not.
  std::int32_t lastPointX_ = 0;
  std::int32_t lastPointY_ = 0;
  TColor backColor_ = clWhite;
  std::uint8_t bitCount_ = 0;
  // Every image of the file opened, the edited one at edited_ (none when edited_ is past
  // the end). A rejected load leaves it as it was.
  IconDocument document_;
  std::size_t edited_ = 0;
  std::optional<ContainerSource> container_;
  gw::Mask noMarks_;
  // The marks as the last load or completed save left them.
  gw::Mask marksAtSave_;
  EditHistory history_;

  IconView& view_;
  Picture source_;
  Picture workingCopy_;
  Picture shownCopy_;
  bool viewDraws_ = true;
  int previewLeft_ = layout::kPreviewStartLeft, previewTop_ = layout::kPreviewStartTop;
  int previewWidth_ = layout::kPreviewStartSize, previewHeight_ = layout::kPreviewStartSize;
  TColor swatchColor_ = clBlack;
  int viewWidth_ = layout::kViewSize, viewHeight_ = layout::kViewSize;
  bool viewShown_ = true;
  std::string statusText_;
  bool editingItemsEnabled_ = false;
  std::optional<BlackEntry> lastSaveBlackEntry_;
  EncodeReport lastSaveReport_;
  std::string lastSaveLate_;
};

}  // namespace gw
