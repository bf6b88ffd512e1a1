#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gw::bench {

// The two kinds of picture the program accepts, as the benchmarks and bench/compare use
// them: a 32 x 32 picture at 4 bits and a 48 x 48 picture at 8 bits, each with a full
// table of distinct colours and a pattern that uses every entry.
enum class Kind { Icon16, Icon256 };

struct KindInfo {
  int size;
  int bitCount;
  int tableEntries;
};
KindInfo Describe(Kind kind);

// The whole BMP file: 14-byte file header, 40-byte information header, the table, the
// rows bottom row first.
std::vector<std::uint8_t> SampleBmp(Kind kind);

// The table index the sample stores at cell (x, y).
int SampleIndex(Kind kind, int x, int y);

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace gw::bench
