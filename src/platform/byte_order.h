#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gw {

// The fields of the on-disk formats, little-endian but for PNG's and Apple's. Readers take a span
// and an offset that the caller has already checked with Fits(); writers append or patch a byte
// buffer.
using Bytes = std::span<const std::uint8_t>;

constexpr bool Fits(Bytes data, std::uint64_t offset, std::uint64_t size) {
  return offset <= data.size() && size <= data.size() - offset;
}
constexpr std::uint16_t U16(Bytes d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}
constexpr std::uint32_t U32(Bytes d, std::size_t at) {
  return std::uint32_t{d[at]} | (std::uint32_t{d[at + 1]} << 8) | (std::uint32_t{d[at + 2]} << 16) |
         (std::uint32_t{d[at + 3]} << 24);
}
constexpr std::int16_t I16(Bytes d, std::size_t at) {
  return static_cast<std::int16_t>(U16(d, at));
}
constexpr std::int32_t I32(Bytes d, std::size_t at) {
  return static_cast<std::int32_t>(U32(d, at));
}
// PNG's fields are big-endian.
constexpr std::uint32_t BigU32(Bytes d, std::size_t at) {
  return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) |
         (std::uint32_t{d[at + 2]} << 8) | std::uint32_t{d[at + 3]};
}

inline void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutBigU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A field's value as the rules that name it write it.
inline std::string N(std::uint64_t v) {
  return std::to_string(v);
}

}  // namespace gw
