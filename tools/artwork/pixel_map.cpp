/*
 * Reads the map in a single pass, with the current section deciding how each line is understood,
 * and throws at the first fault with its line number. Colour lines fill the table and a lookup
 * from character to table position. Pixel rows are checked against that lookup but kept as text,
 * because the bitmap's depth depends on the finished table; the picture is built only after the
 * last line.
 */
#include "pixel_map.h"

#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace gw {

PixelMapError::PixelMapError(int line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what), Line(line) {}

namespace {

bool IsSkippable(const std::string& line) {
  const auto first = line.find_first_not_of(" \t\r");
  return first == std::string::npos || line[first] == '#';
}

// Drops the carriage return of a CRLF file, which would otherwise count towards a row's width.
std::string Trimmed(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.pop_back();
  return line;
}

}  // namespace

Picture ReadPixelMap(std::istream& in) {
  enum class Section { Header, Colors, Pixels } section = Section::Header;
  int width = 0, height = 0, lineNo = 0, row = 0;
  std::vector<TColor> table;
  std::array<int, 256> indexOf;
  // -1 marks a character with no colour; both the duplicate check and the row check rely on it.
  indexOf.fill(-1);
  std::vector<std::string> rows;

  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    line = Trimmed(line);
    // Tested before the general skip, so a blank line between rows is reported as a row 0 wide
    // instead of being ignored.
    if (section == Section::Pixels) {
      if (static_cast<int>(rows.size()) == height) {
        if (!IsSkippable(line))
          throw PixelMapError(lineNo, "more than " + std::to_string(height) + " rows");
        continue;
      }
      if (static_cast<int>(line.size()) != width)
        throw PixelMapError(lineNo, "row " + std::to_string(row) + " is " +
                                        std::to_string(line.size()) + " wide, not " +
                                        std::to_string(width));
      // The cast matters where char is signed: a byte above 127 would give a negative index.
      for (char c : line)
        if (indexOf[static_cast<unsigned char>(c)] < 0)
          throw PixelMapError(lineNo, std::string("colour '") + c + "' is not in the table");
      rows.push_back(line);
      ++row;
      continue;
    }
    if (IsSkippable(line)) continue;
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "size") {
      if (!(words >> width >> height) || width <= 0 || height <= 0 || width > 4096 || height > 4096)
        throw PixelMapError(lineNo, "size needs a width and a height from 1 to 4096");
    } else if (word == "colors") {
      section = Section::Colors;
    } else if (word == "pixels") {
      // A valid size is at least 1, so zero means none has been read.
      if (width == 0) throw PixelMapError(lineNo, "pixels before size");
      if (table.empty()) throw PixelMapError(lineNo, "pixels before any colour");
      section = Section::Pixels;
    } else if (section == Section::Colors && word.size() == 1) {
      std::string hex;
      words >> hex;
      std::size_t used = 0;
      unsigned long rgb = 0;
      try {
        // Parsing stops at the first character that is not hex, so "12G456" leaves used at 2 and
        // is rejected below.
        rgb = std::stoul(hex, &used, 16);
      } catch (const std::exception&) {
        used = 0;
      }
      if (hex.size() != 6 || used != 6) throw PixelMapError(lineNo, "colour needs RRGGBB");
      if (indexOf[static_cast<unsigned char>(word[0])] >= 0)
        throw PixelMapError(lineNo, "colour '" + word + "' given twice");
      if (table.size() == 256) throw PixelMapError(lineNo, "more than 256 colours");
      indexOf[static_cast<unsigned char>(word[0])] = static_cast<int>(table.size());
      // Each cast keeps the low byte: for FF8000, rgb >> 8 is FF80, which gives green 80.
      table.push_back(RGB(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                          static_cast<std::uint8_t>(rgb)));
    } else {
      throw PixelMapError(lineNo, "unexpected '" + line + "'");
    }
  }
  if (static_cast<int>(rows.size()) != height)
    throw PixelMapError(
        lineNo, "only " + std::to_string(rows.size()) + " of " + std::to_string(height) + " rows");

  const int depth = table.size() <= 16 ? 4 : 8;
  // Padding goes at the end, so indices already given out stay valid: 3 colours gain 13 entries,
  // 17 gain 239.
  table.resize(std::size_t{1} << depth, clBlack);
  Picture picture = Picture::Bitmap(width, height, depth, table);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.SetRawPixel(
          x, y, static_cast<std::uint32_t>(indexOf[static_cast<unsigned char>(rows[y][x])]));
  return picture;
}

}  // namespace gw
