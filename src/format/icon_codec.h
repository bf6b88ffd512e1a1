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

}  // namespace ico

// Decodes a .ico file as the picture component does: the size of its first image, and
// that image rendered through its mask when it is an uncompressed bitmap.
Picture DecodeIco(Bytes file);

}  // namespace gw
