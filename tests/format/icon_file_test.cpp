// The reader of whole icon and cursor files: every field's limit holds before anything is
// taken, and a file that ends early, contradicts itself or holds what we do not handle is
// told apart.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "format/icon_file.h"
#include "format/png_check.h"
#include "support/icon_builder.h"
#include "support/icon_set_builder.h"

namespace gw {
namespace {

using File = std::vector<std::uint8_t>;
using Kind = IconFileError::Kind;

Bytes View(const File& f) {
  return Bytes(f.data(), f.size());
}

// Image 0 is a 4-bit DIB of 744 bytes: 40 of header, 64 of palette, 512 of XOR rows and 128 of AND
// rows. It starts at 38, behind the 6-byte header and two 16-byte entries, and the PNG follows at
// 782. The damage cases below count on these offsets.
File TwoImages() {
  return test::BuildIconFile(ico::kTypeIcon, {test::DirImageOf(test::BuildIco(32, 32, 4)),
                                              {test::BuildPng(48, 48), 48, 48, 0, 1, 32}});
}

// Gives nullopt when read returns normally and leaves rule as it was, so a caller's empty string
// stays empty on success. An exception of another type is not caught here and fails the test.
std::optional<Kind> Failure(const std::function<void()>& read, std::string* rule = nullptr) {
  try {
    read();
  } catch (const IconFileError& e) {
    if (rule) *rule = e.Rule();
    return e.GetKind();
  }
  return std::nullopt;
}

TEST(IconDirectory, ReadsEveryEntryAsItStandsAndTheirImages) {
  const File f = TwoImages();
  const IconDirectory dir = ReadIconDirectory(View(f));
  ASSERT_EQ(dir.entries.size(), 2u);
  EXPECT_EQ(dir.entries[0].width, 32);
  EXPECT_EQ(dir.entries[1].bitCount, 32);
  EXPECT_EQ(dir.entries[1].imageOffset, 6 + 32 + dir.entries[0].bytesInRes);
  const ImageHeader png = ReadImageHeader(ImageBytes(View(f), dir, 1));
  EXPECT_TRUE(png.isPng);
  EXPECT_EQ(png.width, 48);
  EXPECT_EQ(png.bitCount, 32u);
  // The PNG's own chunks and the directory entry must agree on how long the image is.
  EXPECT_EQ(PngLength(ImageBytes(View(f), dir, 1)), dir.entries[1].bytesInRes);
  const ImageHeader dib = ReadImageHeader(ImageBytes(View(f), dir, 0));
  EXPECT_FALSE(dib.isPng);
  EXPECT_EQ(dib.width, 32);
  EXPECT_EQ(dib.bitCount, 4u);
}

// Each refusal names the rule the file breaks, beside the reader's words.
TEST(IconDirectory, HostileDirectoriesAreTruncatedInvalidOrUnsupported) {
  struct Case {
    const char* name;
    std::function<void(File&)> damage;
    // Empty means the directory must read without complaint, and the image member then decides the
    // case.
    std::optional<Kind> directory;  // what reading the directory raises
    std::optional<Kind> image;      // what taking image 0 then raises
    // A prefix is enough, since some messages go on to give the size of the whole file.
    std::string rule;               // how the rule raised begins
  };
  // Entry 0 starts at 6, with its length at 6 + 8 and its offset at 6 + 12, both little-endian.
  // Setting the length's third byte to 0x10 adds 1048576 to 744, which gives 1049320; setting the
  // offset's top byte to 0xFF turns 38 into 4278190118. A count whose high byte is 2 means 512
  // entries, which need 6 + 512 * 16 = 8198 bytes.
  const Case cases[] = {
      {"empty",
       [](File& f) { f.clear(); },
       Kind::Truncated,
       {},
       "the file of 0 bytes ends inside the 6-byte header"},
      {"ends in the header",
       [](File& f) { f.resize(5); },
       Kind::Truncated,
       {},
       "the file of 5 bytes ends inside the 6-byte header"},
      {"reserved not 0", [](File& f) { f[0] = 1; }, Kind::Invalid, {}, "idReserved 1, not 0"},
      {"type 3",
       [](File& f) { f[2] = 3; },
       Kind::Invalid,
       {},
       "idType 3, neither 1 (icon) nor 2 (cursor)"},
      {"no entries", [](File& f) { f[4] = 0; }, Kind::Invalid, {}, "idCount 0: no images"},
      // 65535 entries claimed by a six-byte header cost nothing: refused by count first.
      {"65535 entries",
       [](File& f) { f.resize(6), f[4] = f[5] = 0xFF; },
       Kind::Unsupported,
       {},
       "idCount 65535, more than 512 images"},
      {"512 entries, directory cut",
       [](File& f) { f.resize(4000), f[4] = 0, f[5] = 2; },
       Kind::Truncated,
       {},
       "idCount 512 needs a directory of 8198 bytes, the file has 4000"},
      {"directory cut",
       [](File& f) { f.resize(6 + 20); },
       Kind::Truncated,
       {},
       "idCount 2 needs a directory of 38 bytes, the file has 26"},
      {"image leaves the file",
       [](File& f) { f[6 + 8 + 2] = 0x10; },
       {},
       Kind::Truncated,
       "image 0 leaves the file (offset 38, 1049320 bytes, file "},
      {"offset past 4 GiB fits no file",
       [](File& f) { f[6 + 15] = 0xFF; },
       {},
       Kind::Truncated,
       "image 0 leaves the file (offset 4278190118, 744 bytes, file "},
      {"image inside the directory",
       [](File& f) { f[6 + 12] = 20, f[6 + 13] = 0; },
       {},
       Kind::Invalid,
       "image 0 starts inside the directory (offset 20, the directory ends at 38)"},
      {"image of no bytes",
       [](File& f) { f[6 + 8] = f[6 + 9] = 0; },
       {},
       Kind::Invalid,
       "image 0: dwBytesInRes is 0"},
      {"image header cut",
       [](File& f) { f[6 + 8] = 10, f[6 + 9] = 0; },
       {},
       Kind::Truncated,
       "image ends inside its header"},
      {"image header garbage",
       [](File& f) { f[38] = 99; },
       {},
       Kind::Invalid,
       "header of 99 bytes, which no reader takes"},
      {"image cut in its rows",
       [](File& f) { f[6 + 8] = 100, f[6 + 9] = 0; },
       {},
       Kind::Invalid,
       "image of 100 bytes ends inside its colour table or XOR rows (616 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File f = TwoImages();
    c.damage(f);
    std::string rule;
    EXPECT_EQ(Failure([&] { ReadIconDirectory(View(f)); }, &rule), c.directory);
    // A directory that reads well leaves rule empty, so the same string then takes the message
    // raised for the image.
    if (!c.directory) {
      EXPECT_EQ(Failure(
                    [&] {
                      const IconDirectory dir = ReadIconDirectory(View(f));
                      ReadImageHeader(ImageBytes(View(f), dir, 0));
                    },
                    &rule),
                c.image);
    }
    EXPECT_EQ(rule.substr(0, c.rule.size()), c.rule);
  }
}

TEST(IconDirectory, APngIsCheckedBySignatureIhdrAndItsCrc) {
  struct Case {
    const char* name;
    std::function<File()> make;
    std::optional<Kind> failure;
    std::string rule;
  };
  // Returns a builder that sets one byte and, unless keep is 0, cuts the file to keep bytes. The
  // inner lambda copies its values because it runs after this one has returned. The signature
  // fills bytes 0 to 7, IHDR's length 8 to 11, its type 12 to 15, its data 16 to 28 and its CRC 29
  // to 32.
  const auto damaged = [](std::size_t at, std::uint8_t value, std::size_t keep = 0) {
    return [=] {
      File p = test::BuildPng(32, 32);
      p[at] = value;
      if (keep) p.resize(keep);
      return p;
    };
  };
  const Case cases[] = {
      {"sound", [] { return test::BuildPng(32, 32); }, {}, ""},
      {"256 a side", [] { return test::BuildPng(256, 256); }, {}, ""},
      {"palette PNG", [] { return test::BuildPng(16, 16, 3, 8); }, {}, ""},
      {"257 wide", [] { return test::BuildPng(257, 16); }, Kind::Unsupported,
       "the PNG is 257x16, over 256 pixels a side"},
      {"ends in IHDR", damaged(8, 0, 20), Kind::Truncated, "the PNG ends inside its IHDR"},
      {"CRC wrong", damaged(29, 0x55), Kind::Invalid, "IHDR's CRC does not match its data"},
      {"first chunk not IHDR", damaged(12, 'J'), Kind::Invalid,
       "the PNG's first chunk is not a 13-byte IHDR"},
      {"IHDR length 14", damaged(11, 14), Kind::Invalid,
       "the PNG's first chunk is not a 13-byte IHDR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const File p = c.make();
    std::string rule;
    EXPECT_EQ(Failure([&] { CheckPng(View(p)); }, &rule), c.failure);
    EXPECT_EQ(rule, c.rule);
  }
  // Width 0 and a depth PNG has not, with their CRC made right: the fields themselves.
  for (const auto& [at, value] : {std::pair{19, 0}, {24, 3}, {25, 5}, {26, 1}, {28, 2}}) {
    SCOPED_TRACE(at);
    File p = test::BuildPng(32, 32);
    // The width is big-endian in bytes 16 to 19, so all four must be 0 for a width of 0.
    if (at == 19) p[16] = p[17] = p[18] = 0;
    p[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(value);
    // The CRC-32 covers the chunk's type and its 13 data bytes, 12 to 28, but not its length. Left
    // stale, it would get each of these files refused as Invalid for the checksum, and the test
    // would pass without the field checks.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 12; i < 29; ++i) {
      c ^= p[i];
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    c ^= 0xFFFFFFFFu;
    // PNG stores numbers with the high byte first, hence shifts of 24, 16, 8 and 0.
    for (int i = 0; i < 4; ++i)
      p[29 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c >> (24 - 8 * i));
    EXPECT_EQ(Failure([&] { CheckPng(View(p)); }), Kind::Invalid);
  }
}

TEST(IconDirectory, APngsLengthEndsWithItsIendChunk) {
  File p = test::BuildPng(16, 16);
  const std::size_t length = p.size();
  p.insert(p.end(), 7, 0xAA);  // what a writer leaves after the image
  EXPECT_EQ(PngLength(View(p)), length);
  // Drops the trailing bytes and the last byte of IEND's CRC: an unfinished final chunk gives 0,
  // not a shorter length.
  p.resize(length - 1);
  EXPECT_EQ(PngLength(View(p)), 0u);
  File hugeChunk = test::BuildPng(16, 16);
  // The chunk now claims at least 0xFF000000 bytes, so stepping over it would leave the file.
  hugeChunk[33] = 0xFF;  // IDAT's length high byte
  EXPECT_EQ(PngLength(View(hugeChunk)), 0u);
}

}  // namespace
}  // namespace gw
