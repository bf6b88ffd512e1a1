#pragma once

#include "platform/byte_order.h"
#include "platform/picture.h"

namespace gw {

namespace wmf {
// The placeable header in front of a Windows metafile, 22 bytes.
inline constexpr std::size_t kPlaceableSize = 22;
inline constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;                    // 4 bytes at 0
inline constexpr std::size_t kLeft = 6, kTop = 8, kRight = 10, kBottom = 12;  // 2 bytes each
inline constexpr std::size_t kInch = 14;                                      // 2 bytes
inline constexpr std::size_t kChecksum = 20;  // 2 bytes: XOR of the ten words before it
// METAHEADER after it, 18 bytes.
inline constexpr std::size_t kMetaHeaderSize = 18;
}  // namespace wmf

namespace emf {
// ENHMETAHEADER, at least 88 bytes.
inline constexpr std::size_t kHeaderMinSize = 88;
inline constexpr std::uint32_t kEmrHeader = 1;  // 4 bytes at 0, iType
inline constexpr std::size_t kNSize = 4;        // 4 bytes
inline constexpr std::size_t kRclBounds = 8;    // 4 x 4 bytes, device pixels, inclusive
inline constexpr std::size_t kDSignature = 40;  // 4 bytes, " EMF"
inline constexpr std::uint32_t kSignature = 0x464D4520;
inline constexpr std::size_t kNBytes = 48;  // 4 bytes, the file's length
}  // namespace emf

// Metafiles are only measured, not played: the preview shows them at their size, blank.
// Both raise "Metafile is not valid" for anything they cannot measure.
Picture DecodeWmf(Bytes file);
Picture DecodeEmf(Bytes file);

}  // namespace gw
