#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/black_entry.h"
#include "core/kept_bytes.h"
#include "core/mask.h"
#include "format/bmp_codec.h"
#include "format/icon_file.h"
#include "platform/byte_order.h"
#include "platform/picture.h"
#include "platform/placed_file.h"
#include "platform/scratch_bytes.h"

namespace gw {

namespace msg {
inline constexpr char kSetDuplicate[] = "The file would hold two images of %s";
inline constexpr char kSetNotAKind[] =
    "A %s picture is no kind of icon image (square 16, 20, 24, 32, 40, 48, 64, 96, 128 or 256 "
    "pixels at 1, 4 or 8 bits)";
inline constexpr char kSetNotEditable[] = "Image %s cannot be edited: %s";
inline constexpr char kSetNoSuchImage[] = "The icon has no image %s";
inline constexpr char kSetHotspotOutside[] = "Hotspot %s lies outside the image";
inline constexpr char kSetNoImageToEdit[] =
    "No image of %s can be edited: it holds no palette image of an icon kind";
}  // namespace msg

// One image of an icon or cursor file. It is kept (its bytes and its directory entry as they
// came, only the offset moves when it is written) until it is opened for editing; then it
// also holds its palette picture, its marks, the marks it came with and its hotspot. An
// editable image whose marks and hotspot no edit changed is still written as it came.
struct DocumentImage {
  // What its own header says: a DIB's or a PNG's IHDR.
  int width = 0, height = 0;
  unsigned bitCount = 0;
  bool isPng = false;
  // The bytes and the directory entry as they came; empty bytes for a picture made here.
  // Where the entry contradicts the image, the image's own size and length are written.
  // Read from a file, they share the reader's buffer until something rewrites them.
  KeptBytes bytes;
  IconEntry entry;
  // The file it came from: the temporary copy of a save is named after it.
  std::string source;

  bool editable = false;
  Picture picture;
  gw::Mask marks;
  // The marks it came with: each such cell, while marked, keeps its own entry in a save,
  // so what the icon showed under its mask survives an open and save.
  gw::Mask keptMarks;
  std::uint16_t hotspotX = 0, hotspotY = 0;
  // Read from a layout other than the standard one (mask rows not padded to 32 bits): an
  // edit writes it back in the standard layout.
  bool otherLayout = false;

  bool CameFromFile() const { return !bytes.empty(); }
  // Whether a save writes it in our layout rather than as it came.
  bool NeedsEncoding() const { return !CameFromFile() || (editable && !(marks == keptMarks)); }
  // A palette picture of a set kind, every cell opaque.
  static DocumentImage FromPicture(Picture picture, std::string source = {});
  // A PNG kept byte for byte, its entry naming it as the image says; raises the reader's
  // error when its header or chunks do not hold.
  static DocumentImage FromPng(std::vector<std::uint8_t> png, std::string source = {});
};

class IconDocument;
std::vector<std::string> RepairKeptImages(IconDocument& document, bool cursor);

// An icon or cursor file: its images in file order. Its images are read through const
// accessors and changed only through its operations: open, add, edit one image, set a
// hotspot, repair, encode.
class IconDocument {
 public:
  // Images that could not be read at all, with why; a document is written only without.
  struct Problem {
    std::size_t image;
    IconFileError::Kind kind;
    std::string message;
    std::string rule;  // "image 2: image ends inside its header"
  };

  IconDocument() = default;
  // A document of these images, made here (a set, a frame): an icon, or with cursor a cursor.
  explicit IconDocument(std::vector<DocumentImage> images, bool cursor = false)
      : cursor_(cursor), images_(std::move(images)) {}

  // Whether the file read was a cursor (type 2): its images then carry their hotspots.
  bool IsCursor() const { return cursor_; }
  const std::vector<DocumentImage>& Images() const { return images_; }
  const DocumentImage& Image(std::size_t i) const { return images_.at(i); }
  // What reading it found and corrected, one line each: directory entries that contradicted
  // their images, bytes outside any image.
  const std::vector<std::string>& Notices() const { return notices_; }
  const std::vector<Problem>& Problems() const { return problems_; }
  // Groups of images that share bytes, and of images of one size and depth, in file order.
  const std::vector<std::vector<std::size_t>>& Overlaps() const { return overlaps_; }
  const std::vector<std::vector<std::size_t>>& Twins() const { return twins_; }

  // Raises the first problem's error.
  void RequireReadable() const;
  // The image that takes edits: the first whose header is 32 x 32 at 4 bits or 48 x 48 at
  // 8 bits, or with anySetKind, failing that, the first of any set kind; none without one.
  std::optional<std::size_t> EditTarget(bool anySetKind) const;
  // Why image i cannot be opened for editing, or "" when it can.
  std::string WhyNotEditable(std::size_t i) const;
  // Opens image i for editing: its picture and marks decoded from its bytes. Raises
  // kSetNotEditable with the reason when it cannot.
  void OpenForEditing(std::size_t i);
  // The marks of image i, opened for editing, to edit: the one way to change an image's
  // pixels' transparency.
  gw::Mask& EditMarks(std::size_t i);
  // The cursor hotspot of image i; kSetHotspotOutside when (x, y) lies outside it.
  void SetHotspot(std::size_t i, int x, int y);
  // Names the file every image and notice came from.
  void CameFrom(const std::string& path);
  // Adds the images of added, read from path, behind this document's, its notices named
  // after path. In an icon an added cursor's images are named as icon images are and keep
  // their hotspots; an added icon's have none. An image of a size and depth the document
  // holds already is refused with kSetDuplicate (two such images of one file stay), and
  // then nothing is added.
  void Append(IconDocument added, const std::string& path);

 private:
  friend IconDocument ReadIconDocument(std::shared_ptr<const std::vector<std::uint8_t>> file);
  friend std::vector<std::string> RepairKeptImages(IconDocument& document, bool cursor);

  bool cursor_ = false;
  std::vector<DocumentImage> images_;
  std::vector<std::string> notices_;
  std::vector<Problem> problems_;
  std::vector<std::vector<std::size_t>> overlaps_, twins_;
};

// An icon or cursor whose image cannot be read at all, raised as the reader words it: the
// image, and what the checker finds wrong with it (its rule, else the reader's).
class UnreadableImageError : public IconFileError {
 public:
  UnreadableImageError(const IconFileError& e, std::size_t image, std::string found)
      : IconFileError(e), image_(image), found_(std::move(found)) {}
  std::size_t Image() const { return image_; }
  const std::string& Found() const { return found_; }

 private:
  std::size_t image_;
  std::string found_;
};

// The bytes of an icon, cursor or PNG file, read once; "Cannot open file %s" when they
// cannot be read.
// With held, the file is placed in the folders held there (a batch's).
std::vector<std::uint8_t> ReadSourceFile(const std::string& path, HeldFolders* held = nullptr);

// The one reader of icon and cursor files, from bytes read once: the directory (raising
// its IconFileError when that cannot be read), every image kept as it is, and the checks of
// what the images say of themselves, in time linear in the number of images. The kept
// images share file, which the document keeps alive as long as any of them needs it.
IconDocument ReadIconDocument(std::shared_ptr<const std::vector<std::uint8_t>> file);
// The same, for bytes the caller owns: they are copied once, into a buffer the images share.
IconDocument ReadIconDocument(Bytes file);

// "WxH at B bits", as messages name an image's kind.
std::string KindText(int width, int height, unsigned bitCount);

// The one black-entry rule: the entry a save stores image's transparent cells with; none
// while no cell needs one (nothing marked, or every marked cell keeps the colour it came
// with). A picture's own black first; else, for a picture that did not come from an icon,
// an entry that no opaque cell uses (cells only marked ones use count as free); else the
// entry nearest to black. An icon's table is kept as it came: in a reopened icon the
// entries only its transparent cells use look free, so each save would give up one more.
std::optional<BlackEntry> ChooseBlack(const DocumentImage& image);

// The picture whose rows become the image's XOR rows: its own indices, each marked cell on
// black's entry, except the cells marked in keptMarks too, which keep theirs.
Picture PictureWithBlack(const DocumentImage& image, const std::optional<BlackEntry>& black);

// Where an image the file encoder writes goes on its way into the file: with no sink, the
// one DIB writer writes it in place in the file's memory; a sink (the save's temporary
// copy) is handed the DIB to write and returns the bytes that go into the file.
using DibSink = std::function<ScratchBytes(const DibImage& dib, const DocumentImage& image)>;

// What EncodeIconDocument did besides writing: the black entry of each image it encoded.
struct EncodeReport {
  std::vector<std::optional<BlackEntry>> blacks;  // one for each image
  std::vector<std::size_t> relaidOut;             // images read from another layout and rewritten
};

// The one file encoder: an icon (type 1), or with asCursor a cursor (type 2), of the
// document's images in their order, whatever the document was read as (IsCursor: a cursor
// written as an icon drops its hotspots). An image that needs encoding goes through the DIB
// writer and sink, with every directory field exact (bWidth and bHeight 0 for 256,
// bColorCount the table's size
// below 8 bits and 0 from 8, wPlanes 1 and the image's wBitCount in an icon of two or more
// images, else 0 as the one-image icon has them unless the image came with its own, the
// hotspot for a cursor); any other image is written byte for
// byte with its entry as it came, offset aside. Refuses an empty document, an image made
// here that is no set kind, and in a cursor a hotspot outside its image.
std::vector<std::uint8_t> EncodeIconDocument(const IconDocument& document, bool asCursor,
                                             const DibSink& sink = {},
                                             EncodeReport* report = nullptr);

}  // namespace gw
