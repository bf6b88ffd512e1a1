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

// One image of an X cursor: a nominal size (the size a theme asks for, which picks the
// images of one size), its hotspot, how long it shows in an animation, and its pixels, an
// alpha bitmap. The file holds colour premultiplied by alpha: the writer premultiplies as it
// lays the words out and the reader divides it out again, and since every premultiplied
// word the reader gives comes back as that word, a file read and written again keeps its
// pixels. Each frame of an animated cursor is one more image of the same nominal size.
struct XcursorImage {
  std::uint32_t nominalSize = 0;
  std::uint32_t xhot = 0, yhot = 0;
  std::uint32_t delay = 0;  // milliseconds
  Picture pixels;
  bool operator==(const XcursorImage&) const = default;
};

// Whether the bytes open with the magic.
bool IsXcursorFile(Bytes file);

// The images in the order of the table of contents; comment chunks and chunks of other
// types are skipped. Refused with the reason (IconFileError): no magic, a header under 16
// bytes, a table the file cannot hold or longer than xcur::kMaxToc, an entry pointing past
// the end, a chunk whose type or subtype is not its entry's, an image header of another
// size or version, a side of 0 or over xcur::kMaxSide, a hotspot outside the image, pixels
// past the end, a side over Picture::kMaxAlphaSide (which libXcursor reads, but no picture
// here holds), two images sharing bytes (so the pixels taken never exceed the file).
std::vector<XcursorImage> ReadXcursorFile(Bytes file);

// A file of the images, grouped by nominal size from the smallest, as cursor themes hold
// them, each size's images (an animation's frames) in the order given. Refuses
// (IconFileError) pixels that are not an alpha bitmap, a hotspot outside the image.
std::vector<std::uint8_t> WriteXcursorFile(std::span<const XcursorImage> images);

// What the checker found of an X cursor file: each image's rules broken, in the order
// ReadXcursorFile gives the images, and the file's own.
struct XcursorReport {
  std::vector<XcursorImage> images;
  std::vector<std::vector<ImageFault>> imageFaults;  // one list an image
  std::vector<ImageFault> faults;                    // of the file as a whole
};

// Checks a file against what libXcursor and X rely on, beyond what ReadXcursorFile refuses
// (which raises): at least one image, the file's words premultiplied (no colour above its
// alpha; the reader's pixels cannot tell, as it clamps such a colour).
// Notes: a version other than 1.0, a header longer than 16 bytes, chunks of a type no
// reader knows, images of one nominal size of other sides than the first of it, a frame
// of an animation with a delay of 0, sizes not grouped together.
XcursorReport CheckXcursorFile(Bytes file);

// "32x32, nominal 32, hotspot 4,4, 50 ms"
std::string DescribeXcursorImage(const XcursorImage& image);

// An animated cursor's steps count jiffies of 1/60 s; X cursors count milliseconds. Rounded
// down, and held at the largest 4-byte delay past it.
std::uint32_t JiffiesToMilliseconds(std::uint32_t jiffies);
// The nearest jiffies, which gives back the jiffies any JiffiesToMilliseconds came from.
std::uint32_t MillisecondsToJiffies(std::uint32_t milliseconds);

// A straight-alpha 0xAARRGGBB pixel premultiplied, rounded to nearest, and back again
// (exact for alpha 0 and 255; a transparent pixel comes back transparent black; a colour
// above its alpha, which no premultiplied word has, comes back 255).
std::uint32_t Premultiply(std::uint32_t argb);
std::uint32_t Unpremultiply(std::uint32_t argb);
// A 32-bit image's pixels as an X cursor image: an alpha bitmap as it is, any other bitmap
// (the BMP reader's 32-bit image whose alpha is all clear, which Windows shows opaque)
// opaque. Raises "Can only modify an image if it contains a bitmap" on another picture.
Picture XcursorPixelsFromAlpha(const Picture& image);
// An AND/XOR image as an X cursor image: image gives each pixel's colour (a palette
// bitmap, as the icon reader gives the XOR image; its alpha, if any, ignored), andMask a
// byte a pixel, non-zero where the AND bit is set. Where it is set over black the pixel is
// transparent; over another colour Windows inverts the screen, which X cursors cannot, so
// the pixel becomes opaque black, the inverse of the light backgrounds cursors mostly
// cross. Elsewhere the colour is opaque. Refuses (IconFileError) a mask of another length.
Picture XcursorPixelsFromMask(const Picture& image, std::span<const std::uint8_t> andMask);

}  // namespace gw
