#pragma once

#include <cstdint>
#include <vector>

#include "platform/byte_order.h"
#include "platform/picture.h"

namespace gw {

namespace png {
// A deflate stream inflates to at most about 1032 bytes for each byte it holds (runs of
// 258 bytes coded in under two bits each): rows that would need more than this many times
// the file's bytes cannot all be in it.
inline constexpr std::uint64_t kMostInflatedPerByte = 1032;
// The ancillary chunks libspng keeps while decoding (text, ICC profiles, EXIF), and the
// most one of them may inflate to: pixels need none of them.
inline constexpr std::size_t kChunkSizeLimit = std::size_t{1} << 20;
inline constexpr std::size_t kChunkCacheLimit = std::size_t{4} << 20;
}  // namespace png

// Decodes a whole PNG file's pixels, of every colour type and bit depth, interlaced or
// not, to an alpha bitmap: palette entries and tRNS applied, 16-bit channels cut to their
// high byte, no gamma applied (as Pillow reads them). Refused with kOutOfResources, before
// anything is allocated for the pixels, when it is wider or taller than
// Picture::kMaxAlphaSide or its rows could not fit in its bytes; with kStreamReadError when
// it ends before its last row; with kPngInvalid when it is damaged otherwise.
Picture DecodePngPixels(Bytes file);

// Encodes a bitmap as a PNG of 8-bit RGBA (colour type 6), the only kind Windows takes in
// an icon, with no chunk but IHDR, IDAT and IEND. Several filter and deflate choices are
// tried and the smallest kept. An alpha bitmap keeps its alpha; other bitmaps are opaque.
std::vector<std::uint8_t> EncodePng(const Picture& picture);

}  // namespace gw
