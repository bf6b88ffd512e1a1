#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/bmp_codec.h"
#include "format/format_constants.h"
#include "format/format_error.h"
#include "platform/byte_order.h"

namespace gw {

// One ICONDIRENTRY as it stands in the file.
struct IconEntry {
  int width = 0;  // bWidth, with 0 read as 256
  int height = 0;
  std::uint8_t colorCount = 0;  // bColorCount
  std::uint8_t reserved = 0;
  std::uint16_t planes = 0;    // wPlanes; a cursor's hotspot x
  std::uint16_t bitCount = 0;  // wBitCount; a cursor's hotspot y
  std::uint32_t bytesInRes = 0;
  std::uint32_t imageOffset = 0;
};

// The fields of an ICONDIRENTRY up to dwBytesInRes, which a resource group's entry shares;
// entry holds at least those 12 bytes.
IconEntry ReadIconEntry(Bytes entry);

// An icon or cursor file's directory. Only the directory is read: no image is looked at.
struct IconDirectory {
  std::uint16_t type = ico::kTypeIcon;
  std::vector<IconEntry> entries;
  bool IsCursor() const { return type == ico::kTypeCursor; }
};

// Reads the directory: reserved 0, type 1 or 2, between 1 and kMaxEntries entries, all of
// them inside the file. Entries are taken as they stand; ImageBytes checks each one.
IconDirectory ReadIconDirectory(Bytes file);

// The bytes an entry names; Truncated when they leave the file, Invalid when they begin
// inside the directory.
Bytes ImageBytes(Bytes file, const IconDirectory& directory, std::size_t index);

// One image of an icon or cursor file as the one writer of such files takes it: its
// directory entry as it is to stand (bWidth and bHeight written as bytes, so 256 is 0; a
// cursor's hotspot in wPlanes and wBitCount; the writer sets dwBytesInRes and
// dwImageOffset), and either its bytes as they are stored or a DIB to write in their place.
struct IconFileImage {
  IconEntry entry;
  Bytes bytes;
  const DibImage* dib = nullptr;
};

// The one writer of an icon (type 1) or cursor (type 2) file's bytes: the directory, then
// each image in the order given, laid one after another.
std::vector<std::uint8_t> WriteIconFile(bool cursor, std::span<const IconFileImage> images);

// What an image's own header says of it: a DIB's header or a PNG's IHDR.
struct ImageHeader {
  bool isPng = false;
  int width = 0;
  int height = 0;         // of the picture, not the DIB's doubled biHeight
  unsigned bitCount = 0;  // a PNG's bits per pixel: depth times channels
  std::uint8_t pngColorType = 0;
  DibGeometry dib;  // for a DIB
};

// The header of either kind of image, raising IconFileError with the rule it breaks.
ImageHeader ReadImageHeader(Bytes image);

}  // namespace gw
