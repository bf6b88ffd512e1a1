/*
 * Feeds small pixel maps, written as text in the tests, through a string stream to ReadPixelMap.
 * Good maps are checked by the resulting picture's depth, colour table and raw indices; bad ones
 * by the line number in the PixelMapError thrown.
 */
#include "pixel_map.h"

#include <gtest/gtest.h>

#include <sstream>

namespace gw {
namespace {

Picture Read(const std::string& text) {
  std::istringstream in(text);
  return ReadPixelMap(in);
}

TEST(ReadPixelMap, DrawsEachCharacterInItsTableColour) {
  const Picture p = Read(
      "# a comment\n"
      "size 3 2\n"
      "\n"
      "colors\n"
      "a FF0000\n"
      "b 00ff80\n"
      "c 000000\r\n"
      "pixels\n"
      "abc\n"
      "cba\r\n"
      "# trailing comment\n");
  ASSERT_TRUE(p.IsBitmap());
  EXPECT_EQ(p.Width(), 3);
  EXPECT_EQ(p.Height(), 2);
  EXPECT_EQ(p.BitDepth(), 4);
  ASSERT_EQ(p.ColorTable().size(), 16u) << "padded to the depth's full table";
  EXPECT_EQ(p.ColorTable()[0], RGB(0xFF, 0, 0));
  EXPECT_EQ(p.ColorTable()[1], RGB(0, 0xFF, 0x80));
  // Only entries 0 to 2 come from the map, so the last of the 16 shows that the padding is black.
  EXPECT_EQ(p.ColorTable()[15], clBlack);
  const std::uint32_t expected[2][3] = {{0, 1, 2}, {2, 1, 0}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(p.RawPixel(x, y), expected[y][x]) << x << "," << y;
}

TEST(ReadPixelMap, TakesAnEightBitTableBeyondSixteenColours) {
  std::string map = "size 17 1\ncolors\n";
  const std::string chars = "ABCDEFGHIJKLMNOPQ";
  for (std::size_t i = 0; i < chars.size(); ++i) {
    char hex[8];
    // The largest value is 16 * 0x0F0F0F = 0xF0F0F0, so six digits always suffice and every colour
    // is different.
    std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(i * 0x0F0F0F));
    map += std::string(1, chars[i]) + " " + hex + "\n";
  }
  map += "pixels\n" + chars + "\n";
  const Picture p = Read(map);
  EXPECT_EQ(p.BitDepth(), 8);
  EXPECT_EQ(p.ColorTable().size(), 256u);
  // Q is the 17th character, index 16, the first that four bits cannot hold.
  EXPECT_EQ(p.RawPixel(16, 0), 16u);
}

TEST(ReadPixelMap, NamesTheLineOfTheFirstFault) {
  const std::string header = "size 2 2\ncolors\na 000000\nb FFFFFF\npixels\n";  // 5 lines
  struct Case {
    const char* what;
    std::string text;
    int line;
  } cases[] = {
      {"short row", header + "ab\na\n", 7},
      {"long row", header + "abb\nab\n", 6},
      {"colour not in the table", header + "ab\nac\n", 7},
      {"too few rows", header + "ab\n", 6},
      {"too many rows", header + "ab\nba\nab\n", 8},
      {"colour given twice", "size 1 1\ncolors\na 000000\na FFFFFF\n", 4},
      {"colour not hexadecimal", "size 1 1\ncolors\na 00GG00\n", 3},
      {"colour too short", "size 1 1\ncolors\na FFF\n", 3},
      {"no size", "colors\na 000000\npixels\n", 3},
      {"no colours", "size 1 1\npixels\n", 2},
      {"size of zero", "size 0 4\n", 1},
      {"stray words", "size 1 1\nhello there\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Read(c.text);
      // Reached only when nothing was thrown; it records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "accepted";
    } catch (const PixelMapError& e) {
      EXPECT_EQ(e.Line, c.line) << e.what();
    }
  }
}

}  // namespace
}  // namespace gw
