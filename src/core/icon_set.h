#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/black_entry.h"
#include "platform/byte_order.h"
#include "platform/picture.h"
#include "platform/tcolor.h"

namespace gw {

namespace msg {
inline constexpr char kSetDuplicate[] = "The file would hold two images of %s";
inline constexpr char kSetNotAKind[] =
    "A %s picture is no kind of icon image (square 16, 24, 32, 48, 64, 128 or 256 pixels at "
    "1, 4 or 8 bits)";
inline constexpr char kSetNotEditable[] = "Image %s is kept as it is and cannot be edited";
inline constexpr char kSetNoSuchImage[] = "The icon has no image %s";
inline constexpr char kSetHotspotOutside[] = "Hotspot %s lies outside the image";
}  // namespace msg

// One image of an icon or cursor file to be written: either a palette picture of a set
// kind, written in our one-image layout with the marks as its AND mask, or an image kept
// byte for byte as it came (a PNG, or another tool's image we do not rewrite).
struct SetEntry {
  Picture picture;
  // One byte a pixel, rows top first, 1 transparent; the picture's size.
  std::vector<std::uint8_t> marks;
  // An icon's table is kept whole: no unused entry is given up for black.
  bool sourceIsIcon = false;
  // The marks an icon's image came with: each such cell, while marked, keeps its own entry,
  // so what the icon showed under its mask survives an open and save. Empty otherwise.
  std::vector<std::uint8_t> keptMarks;

  std::vector<std::uint8_t> stored;
  // What a stored image's own header says; for a picture, its own size and depth.
  int width = 0, height = 0;
  unsigned bitCount = 0;
  bool isPng = false;

  std::uint16_t hotspotX = 0, hotspotY = 0;

  bool IsStored() const { return !stored.empty(); }
  // A picture to edit, every cell opaque.
  static SetEntry FromPicture(Picture picture, bool sourceIsIcon = false);
  // Bytes kept as they are, with the size and depth their header gives.
  static SetEntry Stored(std::vector<std::uint8_t> bytes, int width, int height, unsigned bitCount,
                         bool isPng);

  bool IsMarked(int x, int y) const;
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  void Toggle(int x, int y);
  // Every cell of the colour of cell (x, y), unless that cell is transparent already.
  void MarkMatching(int x, int y);
  // Every cell of exactly this colour; returns how many there are.
  int MarkColor(TColor color);
  // Every cell that uses table entry index; returns how many do.
  int MarkIndex(int index);
};

// The DIB of one editable entry in our layout: the 40-byte header, the full table, the
// XOR rows with every transparent cell on the black entry, the AND mask. black receives the
// entry chosen, when a cell is marked.
std::vector<std::uint8_t> EncodeSetDib(const SetEntry& entry,
                                       std::optional<BlackEntry>* black = nullptr);

// A whole icon (type 1) or cursor (type 2) file of the entries, in their order: every
// directory field exact (bWidth and bHeight 0 for 256, bColorCount the table's size below
// 8 bits and 0 from 8, wPlanes 1 and wBitCount for an icon, the hotspot for a cursor).
// Refuses an empty list, an entry that is no set kind, two entries of one size and depth,
// and in a cursor a hotspot outside its image.
std::vector<std::uint8_t> EncodeIconSet(std::span<const SetEntry> entries, bool cursor,
                                        std::vector<std::optional<BlackEntry>>* blacks = nullptr);

// Image index of an icon or cursor file as one entry of a set: decoded when it is a palette
// image of a set kind in our layout's shape, kept byte for byte otherwise; a cursor's image
// brings its hotspot.
SetEntry TakeIconImage(Bytes file, std::size_t index);

// An icon or cursor file opened whole: every image kept as it is but the one to edit,
// which is decoded. Only that image's pixels are read.
struct OpenedSet {
  std::vector<SetEntry> entries;
  bool cursor = false;
  std::size_t edited = 0;
};
// image names the image to edit, 0-based; without it the first of a kind the window edits
// (32 x 32 at 4 bits, 48 x 48 at 8 bits), or with anySetKind, failing that, the first of any
// kind of the set table. edited is the count of images when there is none such.
OpenedSet OpenIconSet(Bytes file, std::optional<std::size_t> image, bool anySetKind = false);

// "WxH at B bits", as messages name an image's kind.
std::string KindText(int width, int height, unsigned bitCount);

}  // namespace gw
