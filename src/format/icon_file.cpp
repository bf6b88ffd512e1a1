/*
 * Reads icon and cursor files into directory entries, image bytes and image headers, and writes
 * such files from images in memory. Reading goes from the directory to the bytes an entry names
 * and on to the header in those bytes; a rule the file breaks is raised as an IconFileError.
 * Writing fills in the directory with all its offsets first and then appends the images in the
 * same order, so both passes must agree on every length.
 */
#include "format/icon_file.h"

#include <algorithm>
#include <cstring>

#include "format/bmp_codec.h"
#include "format/png_check.h"
#include "platform/messages.h"

namespace gw {

namespace {

using Kind = IconFileError::Kind;

[[noreturn]] void Fail(Kind kind, std::string rule) {
  IconFileError::Raise(kind, std::move(rule));
}

}  // namespace

// imageOffset stays 0 here: in a resource group the 12 shared bytes are followed by a resource ID,
// not a file offset, so ReadIconDirectory fills it in itself.
IconEntry ReadIconEntry(Bytes e) {
  using namespace ico;
  IconEntry entry;
  entry.width = e[kBWidth] == 0 ? kMaxSide : e[kBWidth];
  entry.height = e[kBHeight] == 0 ? kMaxSide : e[kBHeight];
  entry.colorCount = e[kBColorCount];
  entry.reserved = e[kBReserved];
  entry.planes = U16(e, kWPlanes);
  entry.bitCount = U16(e, kWBitCount);
  entry.bytesInRes = U32(e, kDwBytesInRes);
  return entry;
}

IconDirectory ReadIconDirectory(Bytes file) {
  using namespace ico;
  if (!Fits(file, 0, kIconDirSize))
    Fail(Kind::Truncated, "the file of " + N(file.size()) + " bytes ends inside the 6-byte header");
  const std::uint16_t type = U16(file, kIdType);
  if (U16(file, kIdReserved) != 0)
    Fail(Kind::Invalid, "idReserved " + N(U16(file, kIdReserved)) + ", not 0");
  if (type != kTypeIcon && type != kTypeCursor)
    Fail(Kind::Invalid, "idType " + N(type) + ", neither 1 (icon) nor 2 (cursor)");
  const std::size_t count = U16(file, kIdCount);
  if (count == 0) Fail(Kind::Invalid, "idCount 0: no images");
  if (count > kMaxEntries)
    Fail(Kind::Unsupported, "idCount " + N(count) + ", more than " + N(kMaxEntries) + " images");
  // The directory must be there before a single entry is taken.
  if (!Fits(file, kIconDirSize, count * kEntrySize))
    Fail(Kind::Truncated, "idCount " + N(count) + " needs a directory of " +
                              N(kIconDirSize + count * kEntrySize) + " bytes, the file has " +
                              N(file.size()));
  IconDirectory directory;
  directory.type = type;
  directory.entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The whole directory has been checked against the file, so each 16-byte entry can be cut out
    // without another test.
    const Bytes e = file.subspan(kIconDirSize + i * kEntrySize, kEntrySize);
    IconEntry entry = ReadIconEntry(e);
    entry.imageOffset = U32(e, kDwImageOffset);
    directory.entries.push_back(entry);
  }
  return directory;
}

Bytes ImageBytes(Bytes file, const IconDirectory& directory, std::size_t index) {
  // An index past the last entry raises std::out_of_range here, not an IconFileError.
  const IconEntry& e = directory.entries.at(index);
  const std::uint64_t directoryEnd = ico::kIconDirSize + directory.entries.size() * ico::kEntrySize;
  const std::string image = "image " + N(index);
  // Tested on its own, because an empty range can lie inside the file and so says nothing through
  // its bounds.
  if (e.bytesInRes == 0) Fail(Kind::Invalid, image + ": dwBytesInRes is 0");
  if (e.imageOffset < directoryEnd)
    Fail(Kind::Invalid, image + " starts inside the directory (offset " + N(e.imageOffset) +
                            ", the directory ends at " + N(directoryEnd) + ")");
  if (!Fits(file, e.imageOffset, e.bytesInRes))
    Fail(Kind::Truncated, image + " leaves the file (offset " + N(e.imageOffset) + ", " +
                              N(e.bytesInRes) + " bytes, file " + N(file.size()) + ")");
  // The result is a view into the file, not a copy, so the file's bytes must outlive it.
  return file.subspan(e.imageOffset, e.bytesInRes);
}

std::vector<std::uint8_t> WriteIconFile(bool cursor, std::span<const IconFileImage> images) {
  using namespace ico;
  const std::size_t directoryEnd = kIconDirSize + images.size() * kEntrySize;
  // The one measure of an image's length, used for the reservation, the directory and the
  // appending; for a DIB it must be just what WriteDib fills.
  const auto lengthOf = [](const IconFileImage& m) {
    return m.dib ? DibSize(*m.dib) : m.bytes.size();
  };
  std::size_t total = directoryEnd;
  for (const IconFileImage& m : images) total += lengthOf(m);
  // The directory first, then each image appended: the storage is reserved, so nothing
  // moves, and an image's bytes are copied once, with no zero fill before them.
  std::vector<std::uint8_t> file;
  file.reserve(total);
  file.resize(directoryEnd);
  std::uint8_t* f = file.data();
  PutU16(f + kIdReserved, 0);
  PutU16(f + kIdType, cursor ? kTypeCursor : kTypeIcon);
  PutU16(f + kIdCount, static_cast<std::uint16_t>(images.size()));
  // Images follow the directory with no padding. Two of 100 and 50 bytes give a directory of 38
  // bytes, offsets 38 and 138, and a file of 188.
  std::size_t offset = directoryEnd;
  for (std::size_t i = 0; i < images.size(); ++i) {
    const IconEntry& e = images[i].entry;
    std::uint8_t* d = f + kIconDirSize + i * kEntrySize;
    d[kBWidth] = static_cast<std::uint8_t>(e.width);  // 256 wraps to 0
    d[kBHeight] = static_cast<std::uint8_t>(e.height);
    d[kBColorCount] = e.colorCount;
    d[kBReserved] = e.reserved;
    PutU16(d + kWPlanes, e.planes);
    PutU16(d + kWBitCount, e.bitCount);
    const std::size_t length = lengthOf(images[i]);
    PutU32(d + kDwBytesInRes, static_cast<std::uint32_t>(length));
    PutU32(d + kDwImageOffset, static_cast<std::uint32_t>(offset));
    offset += length;
  }
  for (std::size_t i = 0; i < images.size(); ++i) {
    const IconFileImage& m = images[i];
    if (!m.dib) {
      file.insert(file.end(), m.bytes.begin(), m.bytes.end());
      continue;
    }
    const std::size_t at = file.size();
    file.resize(at + lengthOf(m));
    // The span is taken after the resize, which may grow the vector, and starts at its old end, so
    // the DIB gets exactly its own room.
    WriteDib(*m.dib, std::span(file).subspan(at));
  }
  return file;
}

ImageHeader ReadImageHeader(Bytes image) {
  // One header returned from one place, so that its geometry is never copied.
  ImageHeader h;
  if (IsPng(image)) {
    const PngHeader png = CheckPng(image);
    h.isPng = true;
    h.width = png.width;
    h.height = png.height;
    h.bitCount = png.bitCount;
    h.pngColorType = png.colorType;
    return h;
  }
  h.dib = ReadDibGeometry(image, true);
  // ReadDibGeometry hands a fault back in its result, so it is tested before the sizes are used.
  if (h.dib.fault != DibFault::None) {
    // The DIB decoder words every fault alike; ours keeps an image that ends early apart.
    if (!Fits(image, 0, bmp::kInfoHeaderSize))
      Fail(Kind::Truncated, "image ends inside its header");
    Fail(Kind::Invalid, h.dib.rule);
  }
  h.width = h.dib.width;
  h.height = static_cast<int>(h.dib.height);
  h.bitCount = h.dib.bitCount;
  return h;
}

}  // namespace gw
