#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "format/bmp_codec.h"
#include "format/icon_codec.h"
#include "platform/byte_order.h"
#include "platform/errors.h"

namespace gw {

namespace ico {
inline constexpr std::uint16_t kTypeCursor = 2;
// In a cursor's entry the two fields after bReserved hold the hotspot instead.
inline constexpr std::size_t kWXHotspot = kWPlanes;    // 2 bytes
inline constexpr std::size_t kWYHotspot = kWBitCount;  // 2 bytes
// More entries than any real icon holds (the largest seen carry a few dozen), so that a
// count field alone never makes the reader allocate.
inline constexpr std::size_t kMaxEntries = 512;
inline constexpr int kMaxSide = 256;
// The largest icon or cursor file read whole.
inline constexpr std::size_t kMaxFileSize = std::size_t{64} << 20;
}  // namespace ico

namespace msg {
inline constexpr char kIconUnsupported[] = "Icon image is not supported";
}  // namespace msg

namespace png {
inline constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
inline constexpr std::size_t kSignatureSize = 8;
// Each chunk: 4-byte big-endian length, 4-byte type, the data, a 4-byte CRC of type and data.
inline constexpr std::size_t kChunkOverhead = 12;
inline constexpr std::size_t kIhdrLength = 13;
// IHDR's fields, from the start of its data.
inline constexpr std::size_t kWidth = 0, kHeight = 4, kBitDepth = 8, kColorType = 9,
                             kCompression = 10, kFilter = 11, kInterlace = 12;
inline constexpr std::uint8_t kColorTypeRgba = 6;
}  // namespace png

// A file of icons or cursors that cannot be read, for one of three reasons kept apart: it
// ends before what it promises, it contradicts itself, or it holds what we do not handle.
// The message is the picture component's own words, which the window shows as they are;
// the rule says which field or length broke it ("idCount 0: no images"), for the converter
// and the checker to name.
class IconFileError : public GlyphError {
 public:
  enum class Kind { Truncated, Invalid, Unsupported };
  IconFileError(Kind kind, const std::string& message, std::string rule = {})
      : GlyphError(message), kind_(kind), rule_(std::move(rule)) {}
  Kind GetKind() const { return kind_; }
  const std::string& Rule() const { return rule_; }

 private:
  Kind kind_;
  std::string rule_;
};

// "<message>: <rule>" for an IconFileError that names its rule, else the message alone:
// what the converter and the checker say of a file they cannot read.
std::string MessageWithRule(const std::exception& e);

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

// What an image's own header says of it: a DIB's header or a PNG's IHDR.
struct ImageHeader {
  bool isPng = false;
  int width = 0;
  int height = 0;         // of the picture, not the DIB's doubled biHeight
  unsigned bitCount = 0;  // a PNG's bits per pixel: depth times channels
  std::uint8_t pngColorType = 0;
  IconDibInfo dib;  // for a DIB
};

bool IsPng(Bytes image);
// A PNG's signature and its IHDR (length, CRC, fields), up to kMaxSide a side; raises
// IconFileError when they do not hold.
ImageHeader CheckPng(Bytes image);
// The length of a PNG from its signature to the end of its IEND chunk, walking the chunks'
// lengths; 0 when the chunks leave the bytes before an IEND.
std::size_t PngLength(Bytes image);
// The header of either kind of image.
ImageHeader ReadImageHeader(Bytes image);

}  // namespace gw
