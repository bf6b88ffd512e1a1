// The reader of whole icon and cursor files: every field's limit holds before anything is
// taken, and a file that ends early, contradicts itself or holds what we do not handle is
// told apart.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/icon_directory.h"
#include "support/icon_builder.h"
#include "support/icon_set_builder.h"

namespace gw {
namespace {

using File = std::vector<std::uint8_t>;
using Kind = IconFileError::Kind;

Bytes View(const File& f) {
  return Bytes(f.data(), f.size());
}

// The tests below damage this layout by offset: a 6-byte header, two 16-byte entries at 6 and 22,
// then image 0 at 38. Within an entry the image's length stands at +8 and its offset at +12, four
// bytes each, low byte first. One image is a DIB and the other a PNG, so both kinds of header get
// read.
File TwoImages() {
  return test::BuildIconFile(ico::kTypeIcon, {test::DirImageOf(test::BuildIco(32, 32, 4)),
                                              {test::BuildPng(48, 48), 48, 48, 0, 1, 32}});
}

// Gives the kind of the IconFileError that read raises, or nullopt when it returns normally. An
// exception of another type passes through and fails the test, so it cannot pass for a refusal.
std::optional<Kind> Failure(const std::function<void()>& read) {
  try {
    read();
  } catch (const IconFileError& e) {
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
  // The images follow the directory back to back, so the second starts at 38 plus the length of
  // the first.
  EXPECT_EQ(dir.entries[1].imageOffset, 6 + 32 + dir.entries[0].bytesInRes);
  const ImageHeader png = ReadImageHeader(ImageBytes(View(f), dir, 1));
  EXPECT_TRUE(png.isPng);
  EXPECT_EQ(png.width, 48);
  EXPECT_EQ(png.bitCount, 32u);
  EXPECT_EQ(PngLength(ImageBytes(View(f), dir, 1)), dir.entries[1].bytesInRes);
  const ImageHeader dib = ReadImageHeader(ImageBytes(View(f), dir, 0));
  EXPECT_FALSE(dib.isPng);
  EXPECT_EQ(dib.width, 32);
  EXPECT_EQ(dib.bitCount, 4u);
}

TEST(IconDirectory, HostileDirectoriesAreTruncatedInvalidOrUnsupported) {
  struct Case {
    const char* name;
    std::function<void(File&)> damage;
    std::optional<Kind> directory;  // what reading the directory raises
    std::optional<Kind> image;      // what taking image 0 then raises
  };
  // For 512 entries the directory would need 6 + 512 * 16 = 8198 bytes, and 4000 are there. A cut
  // at 6 + 20 leaves one whole entry and four bytes of the next. Setting the third byte of a
  // length to 0x10 adds 1 MiB to it. An offset of 20 falls before byte 38, where the directory
  // ends.
  const Case cases[] = {
      {"empty", [](File& f) { f.clear(); }, Kind::Truncated, {}},
      {"ends in the header", [](File& f) { f.resize(5); }, Kind::Truncated, {}},
      {"reserved not 0", [](File& f) { f[0] = 1; }, Kind::Invalid, {}},
      {"type 3", [](File& f) { f[2] = 3; }, Kind::Invalid, {}},
      {"no entries", [](File& f) { f[4] = 0; }, Kind::Invalid, {}},
      // 65535 entries claimed by a six-byte header cost nothing: refused by count first.
      {"65535 entries", [](File& f) { f.resize(6), f[4] = f[5] = 0xFF; }, Kind::Unsupported, {}},
      {"512 entries, directory cut",
       [](File& f) { f.resize(4000), f[4] = 0, f[5] = 2; },
       Kind::Truncated,
       {}},
      {"directory cut", [](File& f) { f.resize(6 + 20); }, Kind::Truncated, {}},
      {"image leaves the file", [](File& f) { f[6 + 8 + 2] = 0x10; }, {}, Kind::Truncated},
      {"offset past 4 GiB fits no file", [](File& f) { f[6 + 15] = 0xFF; }, {}, Kind::Truncated},
      {"image inside the directory",
       [](File& f) { f[6 + 12] = 20, f[6 + 13] = 0; },
       {},
       Kind::Invalid},
      {"image of no bytes", [](File& f) { f[6 + 8] = f[6 + 9] = 0; }, {}, Kind::Invalid},
      {"image header cut", [](File& f) { f[6 + 8] = 10, f[6 + 9] = 0; }, {}, Kind::Truncated},
      {"image header garbage", [](File& f) { f[38] = 99; }, {}, Kind::Invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File f = TwoImages();
    c.damage(f);
    EXPECT_EQ(Failure([&] { ReadIconDirectory(View(f)); }), c.directory);
    if (c.directory) continue;
    // The check above has shown that this directory reads, so a failure here comes from taking the
    // image or reading its header.
    EXPECT_EQ(Failure([&] {
                const IconDirectory dir = ReadIconDirectory(View(f));
                ReadImageHeader(ImageBytes(View(f), dir, 0));
              }),
              c.image);
  }
}

TEST(IconDirectory, APngIsCheckedBySignatureIhdrAndItsCrc) {
  struct Case {
    const char* name;
    std::function<File()> make;
    std::optional<Kind> failure;
  };
  // Offsets in the PNG: IHDR's length is at 8 to 11, its type at 12, its 13 data bytes at 16 to 28
  // and its CRC at 29. A keep of 0 leaves the file whole. Byte 8 is already 0 in a length of 13,
  // so damaged(8, 0, 20) only cuts the file.
  const auto damaged = [](std::size_t at, std::uint8_t value, std::size_t keep = 0) {
    return [=] {
      File p = test::BuildPng(32, 32);
      p[at] = value;
      if (keep) p.resize(keep);
      return p;
    };
  };
  const Case cases[] = {
      {"sound", [] { return test::BuildPng(32, 32); }, {}},
      {"256 a side", [] { return test::BuildPng(256, 256); }, {}},
      {"palette PNG", [] { return test::BuildPng(16, 16, 3, 8); }, {}},
      {"257 wide", [] { return test::BuildPng(257, 16); }, Kind::Unsupported},
      {"ends in IHDR", damaged(8, 0, 20), Kind::Truncated},
      {"CRC wrong", damaged(29, 0x55), Kind::Invalid},
      {"first chunk not IHDR", damaged(12, 'J'), Kind::Invalid},
      {"IHDR length 14", damaged(11, 14), Kind::Invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const File p = c.make();
    EXPECT_EQ(Failure([&] { CheckPng(View(p)); }), c.failure);
  }
  // Width 0 and a depth PNG has not, with their CRC made right: the fields themselves.
  for (const auto& [at, value] : {std::pair{19, 0}, {24, 3}, {25, 5}, {26, 1}, {28, 2}}) {
    SCOPED_TRACE(at);
    File p = test::BuildPng(32, 32);
    // Byte 19 is the low byte of the width, so the upper three are cleared for the width to be 0.
    // The other cases set depth 3, colour type 5, compression 1 and interlace 2, which PNG does
    // not define.
    if (at == 19) p[16] = p[17] = p[18] = 0;
    p[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(value);
    // PNG's CRC-32 covers the chunk's type and data, bytes 12 to 28, and is stored high byte
    // first. With a stale CRC the file would be Invalid for that alone, and the field checks would
    // go untested.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 12; i < 29; ++i) {
      c ^= p[i];
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    c ^= 0xFFFFFFFFu;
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
  // This drops the seven extra bytes and the last byte of IEND's CRC, so the image has no complete
  // end and its length is given as 0.
  p.resize(length - 1);
  EXPECT_EQ(PngLength(View(p)), 0u);
  File hugeChunk = test::BuildPng(16, 16);
  hugeChunk[33] = 0xFF;  // IDAT's length high byte
  EXPECT_EQ(PngLength(View(hugeChunk)), 0u);
}

}  // namespace
}  // namespace gw
