#pragma once

#include <string>
#include <vector>

#include "platform/byte_order.h"

namespace gw {

// How much a fault in an image matters: an error is one a reader we test with trips on (it
// fails, or shows other pixels); a note is off the format, but no tested reader minds.
enum class Severity { Error, Note };

struct ImageFault {
  Severity severity = Severity::Error;
  std::string rule;  // what the image breaks, in words a user can act on
};

// Reads a PNG image through to its last pixel row without decoding a pixel: every chunk's
// length and CRC, IHDR first and IEND last, the IDAT data inflated whole, the inflated size
// against what IHDR needs (each interlace pass's rows included) and each row's filter type.
// An image wider or taller than an icon's 256 pixels is an error and is not inflated.
// Also says what Windows' own reader does not take: a bit depth other than 8 and
// interlacing are errors; a colour type other than RGBA is a note. image starts with the
// PNG signature (IsPng). The faults come in the order of the bytes.
std::vector<ImageFault> CheckPngData(Bytes image);
// The same for a format whose images may be larger: up to maxSide on either side.
std::vector<ImageFault> CheckPngData(Bytes image, std::uint32_t maxSide);

// Whether any fault is an error.
bool HasError(const std::vector<ImageFault>& faults);

// Raises IconFileError (Invalid, "Icon image is not valid") with the rule of the first error
// CheckPngData finds, so that a damaged PNG is never taken in.
void RequireSoundPng(Bytes image);

}  // namespace gw
