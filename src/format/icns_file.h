#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/format_constants.h"
#include "format/format_error.h"
#include "format/png_check.h"
#include "platform/byte_order.h"
#include "platform/picture.h"

namespace gw {

// An element type as the file holds it: its four letters read as one big-endian number.
using IcnsType = std::uint32_t;
constexpr IcnsType MakeIcnsType(const char (&name)[5]) {
  return (IcnsType{static_cast<std::uint8_t>(name[0])} << 24) |
         (IcnsType{static_cast<std::uint8_t>(name[1])} << 16) |
         (IcnsType{static_cast<std::uint8_t>(name[2])} << 8) |
         IcnsType{static_cast<std::uint8_t>(name[3])};
}
// Its four letters, any that is not printable ASCII shown as '?'.
std::string IcnsTypeName(IcnsType type);

// What an element of a known image type holds.
enum class IcnsEncoding {
  Png,      // a whole PNG file
  Rgb,      // 24-bit colour, run-length coded a channel at a time
  Mask,     // 8-bit alpha, one byte a pixel, for the Rgb element of its size
  Metadata  // no image: a table of contents, a version, a name
};
struct IcnsKind {
  IcnsType type;
  int pixels;  // its side; 0 for metadata
  IcnsEncoding encoding;
  int scale;  // 2 for the @2x types, which macOS shows at half their pixels
};

// The kinds this program knows, PNG ones first in order of size, then the legacy pairs.
std::span<const IcnsKind> IcnsKinds();
// The kind of a type, or nullptr for one this program does not know.
const IcnsKind* FindIcnsKind(IcnsType type);
// The PNG types whose images are pixels on a side, plain (scale 1) before @2x: 32 gives
// icp5 and ic11. Empty for a size macOS has no PNG type of.
std::vector<IcnsType> IcnsPngTypesFor(int pixels);
// The colour and mask types of a legacy pair of that side (16: is32 and s8mk, 32: il32
// and l8mk, 48: ih32 and h8mk, 128: it32 and t8mk), or false when there is none.
bool IcnsLegacyTypesFor(int pixels, IcnsType* rgb, IcnsType* mask);

// One element. Read, data points into the file, which must outlive it; to write, into
// whatever holds the element's bytes until the family is written.
struct IcnsElement {
  IcnsType type = 0;
  Bytes data;
};

// Whether the bytes open with the family's magic.
bool IsIcnsFile(Bytes file);

// Reads the family's elements in file order, no element's data looked into. Refused with the
// reason (IconFileError): no magic, a total length other than the file's, an element whose
// length is under its 8-byte header or runs past the end, more than icns::kMaxElements.
std::vector<IcnsElement> ReadIcnsFile(Bytes file);

// A family of the elements in the order given. Refuses (IconFileError) a family whose
// length would not fit its 4-byte field.
std::vector<std::uint8_t> WriteIcnsFile(std::span<const IcnsElement> elements);

// A legacy pair's data for a square alpha bitmap: the colour run-length coded, the alpha
// plain. Refuses (IconFileError) another picture.
std::vector<std::uint8_t> EncodeIcnsRgb(const Picture& image);
std::vector<std::uint8_t> EncodeIcnsMask(const Picture& image);
// The image of a legacy pair of the given type (is32, il32, ih32 or it32) and side, an
// alpha bitmap; with no mask, every pixel opaque. Refuses (IconFileError) colour data that
// does not fill its three channels exactly and a mask of another length than one byte a
// pixel.
Picture DecodeIcnsRgb(IcnsType type, Bytes rgb, Bytes mask);

// What the checker found of one element: its type and length, the pixels it has (from a
// PNG's IHDR, else its type; 0 when unknown) and the rules it breaks.
struct IcnsElementReport {
  IcnsType type = 0;
  std::uint32_t length = 0;  // header included, as the file gives it
  const IcnsKind* kind = nullptr;
  int width = 0, height = 0;
  std::vector<ImageFault> faults;
};
struct IcnsReport {
  std::vector<IcnsElementReport> elements;
  std::vector<ImageFault> faults;  // of the family as a whole
};

// Checks a family against what macOS, Pillow and icnsutils rely on: each PNG element whole
// (CheckPngData, up to 1024 pixels) and of its type's size, each legacy colour element
// decoding to its size, each mask one byte a pixel, at least one image. Notes: a type this
// program does not know, two elements of one type, a colour element with no mask or a
// mask with no colour, bytes left after a colour element's three channels. A family that
// cannot be read raises its IconFileError (ReadIcnsFile).
IcnsReport CheckIcnsFile(Bytes file);

// "ic08, 256x256 PNG, 18312 bytes", "ic13, 256x256 PNG (@2x), 9000 bytes" or
// "is32, 16x16 RGB, 612 bytes"
std::string DescribeIcnsElement(const IcnsElementReport& element);

}  // namespace gw
