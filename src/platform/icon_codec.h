#pragma once

#include "platform/byte_order.h"
#include "platform/picture.h"

namespace gw {

namespace ico {
// ICONDIR, 6 bytes, then one 16-byte ICONDIRENTRY an image.
inline constexpr std::size_t kIconDirSize = 6;
inline constexpr std::size_t kIdReserved = 0;  // 2 bytes, 0
inline constexpr std::size_t kIdType = 2;      // 2 bytes, 1 for icons
inline constexpr std::size_t kIdCount = 4;     // 2 bytes
inline constexpr std::size_t kEntrySize = 16;
inline constexpr std::size_t kBWidth = 0;          // 1 byte, 0 means 256
inline constexpr std::size_t kBHeight = 1;         // 1 byte, 0 means 256
inline constexpr std::size_t kBColorCount = 2;     // 1 byte
inline constexpr std::size_t kBReserved = 3;       // 1 byte
inline constexpr std::size_t kWPlanes = 4;         // 2 bytes
inline constexpr std::size_t kWBitCount = 6;       // 2 bytes
inline constexpr std::size_t kDwBytesInRes = 8;    // 4 bytes
inline constexpr std::size_t kDwImageOffset = 12;  // 4 bytes
inline constexpr std::uint16_t kTypeIcon = 1;

// The images that load as an editable bitmap: the two kinds the icon writer makes.
struct EditableKind {
  int size;
  unsigned bitCount;
};
inline constexpr EditableKind kEditableKinds[] = {{32, 4}, {48, 8}};
}  // namespace ico

// Decodes a .ico file as the picture component does: the size of its first image, and
// that image rendered through its mask when it is an uncompressed bitmap.
Picture DecodeIco(Bytes file);

// Decodes a .ico file for editing. An icon with one image of an editable kind, stored as
// the icon writer stores it (the 40-byte header, uncompressed, the full colour table, the
// XOR rows and the whole AND mask, at the size its directory entry names) loads as that
// image's palette bitmap, with the table and indices as they are, and its AND mask; every
// other icon loads as DecodeIco shows it, with no mask.
LoadedPicture DecodeIcoForEditing(Bytes file);

}  // namespace gw
