#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace gw::test {

// One image of an icon or cursor file and the fields its directory entry gives it.
struct DirImage {
  std::vector<std::uint8_t> bytes;
  int width = 0, height = 0;  // 256 is written as 0
  std::uint8_t colorCount = 0;
  std::uint16_t planes = 1;    // a cursor's hotspot x
  std::uint16_t bitCount = 0;  // a cursor's hotspot y
};

// The image of a one-image icon (as BuildIcoFrom or the core write it) with its entry.
DirImage DirImageOf(const std::vector<std::uint8_t>& oneImageIco);

// An icon (type 1) or cursor (type 2) file of the images in their order, each right after
// the one before, every dwBytesInRes the image's length.
std::vector<std::uint8_t> BuildIconFile(std::uint16_t type, const std::vector<DirImage>& images);

// A real PNG of width x height, every pixel 0 bytes (transparent black in RGBA): IHDR, one
// IDAT of stored deflate blocks with its Adler-32, IEND, each chunk with its CRC.
// With cutShort, the zlib stream loses that many bytes at its end, every chunk still whole
// with its CRC: what a copy cut short and then framed anew leaves.
std::vector<std::uint8_t> BuildPng(int width, int height, std::uint8_t colorType = 6,
                                   std::uint8_t bitDepth = 8, std::size_t cutShort = 0);

// A 32-bit DIB of size x size as Pillow writes one into an icon: its header (the height
// doubled) and its rows, no AND mask. Each pixel is (200, 20, 10) with alpha 0 where
// clear(x, y) is true, 255 elsewhere.
std::vector<std::uint8_t> BuildDib32NoMask(int size,
                                           const std::function<bool(int x, int y)>& clear);

}  // namespace gw::test
