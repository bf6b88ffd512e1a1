/*
 * Checks the embedded icon, the about picture and the identity given to the application against
 * the text maps in the artwork folder. ReadPixelMap parses a map, and its cells are compared with
 * the decoded images or with what an outside tool prints about the icon file. kSizes ties the icon
 * tests together: the images in the file, the result of ProgramIconImages and the tools' output
 * are all expected in its order. The tests that run icotool or Python write the embedded bytes to
 * a temporary folder first, and skip when the tool is absent.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "format/bmp_codec.h"
#include "glyphwright_version.h"
#include "support/bmp_builder.h"
#include "support/temp_dir.h"
#include "ui/qt/about_artwork.h"
#include "ui/qt/program_identity.h"

namespace gw::qt {
namespace {

// A text pixel map from artwork/, read independently of the build's own tool.
struct PixelMap {
  int width = 0, height = 0;
  std::map<char, QRgb> colors;
  std::vector<std::string> rows;
};

// Reads line by line in three states: before the colours, among them, and in the pixels. The size
// line must come before the pixels, because rows are kept only up to the height read so far. A
// file that cannot be opened gives an empty map, which a check of the row count catches.
PixelMap ReadPixelMap(const std::string& path) {
  PixelMap map;
  std::ifstream in(path);
  std::string line;
  bool inColors = false, inPixels = false;
  while (std::getline(in, line)) {
    // Once the pixels begin, a line is taken whole, so a row that starts with '#' is a row and not
    // a comment.
    if (inPixels) {
      if (static_cast<int>(map.rows.size()) < map.height) map.rows.push_back(line);
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "size") {
      words >> map.width >> map.height;
    } else if (word == "colors") {
      inColors = true;
    } else if (word == "pixels") {
      inPixels = true;
    } else if (inColors) {
      std::string hex;
      words >> hex;
      // The key is one character and the colour six hex digits: "336699" becomes 0xFF336699. The
      // opaque alpha is added here so that a map colour can be compared directly with
      // QImage::pixel.
      map.colors[word[0]] = 0xFF000000u | static_cast<QRgb>(std::stoul(hex, nullptr, 16));
    }
  }
  return map;
}

// Runs a command and gives what it printed, or nullopt when it could not run or failed.
std::optional<std::string> Output(const std::string& command) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  std::array<char, 256> buffer;
  while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
  // A non-zero status covers a command that ran and failed, so a caller needs to test only the
  // optional. A command that succeeds without printing gives an empty string, not nullopt.
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

bool HasProgram(const std::string& path) {
  // When the test fails, echo is skipped and the shell's status is non-zero, so Output gives
  // nullopt and the comparison is with an empty string.
  return Output("test -x " + path + " && echo yes").value_or("") == "yes\n";
}

constexpr char kTransparentKey = 'f';  // the map's colour for transparent cells

// The set's sizes in file order, and the artwork map each is drawn from.
constexpr int kSizes[] = {32, 16, 20, 24, 40, 48, 64, 256};
std::string MapOf(int size) {
  return std::string(GLYPHWRIGHT_ARTWORK_DIR) +
         (size == 32 ? "/program_icon.txt" : "/program_icon_" + std::to_string(size) + ".txt");
}
// What the writer gives a 16-colour image of size n: header, table, rows of 4-bit pixels and
// of mask bits, each padded to 32 bits.
std::size_t ImageBytes(int n) {
  // For n = 20 a colour row is 80 bits, padded to 12 bytes, and a mask row 20 bits, padded to 4.
  // The image is then 40 + 64 + 20 * 12 + 20 * 4 = 424 bytes.
  const std::size_t rows = static_cast<std::size_t>(n);
  return 40 + 16 * 4 + rows * ((rows * 4 + 31) / 32 * 4) + rows * ((rows + 31) / 32 * 4);
}

std::string IconFileInTempDir(const test::TempDir& dir) {
  const std::span<const std::uint8_t> bytes = ProgramIconFile();
  const std::string path = dir.File("program.ico");
  test::WriteFileBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  return path;
}

TEST(ProgramIcon, EmbeddedIconIsTheOneTheBuildWrote) {
  const std::vector<std::uint8_t> built = test::ReadFileBytes(GLYPHWRIGHT_BUILT_ICON);
  const std::span<const std::uint8_t> embedded = ProgramIconFile();
  // An icon file starts with a 6-byte header and has a 16-byte directory entry for each image.
  // With the eight sizes the sum is 6 + 8 * 16 + 48544 = 48678 bytes.
  std::size_t expected = 6;
  for (int size : kSizes) expected += 16 + ImageBytes(size);
  ASSERT_EQ(embedded.size(), expected) << "16-colour images from the writer, one a size";
  // The form of std::equal with both ends also compares the lengths, so a shorter built file is a
  // mismatch and is not read past its end.
  EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), built.begin(), built.end()));
}

TEST(ProgramIcon, IcotoolListsASixteenColourImageOfEachSize) {
  if (!HasProgram("/usr/bin/icotool")) GTEST_SKIP() << "icoutils' icotool is not installed";
  test::TempDir dir;
  const std::optional<std::string> listing = Output("icotool -l " + IconFileInTempDir(dir));
  ASSERT_TRUE(listing.has_value());
  std::string expected;
  // icotool numbers images from 1, hence the increment before use.
  int index = 0;
  for (int size : kSizes)
    expected += "--icon --index=" + std::to_string(++index) + " --width=" + std::to_string(size) +
                " --height=" + std::to_string(size) + " --bit-depth=4 --palette-size=16\n";
  EXPECT_EQ(*listing, expected);
}

// Pillow reads the image and its mask; both must be what the artwork's map says: every
// key-coloured cell transparent, every other cell opaque in its own colour.
TEST(ProgramIcon, PillowReadsTheArtworkWithItsTransparency) {
  // The import prints nothing, so the optional is tested for a value, not for text: a failed
  // import exits with a non-zero status.
  if (!HasProgram("/usr/bin/python3") || !Output("/usr/bin/python3 -c 'import PIL'"))
    GTEST_SKIP() << "Pillow is not installed for /usr/bin/python3";
  test::TempDir dir;
  // Prints the format, then for each size asked for its width and height and n rows of n words,
  // each word being red, green, blue and alpha in two hex digits.
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "ico = Image.open(sys.argv[1])\n"
      "print(ico.format)\n"
      "for size in sys.argv[2:]:\n"
      "    n = int(size)\n"
      "    im = ico.ico.getimage((n, n)).convert('RGBA')\n"
      "    print(im.size[0], im.size[1])\n"
      "    for y in range(n):\n"
      "        print(' '.join('%02x%02x%02x%02x' % im.getpixel((x, y)) for x in range(n)))\n";
  test::WriteFileBytes(dir.File("read.py"),
                       std::vector<std::uint8_t>(script.begin(), script.end()));
  std::string sizes;
  for (int size : kSizes) sizes += " " + std::to_string(size);
  const std::optional<std::string> out =
      Output("/usr/bin/python3 " + dir.File("read.py") + " " + IconFileInTempDir(dir) + sizes);
  ASSERT_TRUE(out.has_value());
  // Extraction skips blanks and line ends alike, so the words must be read in exactly the order
  // the script prints them.
  std::istringstream lines(*out);
  std::string format;
  lines >> format;
  ASSERT_EQ(format, "ICO");
  for (int size : kSizes) {
    SCOPED_TRACE(size);
    int width = 0, height = 0;
    lines >> width >> height;
    ASSERT_EQ(width, size);
    ASSERT_EQ(height, size);
    const PixelMap map = ReadPixelMap(MapOf(size));
    ASSERT_EQ(map.rows.size(), static_cast<std::size_t>(size));
    int transparent = 0, wrong = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        std::string rgba;
        // Read for transparent cells too; skipping one would shift every later word against the
        // map.
        lines >> rgba;
        const char cell = map.rows[y][x];
        if (cell == kTransparentKey) {
          ++transparent;
          // Only the alpha digits count here. The colour stored under a transparent cell is left
          // open.
          wrong += rgba.substr(6) != "00";
        } else {
          // Eight hex digits and the terminating NUL.
          char expected[9];
          const QRgb c = map.colors.at(cell);
          std::snprintf(expected, sizeof expected, "%02x%02x%02xff", qRed(c), qGreen(c), qBlue(c));
          wrong += rgba != expected;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "cells that differ from the map";
    // Without this, a map that had no transparent cell would pass while testing nothing of the
    // mask.
    EXPECT_GT(transparent, 0);
  }
}

TEST(ProgramIcon, OurImageMatchesTheFileThroughItsMask) {
  const QImage image = ProgramIconImage();
  const PixelMap map = ReadPixelMap(MapOf(32));
  ASSERT_EQ(image.size(), QSize(32, 32));
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
      const char cell = map.rows[y][x];
      if (cell == kTransparentKey)
        EXPECT_EQ(qAlpha(image.pixel(x, y)), 0);
      else
        EXPECT_EQ(image.pixel(x, y), map.colors.at(cell));
    }
  }
}

// Each size is drawn from a map of its own, of the same colours as the 32 x 32 design.
TEST(ProgramIcon, EverySizeIsItsOwnMapThroughItsMask) {
  const std::vector<QImage> images = ProgramIconImages();
  ASSERT_EQ(images.size(), std::size(kSizes));
  const PixelMap design = ReadPixelMap(MapOf(32));
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = kSizes[i];
    SCOPED_TRACE(size);
    const PixelMap map = ReadPixelMap(MapOf(size));
    // Keys and values both have to agree, so a letter means the same colour in every map.
    EXPECT_EQ(map.colors, design.colors);
    ASSERT_EQ(images[i].size(), QSize(size, size));
    ASSERT_EQ(map.rows.size(), static_cast<std::size_t>(size));
    int wrong = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const char cell = map.rows[y][x];
        const QRgb drawn = images[i].pixel(x, y);
        // Map colours carry alpha 0xFF, so equality also requires the drawn pixel to be opaque.
        wrong += cell == kTransparentKey ? qAlpha(drawn) != 0 : drawn != map.colors.at(cell);
      }
    EXPECT_EQ(wrong, 0) << "cells that differ from the map";
  }
}

TEST(AboutPicture, IsThe250x180SixteenColourMap) {
  const std::span<const std::uint8_t> file = AboutPictureFile();
  // The 14-byte file header and the 40-byte info header make 54. Anything shorter has to stop the
  // test before the fields below are read.
  ASSERT_GT(file.size(), 54u);
  EXPECT_EQ(U16(file, bmp::kFileHeaderSize + bmp::kBiBitCount), 4) << "16 colours";
  EXPECT_EQ(U32(file, bmp::kFileHeaderSize + bmp::kBiCompression), bmp::kBiRgb);
  const QImage picture = AboutPicture();
  const PixelMap map = ReadPixelMap(GLYPHWRIGHT_ARTWORK_DIR "/about_picture.txt");
  ASSERT_EQ(picture.size(), QSize(250, 180));
  ASSERT_EQ(map.rows.size(), 180u);
  // Counted and checked once, so a wrong picture gives one failure rather than up to 250 * 180 =
  // 45000.
  int mismatches = 0;
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 250; ++x)
      if (picture.pixel(x, y) != map.colors.at(map.rows[y][x])) ++mismatches;
  EXPECT_EQ(mismatches, 0);
}

TEST(ProgramIdentity, GivesTheApplicationItsVersionIconAndDesktopEntry) {
  // Needs the QApplication that the test program's main creates. With no instance, or one of
  // another class, the cast gives null.
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr);
  ApplyProgramIdentity(*app);
  EXPECT_EQ(QApplication::applicationVersion(), "1.1.00");
  EXPECT_EQ(QGuiApplication::desktopFileName(), version::kDesktopId);
  const QIcon icon = QApplication::windowIcon();
  ASSERT_FALSE(icon.isNull());
  // The pixmap's image may be in another pixel format, so it is brought to ARGB32 before the two
  // are compared.
  EXPECT_EQ(icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
            ProgramIconImage());
  QList<QSize> sizes;
  for (int size : kSizes) sizes << QSize(size, size);
  // List equality includes the order, so the icon has to report its sizes as kSizes has them.
  EXPECT_EQ(ProgramIcon().availableSizes(), sizes);
}

}  // namespace
}  // namespace gw::qt
