/*
 * Builds the benchmarks' sample pictures in memory as complete BMP files and writes byte vectors
 * to disk. The picture's kind fixes its size, depth and table length, and each cell's index is
 * computed from its coordinates alone. A decoded sample can therefore be compared cell by cell
 * with the same function that filled it.
 */
#include "sample_bmp.h"

#include <cstdio>
#include <stdexcept>

#include "platform/byte_order.h"

namespace gw::bench {

KindInfo Describe(Kind kind) {
  return kind == Kind::Icon16 ? KindInfo{32, 4, 16} : KindInfo{48, 8, 256};
}

int SampleIndex(Kind kind, int x, int y) {
  const KindInfo k = Describe(kind);
  // Diagonal bands with a block in the middle: runs of one colour, as drawn icons have.
  const int half = k.size / 2, quarter = k.size / 4;
  // The block spans cells 8 to 23 each way at size 32, and 12 to 35 at size 48.
  if (x >= half - quarter && x < half + quarter && y >= half - quarter && y < half + quarter)
    return 1;
  return (x + 2 * y) % k.tableEntries;
}

std::vector<std::uint8_t> SampleBmp(Kind kind) {
  const KindInfo k = Describe(kind);
  constexpr std::size_t kTableAt = 54;
  // Rows are padded to whole 32-bit words: 32 pixels at 4 bits take 16 bytes, 48 at 8 bits take
  // 48.
  const std::size_t stride = (static_cast<std::size_t>(k.size) * k.bitCount + 31) / 32 * 4;
  const std::size_t pixelsAt = kTableAt + 4 * static_cast<std::size_t>(k.tableEntries);
  // The zero fill matters: header fields not set below stay 0, which means uncompressed and a full
  // table, and the 4-bit rows are ORed in.
  std::vector<std::uint8_t> f(pixelsAt + stride * static_cast<std::size_t>(k.size), 0);
  f[0] = 'B';
  f[1] = 'M';
  PutU32(&f[2], static_cast<std::uint32_t>(f.size()));          // bfSize
  PutU32(&f[10], static_cast<std::uint32_t>(pixelsAt));         // bfOffBits
  PutU32(&f[14], 40);                                           // biSize
  PutU32(&f[18], static_cast<std::uint32_t>(k.size));           // biWidth
  PutU32(&f[22], static_cast<std::uint32_t>(k.size));           // biHeight: rows bottom-up
  PutU16(&f[26], 1);                                            // biPlanes
  PutU16(&f[28], static_cast<std::uint16_t>(k.bitCount));       // biBitCount
  PutU32(&f[34], static_cast<std::uint32_t>(stride * k.size));  // biSizeImage
  for (int i = 0; i < k.tableEntries; ++i) {
    // Distinct colours, so that a colour names one entry: blue, green, red, reserved.
    std::uint8_t* e = &f[kTableAt + 4 * static_cast<std::size_t>(i)];
    // Blue wraps past 255 from entry 37 on (259 becomes 3); red, equal to the index, keeps the
    // colours distinct.
    e[0] = static_cast<std::uint8_t>(i * 7);
    e[1] = static_cast<std::uint8_t>(255 - i);
    e[2] = static_cast<std::uint8_t>(i);
  }
  for (int row = 0; row < k.size; ++row) {
    std::uint8_t* p = &f[pixelsAt + static_cast<std::size_t>(row) * stride];
    const int y = k.size - 1 - row;
    for (int x = 0; x < k.size; ++x) {
      const auto v = static_cast<std::uint8_t>(SampleIndex(kind, x, y));
      if (k.bitCount == 8)
        p[x] = v;
      else
        p[x / 2] |= static_cast<std::uint8_t>(x % 2 ? v : v << 4);  // left pixel high
    }
  }
  return f;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path);
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing comes first in the test, so a short write still releases the file, and an error
  // flushing the last bytes is reported too.
  if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}

}  // namespace gw::bench
