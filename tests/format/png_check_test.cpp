// The PNG checks read every byte that decides what a reader shows: chunks and their CRCs,
// the zlib stream inflated whole, the rows it gives against IHDR, and their filter types.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "format/icon_file.h"
#include "format/png_check.h"
#include "platform/errors.h"
#include "support/bmp_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace gw {
namespace {

using Data = std::vector<std::uint8_t>;

void PutBig(Data& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

struct Chunk {
  std::string type;
  Data data;
  bool badCrc = false;
};

Data Assemble(const std::vector<Chunk>& chunks) {
  Data png(png::kSignature, png::kSignature + png::kSignatureSize);
  for (const Chunk& c : chunks) {
    PutBig(png, static_cast<std::uint32_t>(c.data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), c.type.begin(), c.type.end());
    png.insert(png.end(), c.data.begin(), c.data.end());
    uLong crc = crc32(0L, png.data() + start, static_cast<uInt>(png.size() - start));
    if (c.badCrc) crc ^= 1;
    PutBig(png, static_cast<std::uint32_t>(crc));
  }
  return png;
}

Data Ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t depth = 8,
          std::uint8_t colorType = 6, std::uint8_t interlace = 0) {
  Data d;
  PutBig(d, width);
  PutBig(d, height);
  d.insert(d.end(), {depth, colorType, 0, 0, interlace});
  return d;
}

// Rows of rowBytes each behind filter type filter, count of them.
Data Rows(std::size_t count, std::size_t rowBytes, std::uint8_t filter = 0) {
  Data raw;
  for (std::size_t r = 0; r < count; ++r) {
    raw.push_back(filter);
    for (std::size_t i = 0; i < rowBytes; ++i) raw.push_back(static_cast<std::uint8_t>(r * 7 + i));
  }
  return raw;
}

Data Deflate(const Data& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Data z(size);
  EXPECT_EQ(compress(z.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
  z.resize(size);
  return z;
}

// A whole PNG of the given IHDR around data as its one IDAT.
Data Png(const Data& ihdr, const Data& idat) {
  return Assemble({{"IHDR", ihdr}, {"IDAT", idat}, {"IEND", {}}});
}

// The rows of 8 x 8 RGBA.
const Data kRgbaRows = Rows(8, 32);

Data Interlaced8x8() {
  // Adam7 on 8 x 8: passes of 1x1, 1x1, 2x1, 2x2, 4x2, 4x4, 8x4 pixels.
  Data raw;
  const int widths[] = {1, 1, 2, 2, 4, 4, 8}, heights[] = {1, 1, 1, 2, 2, 4, 4};
  for (int p = 0; p < 7; ++p) {
    const Data pass =
        Rows(static_cast<std::size_t>(heights[p]), static_cast<std::size_t>(widths[p]) * 4);
    raw.insert(raw.end(), pass.begin(), pass.end());
  }
  return Deflate(raw);
}

struct Fault {
  Severity severity;
  std::string rule;  // the start of the rule's words
};

struct Case {
  const char* name;
  Data png;
  std::vector<Fault> faults;
  // Its errors are Windows' own reader's or an icon's: libpng and Pillow show the PNG.
  bool shownByLibpng = false;
};

std::vector<Case> Cases() {
  const Data z = Deflate(kRgbaRows);
  Data cut(z.begin(), z.end() - 12);
  Data damaged = z;
  damaged[damaged.size() / 2] ^= 0x55;
  // Every index the rows use has its colour.
  Data palette(3 * 256);
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i);
  return {
      {"sound RGBA", Png(Ihdr(8, 8), z), {}},
      {"split IDAT",
       Assemble({{"IHDR", Ihdr(8, 8)},
                 {"IDAT", Data(z.begin(), z.begin() + 5)},
                 {"IDAT", Data(z.begin() + 5, z.end())},
                 {"IEND", {}}}),
       {}},
      {"palette",
       Assemble({{"IHDR", Ihdr(8, 8, 8, 3)},
                 {"PLTE", palette},
                 {"IDAT", Deflate(Rows(8, 8))},
                 {"IEND", {}}}),
       {{Severity::Note, "its colour type is palette, not RGBA"}}},
      {"palette without PLTE",
       Png(Ihdr(8, 8, 8, 3), Deflate(Rows(8, 8))),
       {{Severity::Note, "its colour type is palette"},
        {Severity::Error, "it has a palette but no PLTE"}}},
      {"greyscale",
       Png(Ihdr(8, 8, 8, 0), Deflate(Rows(8, 8))),
       {{Severity::Note, "its colour type is greyscale, not RGBA"}}},
      {"bad CRC",
       Assemble({{"IHDR", Ihdr(8, 8)}, {"IDAT", z, true}, {"IEND", {}}}),
       {{Severity::Error, "the CRC of chunk IDAT does not match"}}},
      {"zlib stream cut short",
       Png(Ihdr(8, 8), cut),
       {{Severity::Error, "its zlib stream is cut short"}}},
      {"zlib stream damaged",
       Png(Ihdr(8, 8), damaged),
       {{Severity::Error, "its IDAT data is not a sound zlib stream"}}},
      {"fewer rows than IHDR",
       Png(Ihdr(8, 8), Deflate(Rows(7, 32))),
       {{Severity::Error, "its pixel data holds 231 bytes, where IHDR needs 264"}}},
      {"more rows than IHDR",
       Png(Ihdr(8, 8), Deflate(Rows(9, 32))),
       {{Severity::Note, "its pixel data holds more bytes than IHDR needs"}}},
      {"unknown filter type",
       Png(Ihdr(8, 8), Deflate(Rows(8, 32, 5))),
       {{Severity::Error, "row 0 has filter type 5"}}},
      {"16-bit",
       Png(Ihdr(8, 8, 16), Deflate(Rows(8, 64))),
       {{Severity::Error, "its bit depth is 16, where Windows reads only 8"}},
       true},
      {"4-bit palette",
       Assemble({{"IHDR", Ihdr(8, 8, 4, 3)},
                 {"PLTE", palette},
                 {"IDAT", Deflate(Rows(8, 4))},
                 {"IEND", {}}}),
       {{Severity::Error, "its bit depth is 4"}, {Severity::Note, "its colour type is palette"}},
       true},
      // The sizes of all seven passes add up: only the interlacing itself is found.
      {"interlaced",
       Png(Ihdr(8, 8, 8, 6, 1), Interlaced8x8()),
       {{Severity::Error, "it is interlaced, which Windows does not read"}},
       true},
      {"no IEND",
       Assemble({{"IHDR", Ihdr(8, 8)}, {"IDAT", z}}),
       {{Severity::Error, "it ends before its IEND chunk"}}},
      {"bytes after IEND",
       [&] {
         Data d = Png(Ihdr(8, 8), z);
         d.push_back(0);
         return d;
       }(),
       {{Severity::Note, "bytes follow its IEND chunk"}}},
      {"chunk past the end",
       [&] {
         Data d = Png(Ihdr(8, 8), z);
         d.resize(d.size() - 20);
         return d;
       }(),
       {{Severity::Error, "chunk IDAT runs past the end of the image"}}},
      {"unknown critical chunk",
       Assemble({{"IHDR", Ihdr(8, 8)}, {"ABCD", {1}}, {"IDAT", z}, {"IEND", {}}}),
       {{Severity::Error, "it has chunk ABCD, which readers must know"}}},
      {"unknown ancillary chunk",
       Assemble({{"IHDR", Ihdr(8, 8)}, {"abCD", {1}}, {"IDAT", z}, {"IEND", {}}}),
       {}},
      {"IDAT apart",
       Assemble({{"IHDR", Ihdr(8, 8)},
                 {"IDAT", Data(z.begin(), z.begin() + 5)},
                 {"tEXt", {'a', 0, 'b'}},
                 {"IDAT", Data(z.begin() + 5, z.end())},
                 {"IEND", {}}}),
       {{Severity::Error, "its IDAT chunks are not one after another"}}},
      {"no IDAT",
       Assemble({{"IHDR", Ihdr(8, 8)}, {"IEND", {}}}),
       {{Severity::Error, "it has no IDAT chunk"}}},
      {"IHDR not first",
       Assemble({{"tEXt", {'a', 0}}, {"IHDR", Ihdr(8, 8)}, {"IDAT", z}, {"IEND", {}}}),
       {{Severity::Error, "its first chunk is not a 13-byte IHDR"}}},
      {"depth and colour type apart",
       Png(Ihdr(8, 8, 4, 6), z),
       {{Severity::Error, "IHDR's bit depth 4 and colour type 6 do not go together"}}},
      {"unknown interlace method",
       Png(Ihdr(8, 8, 8, 6, 2), z),
       {{Severity::Error, "IHDR names a compression, filter or interlace method"}}},
      {"larger than an icon",
       Png(Ihdr(257, 8), Deflate(Rows(8, 257 * 4))),
       {{Severity::Error, "IHDR makes it 257 x 8, more than the 256 x 256"}},
       true},
      {"no width", Png(Ihdr(0, 8), z), {{Severity::Error, "IHDR gives it a width or height of 0"}}},
      // Rows no IDAT this small could give are never allocated to find that out.
      {"large rows, tiny IDAT",
       Png(Ihdr(256, 256, 16), Data(z.begin(), z.begin() + 40)),
       {{Severity::Error, "its bit depth is 16"},
        {Severity::Error, "its IDAT data is far too short"}}},
  };
}

TEST(PngCheck, FindsEachFaultWithItsSeverityInTheOrderOfTheBytes) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(IsPng(Bytes(c.png.data(), c.png.size())));
    const std::vector<ImageFault> found = CheckPngData(Bytes(c.png.data(), c.png.size()));
    ASSERT_EQ(found.size(), c.faults.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      SCOPED_TRACE(found[i].rule);
      EXPECT_EQ(found[i].severity, c.faults[i].severity);
      EXPECT_TRUE(found[i].rule.starts_with(c.faults[i].rule));
    }
    bool error = false;
    for (const Fault& f : c.faults) error = error || f.severity == Severity::Error;
    EXPECT_EQ(HasError(found), error);
  }
}

TEST(PngCheck, RefusesADamagedImageWithItsReasonAndTakesANoteAsSound) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Bytes png(c.png.data(), c.png.size());
    const std::vector<ImageFault> found = CheckPngData(png);
    if (!HasError(found)) {
      EXPECT_NO_THROW(RequireSoundPng(png));
      continue;
    }
    try {
      RequireSoundPng(png);
      ADD_FAILURE() << "taken in";
    } catch (const IconFileError& e) {
      EXPECT_EQ(e.GetKind(), IconFileError::Kind::Invalid);
      for (const ImageFault& f : found)
        if (f.severity == Severity::Error) {
          // The window's words stay the picture component's; the rule goes beside them.
          EXPECT_STREQ(e.what(), "Icon image is not valid");
          EXPECT_EQ(e.Rule(), f.rule);
          EXPECT_EQ(MessageWithRule(e), "Icon image is not valid: " + f.rule);
          break;
        }
    }
  }
}

#ifndef _WIN32
constexpr char kPython[] = "/usr/bin/python3";  // Debian's Pillow lives with the system Python

bool Decodes(const std::string& program, const std::vector<std::string>& args) {
  return test::RunProcess(program, args).status == 0;
}

// ImageMagick reads through libpng, which notices what the checks call an error; Pillow is
// laxer, so it is asked only to show every image with no error. How a reader treats a
// damaged file is its own choice, which changes between its releases (libpng's errors are
// warnings in some): for one, ImageMagick either refuses it or says what it found, and
// either is taken.
TEST(PngCheck, AnImageWithAnErrorIsOneLibpngRefusesAndOneWithNoneEveryReaderShows) {
  if (access(kPython, X_OK) != 0 || test::RunProcess(kPython, {"-c", "import PIL"}).status != 0 ||
      test::RunProcess("/bin/sh", {"-c", "command -v convert"}).status != 0)
    GTEST_SKIP() << "Pillow and ImageMagick are the independent readers here";
  test::TempDir dir;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    test::WriteFileBytes(dir.File("image.png"), c.png);
    const bool error = HasError(CheckPngData(Bytes(c.png.data(), c.png.size())));
    const test::ProcessResult magick =
        test::RunProcess("/bin/sh", {"-c", "convert image.png rgba:pixels.raw"});
    if (!error || c.shownByLibpng)
      EXPECT_EQ(magick.status, 0) << magick.err;
    else
      EXPECT_TRUE(magick.status != 0 || !magick.err.empty()) << "shown without a word";
    if (!error || c.shownByLibpng) {
      EXPECT_TRUE(Decodes(kPython, {"-c",
                                    "from PIL import Image\n"
                                    "Image.open('image.png').load()"}));
    }
  }
}
#endif

}  // namespace
}  // namespace gw
