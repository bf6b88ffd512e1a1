#pragma once

#include <cstdint>

namespace gw {

// A colour as the picture component stores it: 0x00BBGGRR, red in the low byte.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

// <windows.h> defines RGB and Get?Value as function-like macros; the parentheses around
// each name keep a file that includes both from expanding them here.
constexpr TColor(RGB)(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return TColor{r} | (TColor{g} << 8) | (TColor{b} << 16);
}
constexpr std::uint8_t(GetRValue)(TColor c) {
  return static_cast<std::uint8_t>(c);
}
constexpr std::uint8_t(GetGValue)(TColor c) {
  return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t(GetBValue)(TColor c) {
  return static_cast<std::uint8_t>(c >> 16);
}

}  // namespace gw
