// Files made by broken tools or made to hurt: each must be refused with the message its
// decoder owes, without first taking memory for what its header claims.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/icon_check.h"
#include "core/icon_document.h"
#include "format/ani_file.h"
#include "format/bmp_codec.h"
#include "format/icon_codec.h"
#include "format/icon_file.h"
#include "format/icon_groups.h"
#include "format/pe_resources.h"
#include "format/picture_decode.h"
#include "format/png_pixels.h"
#include "format/res_file.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "support/allocation_watch.h"
#include "support/bmp_builder.h"
#include "support/icon_builder.h"
#include "support/icon_set_builder.h"
#include "support/pe_builder.h"
#include "support/png_builder.h"

namespace gw {
namespace {

using test::BmpSpec;
using File = std::vector<std::uint8_t>;

// What a refusal may cost: its message, never a buffer sized from the file's claims.
constexpr std::size_t kRefusalAllocationBound = 1024;

struct Outcome {
  std::string message;  // empty when the file decoded
  Picture picture;
  std::size_t largestAllocation = 0;
};

Outcome Decode(const std::string& extension, const File& file) {
  Outcome out;
  test::AllocationWatch watch;
  try {
    out.picture = DecodePicture(extension, Bytes(file.data(), file.size()));
  } catch (const GlyphError& e) {
    watch.Stop();
    out.message = e.what();
  }
  watch.Stop();
  out.largestAllocation = watch.Largest();
  return out;
}

void Put16(File& f, std::size_t at, std::uint16_t v) {
  PutU16(&f.at(at + 1) - 1, v);
}
void Put32(File& f, std::size_t at, std::uint32_t v) {
  PutU32(&f.at(at + 3) - 3, v);
}

// Field positions in a whole BMP file: the information header starts after the 14-byte
// file header.
constexpr std::size_t kInfo = bmp::kFileHeaderSize;
constexpr std::size_t kWidthAt = kInfo + bmp::kBiWidth;
constexpr std::size_t kHeightAt = kInfo + bmp::kBiHeight;
constexpr std::size_t kPlanesAt = kInfo + bmp::kBiPlanes;
constexpr std::size_t kBitCountAt = kInfo + bmp::kBiBitCount;
constexpr std::size_t kCompressionAt = kInfo + bmp::kBiCompression;
constexpr std::size_t kClrUsedAt = kInfo + bmp::kBiClrUsed;
constexpr std::size_t kMasksAt = kInfo + bmp::kBitFieldMasks;

File Built(const BmpSpec& spec) {
  return test::BuildBmp(spec);
}
template <typename Change>
File Bmp16With(Change change) {
  File f = test::BuildBmp(test::Bmp16());
  change(f);
  return f;
}
template <typename Change>
BmpSpec Spec16With(Change change) {
  BmpSpec s = test::Bmp16();
  change(s);
  return s;
}
BmpSpec BitFields16(std::vector<std::uint32_t> masks) {
  return Spec16With([&](BmpSpec& s) {
    s.width = s.height = 4;
    s.bitCount = 16;
    s.compression = bmp::kBiBitFields;
    s.bitFieldMasks = std::move(masks);
  });
}
// Headers alone, claiming width x height at bitCount, with no rows behind them.
File ClaimOnly(std::uint32_t width, std::uint32_t height, std::uint16_t bitCount) {
  File f = Built(Spec16With([](BmpSpec& s) {
    s.width = s.height = 1;
    s.bitCount = 24;
  }));
  Put32(f, kWidthAt, width);
  Put32(f, kHeightAt, height);
  Put16(f, kBitCountAt, bitCount);
  return f;
}

// The two accepted kinds, run-length encoded with the stream given.
namespace rle = test::rle;
File Rle16(std::initializer_list<rle::Stream> codes) {
  BmpSpec s = test::Bmp16();
  s.rleStream = rle::Join(codes);
  return Built(s);
}
File Rle256(std::initializer_list<rle::Stream> codes) {
  BmpSpec s = test::Bmp256();
  s.rleStream = rle::Join(codes);
  return Built(s);
}

struct Case {
  const char* what;
  const char* extension;
  File file;
  const char* message;
};

void ExpectRefused(const Case& c) {
  SCOPED_TRACE(c.what);
  const Outcome out = Decode(c.extension, c.file);
  EXPECT_EQ(out.message, c.message);
  EXPECT_LE(out.largestAllocation, kRefusalAllocationBound);
}

// Every bound below would hold of a watch that sees nothing: it must see what is taken, and
// nothing once it stops.
TEST(HostileBitmaps, TheWatchSeesWhatIsTakenWhileItRuns) {
  test::AllocationWatch watch;
  auto taken = std::make_unique<std::vector<std::uint8_t>>(5000);
  watch.Stop();
  auto later = std::make_unique<std::vector<std::uint8_t>>(9000);
  EXPECT_EQ(watch.Largest(), 5000u);
  EXPECT_EQ(taken->size() + later->size(), 14000u);
}

TEST(HostileBitmaps, AreRefusedWithTheirMessageBeforeAnythingIsAllocated) {
  const File bmp16 = Built(test::Bmp16());
  const File bmp256 = Built(test::Bmp256());
  const Case cases[] = {
      // The signature reads "MB": a byte-swapping tool wrote it.
      {"signature swapped", "bmp", Bmp16With([](File& f) { std::swap(f[0], f[1]); }),
       msg::kBitmapInvalid},
      // An icon renamed to .bmp: its first bytes are the icon directory.
      {"icon renamed", "bmp", test::BuildIco(32, 32, 4), msg::kBitmapInvalid},
      // biPlanes 0, then 2: every device-independent bitmap has exactly one plane.
      {"no planes", "bmp", Bmp16With([](File& f) { Put16(f, kPlanesAt, 0); }),
       msg::kBitmapInvalid},
      {"two planes", "bmp", Bmp16With([](File& f) { Put16(f, kPlanesAt, 2); }),
       msg::kBitmapInvalid},
      {"two planes in a core header", "bmp",
       Built(Spec16With([](BmpSpec& s) {
         s.headerSize = 12;
         s.planes = 2;
       })),
       msg::kBitmapInvalid},
      // biSize names no header that exists.
      {"header size 41", "bmp", Bmp16With([](File& f) { Put32(f, kInfo, 41); }),
       msg::kBitmapInvalid},
      {"header size 0", "bmp", Bmp16With([](File& f) { Put32(f, kInfo, 0); }),
       msg::kBitmapInvalid},
      {"header size 0xFFFFFFFF", "bmp", Bmp16With([](File& f) { Put32(f, kInfo, 0xFFFFFFFF); }),
       msg::kBitmapInvalid},
      // The file ends inside its information header: no valid bitmap, not a short read.
      {"cut inside biSize", "bmp", Bmp16With([](File& f) { f.resize(kInfo + 3); }),
       msg::kBitmapInvalid},
      {"cut inside a 124-byte header", "bmp",
       [] {
         File f = Built(Spec16With([](BmpSpec& s) { s.headerSize = 124; }));
         f.resize(kInfo + 100);
         return f;
       }(),
       msg::kBitmapInvalid},
      // Zero, negative and INT32_MIN dimensions. A negative height alone is a top-down
      // bitmap, but INT32_MIN has no positive counterpart.
      {"width 0", "bmp", Bmp16With([](File& f) { Put32(f, kWidthAt, 0); }), msg::kBitmapInvalid},
      {"height 0", "bmp", Bmp16With([](File& f) { Put32(f, kHeightAt, 0); }),
       msg::kBitmapInvalid},
      {"width -32", "bmp", Bmp16With([](File& f) { Put32(f, kWidthAt, static_cast<std::uint32_t>(-32)); }),
       msg::kBitmapInvalid},
      {"width INT32_MIN", "bmp", Bmp16With([](File& f) { Put32(f, kWidthAt, 0x80000000u); }),
       msg::kBitmapInvalid},
      {"height INT32_MIN", "bmp", Bmp16With([](File& f) { Put32(f, kHeightAt, 0x80000000u); }),
       msg::kBitmapInvalid},
      {"core header width 0", "bmp",
       [] {
         File f = Built(Spec16With([](BmpSpec& s) { s.headerSize = 12; }));
         Put16(f, kInfo + bmp::kBcWidth, 0);
         return f;
       }(),
       msg::kBitmapInvalid},
      // Sizes whose product overflows: 65536 x 65536 pixels is 2^32 (32 bits), and
      // 0x7FFFFFFF squared at 32 bits a pixel is past 2^64 bits. Both are refused as the
      // system refuses a bitmap it cannot hold.
      {"pixel count overflows 32 bits", "bmp", ClaimOnly(65536, 65536, 1), msg::kOutOfResources},
      {"bit count overflows 64 bits", "bmp", ClaimOnly(0x7FFFFFFF, 0x7FFFFFFF, 32),
       msg::kOutOfResources},
      {"a row overflows 32 bits", "bmp", ClaimOnly(0x40000000, 1, 32), msg::kOutOfResources},
      {"65535 wide in a core header", "bmp",
       [] {
         File f = Built(Spec16With([](BmpSpec& s) { s.headerSize = 12; }));
         Put16(f, kInfo + bmp::kBcWidth, 0xFFFF);
         return f;
       }(),
       msg::kOutOfResources},
      // Sizes within what a picture may be, but far more rows than the file holds: the
      // shortfall is found before a single pixel is allocated.
      {"4096 x 4096 claimed by 60 bytes", "bmp", ClaimOnly(4096, 4096, 24), msg::kStreamReadError},
      {"64 MiB of rows claimed", "bmp", ClaimOnly(32767, 512, 32), msg::kStreamReadError},
      // bfOffBits inside the headers, inside the colour table and past the end.
      {"offset inside the headers", "bmp", Bmp16With([](File& f) { Put32(f, bmp::kBfOffBits, 20); }),
       msg::kBitmapInvalid},
      {"offset inside the colour table", "bmp",
       Bmp16With([](File& f) { Put32(f, bmp::kBfOffBits, 54 + 10); }), msg::kBitmapInvalid},
      {"offset at the end of the file", "bmp",
       Bmp16With([](File& f) { Put32(f, bmp::kBfOffBits, static_cast<std::uint32_t>(f.size())); }),
       msg::kStreamReadError},
      {"offset 0xFFFFFFFF", "bmp", Bmp16With([](File& f) { Put32(f, bmp::kBfOffBits, 0xFFFFFFFF); }),
       msg::kStreamReadError},
      // A colour table claimed larger than 2^depth entries, or than the file holds.
      {"17 colours at 4 bits", "bmp", Bmp16With([](File& f) { Put32(f, kClrUsedAt, 17); }),
       msg::kBitmapInvalid},
      {"0xFFFFFFFF colours at 8 bits", "bmp",
       [&] {
         File f = bmp256;
         Put32(f, kClrUsedAt, 0xFFFFFFFF);
         return f;
       }(),
       msg::kBitmapInvalid},
      {"300 colours before 24-bit pixels", "bmp",
       [] {
         File f = Built(Spec16With([](BmpSpec& s) { s.bitCount = 24; }));
         Put32(f, kClrUsedAt, 300);
         return f;
       }(),
       msg::kBitmapInvalid},
      {"256 colours, file ends after 128", "bmp",
       [&] {
         File f = bmp256;
         f.resize(kInfo + bmp::kInfoHeaderSize + 128 * 4);
         return f;
       }(),
       msg::kStreamReadError},
      // Pixel data cut short: one byte of the top row missing, then every row missing.
      {"last byte of the rows missing", "bmp", Bmp16With([](File& f) { f.pop_back(); }),
       msg::kStreamReadError},
      {"no rows at all", "bmp", Bmp16With([](File& f) { f.resize(118); }), msg::kStreamReadError},
      // Run-length streams that leave their row or the picture, or end inside a code or a
      // run, and run-length forms at a depth or row order they do not have. Each is found
      // by a walk over the stream before the picture takes any memory.
      {"uncompressed rows labelled RLE8", "bmp",
       [&] {
         File f = bmp256;
         Put32(f, kCompressionAt, bmp::kBiRle8);
         return f;
       }(),
       msg::kBitmapInvalid},
      {"RLE8 encoded run past the row", "bmp", Rle256({rle::Run(40, 1), rle::Run(9, 1)}), msg::kBitmapInvalid},
      {"RLE4 encoded run past the row", "bmp", Rle16({rle::Run(33, 0x12)}), msg::kBitmapInvalid},
      {"RLE8 absolute run past the row", "bmp",
       Rle256({rle::Run(46, 1), rle::Absolute8({1, 2, 3})}), msg::kBitmapInvalid},
      {"RLE4 absolute run past the row", "bmp",
       Rle16({rle::Run(30, 0x11), rle::Absolute4({1, 2, 3})}), msg::kBitmapInvalid},
      {"RLE8 run above the top row", "bmp",
       Rle256({rle::Delta(0, 47), rle::EndOfLine(), rle::Run(1, 1)}), msg::kBitmapInvalid},
      {"RLE4 end of line above the top row", "bmp",
       Rle16({rle::Delta(0, 32), rle::EndOfLine()}), msg::kBitmapInvalid},
      {"RLE8 delta past the top", "bmp", Rle256({rle::Delta(0, 30), rle::Delta(0, 19)}),
       msg::kBitmapInvalid},
      {"RLE4 delta past the top", "bmp", Rle16({rle::Delta(5, 33)}), msg::kBitmapInvalid},
      {"RLE8 delta past the row", "bmp", Rle256({rle::Run(40, 1), rle::Delta(9, 0)}), msg::kBitmapInvalid},
      // 2^20 pixels, as many as any stream may claim, and 20 bytes whose deltas leave the
      // top: refused before the megabyte the picture would take.
      {"RLE8 1024 x 1024 delta past the top", "bmp", Built(Spec16With([](BmpSpec& s) {
         s.bitCount = 8;
         s.width = s.height = 1024;
         s.rleStream = rle::Join({rle::Delta(0, 255), rle::Delta(0, 255), rle::Delta(0, 255),
                                  rle::Delta(0, 255), rle::Delta(0, 5)});
       })),
       msg::kBitmapInvalid},
      // 2^24 pixels claimed by a stream of 2 bytes that is nothing but an end of bitmap:
      // valid, but 16 MiB for 2 bytes is more than any file of this size may take.
      {"RLE8 4096 x 4096 claimed by an end of bitmap", "bmp", Built(Spec16With([](BmpSpec& s) {
         s.bitCount = 8;
         s.width = s.height = 4096;
         s.rleStream = rle::EndOfBitmap();
       })),
       msg::kOutOfResources},
      {"RLE4 2048 x 1024 claimed by 8191 bytes", "bmp", Built(Spec16With([](BmpSpec& s) {
         s.width = 2048;
         s.height = 1024;
         s.rleStream = rle::EndOfBitmap();
         for (int i = 0; i < 2047; ++i) s.rleStream = rle::Join({rle::Delta(0, 0), *s.rleStream});
       })),
       msg::kOutOfResources},
      {"RLE8 top-down", "bmp",
       [] {
         File f = Rle256({rle::Run(48, 1), rle::EndOfBitmap()});
         Put32(f, kHeightAt, static_cast<std::uint32_t>(-48));
         return f;
       }(),
       msg::kBitmapInvalid},
      {"RLE4 top-down", "bmp",
       [] {
         File f = Rle16({rle::Run(32, 0x12), rle::EndOfBitmap()});
         Put32(f, kHeightAt, static_cast<std::uint32_t>(-32));
         return f;
       }(),
       msg::kBitmapInvalid},
      {"RLE4 at 8 bits", "bmp",
       [] {
         File f = Rle256({rle::Run(48, 1), rle::EndOfBitmap()});
         Put32(f, kCompressionAt, bmp::kBiRle4);
         return f;
       }(),
       msg::kBitmapInvalid},
      {"RLE8 at 4 bits", "bmp",
       [] {
         File f = Rle16({rle::Run(32, 0x12), rle::EndOfBitmap()});
         Put32(f, kCompressionAt, bmp::kBiRle8);
         return f;
       }(),
       msg::kBitmapInvalid},
      {"RLE8 at 24 bits", "bmp",
       [] {
         File f = Rle256({rle::Run(48, 1), rle::EndOfBitmap()});
         Put16(f, kBitCountAt, 24);
         return f;
       }(),
       msg::kBitmapInvalid},
      // Cut short: inside a code, inside a delta, inside an absolute run, before the stream.
      {"RLE8 stream cut inside its end of bitmap", "bmp",
       [] {
         File f = test::BuildBmp(test::RunLength(test::Bmp256()));
         f.pop_back();
         return f;
       }(),
       msg::kStreamReadError},
      {"RLE4 stream cut inside a delta", "bmp", Rle16({rle::Run(32, 0x12), rle::Stream{0, 2, 4}}),
       msg::kStreamReadError},
      {"RLE8 absolute run past the data", "bmp",
       [] {
         File f = test::BuildBmp(test::RunLength(test::Bmp256()));
         f.resize(1078 + 20);  // the first row is one absolute run of 48 pixels
         return f;
       }(),
       msg::kStreamReadError},
      {"RLE4 absolute run of 31 pixels in 10 bytes", "bmp",
       Rle16({rle::Stream{0, 31, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}), msg::kStreamReadError},
      {"RLE8 with no stream at all", "bmp",
       [] {
         File f = Rle256({rle::EndOfBitmap()});
         f.resize(1078);
         return f;
       }(),
       msg::kStreamReadError},
      {"RLE8 offset 0xFFFFFFFF", "bmp",
       [] {
         File f = Rle256({rle::EndOfBitmap()});
         Put32(f, bmp::kBfOffBits, 0xFFFFFFFF);
         return f;
       }(),
       msg::kStreamReadError},
      // JPEG and PNG pixels are there but cannot be held as an editable bitmap; unknown
      // compressions, and bit fields at a depth that has none, are not bitmaps at all.
      {"JPEG inside", "bmp", Bmp16With([](File& f) { Put32(f, kCompressionAt, bmp::kBiJpeg); }),
       msg::kOutOfResources},
      {"PNG inside", "bmp", Bmp16With([](File& f) { Put32(f, kCompressionAt, bmp::kBiPng); }),
       msg::kOutOfResources},
      {"compression 7", "bmp", Bmp16With([](File& f) { Put32(f, kCompressionAt, 7); }),
       msg::kBitmapInvalid},
      {"compression 0xFFFFFFFF", "bmp",
       Bmp16With([](File& f) { Put32(f, kCompressionAt, 0xFFFFFFFF); }), msg::kBitmapInvalid},
      {"bit fields at 4 bits", "bmp",
       Bmp16With([](File& f) { Put32(f, kCompressionAt, bmp::kBiBitFields); }),
       msg::kBitmapInvalid},
      {"bit count 0", "bmp", Bmp16With([](File& f) { Put16(f, kBitCountAt, 0); }),
       msg::kBitmapInvalid},
      {"bit count 3", "bmp", Bmp16With([](File& f) { Put16(f, kBitCountAt, 3); }),
       msg::kBitmapInvalid},
      {"bit count 64", "bmp", Bmp16With([](File& f) { Put16(f, kBitCountAt, 64); }),
       msg::kBitmapInvalid},
      // Bit field masks that are zero, overlap, or reach past the pixel, and masks the
      // file ends before.
      {"red mask zero", "bmp", Built(BitFields16({0, 0x03E0, 0x001F})), msg::kBitmapInvalid},
      {"blue mask zero", "bmp", Built(BitFields16({0x7C00, 0x03E0, 0})), msg::kBitmapInvalid},
      {"green overlaps red", "bmp", Built(BitFields16({0x7C00, 0x0FE0, 0x001F})),
       msg::kBitmapInvalid},
      {"blue equals green", "bmp", Built(BitFields16({0x7C00, 0x03E0, 0x03E0})),
       msg::kBitmapInvalid},
      {"mask beyond 16 bits", "bmp", Built(BitFields16({0x7C0000, 0x03E0, 0x001F})),
       msg::kBitmapInvalid},
      {"masks cut off", "bmp",
       [] {
         File f = Built(BitFields16({0x7C00, 0x03E0, 0x001F}));
         f.resize(kMasksAt + 6);
         return f;
       }(),
       msg::kStreamReadError},
  };
  for (const Case& c : cases) ExpectRefused(c);
}

// Icon files: the ICONDIR at 0, one 16-byte ICONDIRENTRY at 6, the image after them.
constexpr std::size_t kIdReservedAt = 0, kIdTypeAt = 2, kIdCountAt = 4, kEntryAt = 6;
constexpr std::size_t kBytesInResAt = kEntryAt + 8, kImageOffsetAt = kEntryAt + 12;
constexpr std::size_t kImageAt = 22;

template <typename Change>
File Ico16With(Change change) {
  File f = test::BuildIco(32, 32, 4);
  change(f);
  return f;
}

TEST(HostileIcons, AreRefusedWithTheirMessageBeforeAnythingIsAllocated) {
  const Case cases[] = {
      // idReserved or idType wrong: a cursor file (type 2) is no icon either.
      {"reserved 1", "ico", Ico16With([](File& f) { Put16(f, kIdReservedAt, 1); }),
       msg::kIconInvalid},
      {"type 2, a cursor", "ico", Ico16With([](File& f) { Put16(f, kIdTypeAt, 2); }),
       msg::kIconInvalid},
      {"type 0", "ico", Ico16With([](File& f) { Put16(f, kIdTypeAt, 0); }), msg::kIconInvalid},
      // Zero images, and a directory longer than the file.
      {"no images", "ico", Ico16With([](File& f) { Put16(f, kIdCountAt, 0); }), msg::kIconInvalid},
      {"65535 images in 766 bytes", "ico", Ico16With([](File& f) { Put16(f, kIdCountAt, 0xFFFF); }),
       msg::kIconInvalid},
      {"cut inside the ICONDIR", "ico", Ico16With([](File& f) { f.resize(4); }), msg::kIconInvalid},
      {"cut inside the entry", "ico", Ico16With([](File& f) { f.resize(kEntryAt + 10); }),
       msg::kIconInvalid},
      {"empty file", "ico", File{}, msg::kIconInvalid},
      // The entry points inside the directory, or past the end of the file.
      {"image at the ICONDIR", "ico", Ico16With([](File& f) { Put32(f, kImageOffsetAt, 0); }),
       msg::kIconInvalid},
      {"image inside the entry", "ico", Ico16With([](File& f) { Put32(f, kImageOffsetAt, 10); }),
       msg::kIconInvalid},
      {"image past the end", "ico", Ico16With([](File& f) {
         Put32(f, kImageOffsetAt, static_cast<std::uint32_t>(f.size() + 1));
       }),
       msg::kIconInvalid},
      {"image longer than the file", "ico",
       Ico16With([](File& f) { Put32(f, kBytesInResAt, static_cast<std::uint32_t>(f.size())); }),
       msg::kIconInvalid},
      {"image of 0xFFFFFFFF bytes", "ico",
       Ico16With([](File& f) { Put32(f, kBytesInResAt, 0xFFFFFFFF); }), msg::kIconInvalid},
      {"offset plus length wraps around", "ico", Ico16With([](File& f) {
         Put32(f, kImageOffsetAt, 0xFFFFFFF0);
         Put32(f, kBytesInResAt, 0x20);
       }),
       msg::kIconInvalid},
      // A PNG stream where the bitmap should be, as newer icons carry.
      {"PNG image", "ico", Ico16With([](File& f) {
         const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
         std::copy(std::begin(png), std::end(png), f.begin() + kImageAt);
       }),
       msg::kIconInvalid},
      // The embedded bitmap damaged like a bitmap file is: in an icon every such fault
      // is the icon's message, except compressed pixels, refused like a bitmap's.
      {"image with no planes", "ico",
       Ico16With([](File& f) { Put16(f, kImageAt + bmp::kBiPlanes, 0); }), msg::kIconInvalid},
      {"image with a core header", "ico", Ico16With([](File& f) { Put32(f, kImageAt, 12); }),
       msg::kIconInvalid},
      {"image height 1, no room for a row", "ico",
       Ico16With([](File& f) { Put32(f, kImageAt + bmp::kBiHeight, 1); }), msg::kIconInvalid},
      // Icons store their rows bottom-up only; a negative height names no image.
      {"image with a negative height", "ico", Ico16With([](File& f) {
         Put32(f, kImageAt + bmp::kBiHeight, static_cast<std::uint32_t>(-64));
       }),
       msg::kIconInvalid},
      {"image claiming 0x7FFFFFFF rows", "ico",
       Ico16With([](File& f) { Put32(f, kImageAt + bmp::kBiHeight, 0x7FFFFFFF); }),
       msg::kOutOfResources},
      {"image rows cut short", "ico", Ico16With([](File& f) {
         f.resize(kImageAt + 40 + 64 + 300);
         Put32(f, kBytesInResAt, 40 + 64 + 300);
       }),
       msg::kIconInvalid},
      {"colour table cut short", "ico", Ico16With([](File& f) {
         f.resize(kImageAt + 40 + 60);
         Put32(f, kBytesInResAt, 40 + 60);
       }),
       msg::kIconInvalid},
      // Run-length images are decoded in bitmap files only; in an icon they keep the
      // refusal they always had.
      {"image run-length compressed", "ico",
       Ico16With([](File& f) { Put32(f, kImageAt + bmp::kBiCompression, bmp::kBiRle4); }),
       msg::kOutOfResources},
  };
  for (const Case& c : cases) ExpectRefused(c);
}

// Damaged copies of an icon we could edit: each is shown as the picture component shows any
// icon; the core edits only those whose image is whole, an entry that contradicts its image
// being corrected to it.
TEST(HostileIcons, ThatAreAlmostOfOurKindsAreShownButNotEdited) {
  constexpr std::size_t kMaskBytes = 32 * 4;
  const auto mask = [](const File& f) { return f.size() - kMaskBytes; };
  struct NearMiss {
    const char* what;
    File file;
    bool editable;
    int width, height;
  } cases[] = {
      {"as written", test::BuildIco(32, 32, 4), true, 32, 32},
      {"mask cut short by the file's end", Ico16With([&](File& f) {
         f.resize(mask(f) + kMaskBytes / 2);
         Put32(f, kBytesInResAt, static_cast<std::uint32_t>(f.size() - kImageAt));
       }),
       false, 32, 32},
      {"mask cut short by dwBytesInRes", Ico16With([&](File& f) {
         Put32(f, kBytesInResAt, static_cast<std::uint32_t>(mask(f) + 1 - kImageAt));
       }),
       false, 32, 32},
      {"no mask at all", Ico16With([&](File& f) {
         f.resize(mask(f));
         Put32(f, kBytesInResAt, static_cast<std::uint32_t>(f.size() - kImageAt));
       }),
       false, 32, 32},
      {"entry says 48 x 48 for a 32 x 32 image",
       Ico16With([](File& f) { f[kEntryAt + ico::kBWidth] = f[kEntryAt + ico::kBHeight] = 48; }),
       true, 48, 48},
      {"entry says 32 x 32 for a 48 x 48 image",
       [] {
         File f = test::BuildIco(48, 48, 8);
         f[kEntryAt + ico::kBWidth] = f[kEntryAt + ico::kBHeight] = 32;
         return f;
       }(),
       true, 32, 32},
      // biClrUsed 8 at 4 bits: the rows start after 8 entries, and the table would not
      // come back whole.
      {"8 of 16 colours", Ico16With([](File& f) { Put32(f, kImageAt + bmp::kBiClrUsed, 8); }),
       false, 32, 32},
      {"a 108-byte header", Ico16With([](File& f) {
         f.insert(f.begin() + kImageAt + 40, 68, 0);
         Put32(f, kImageAt, 108);
         Put32(f, kBytesInResAt, static_cast<std::uint32_t>(f.size() - kImageAt));
       }),
       false, 32, 32},
  };
  for (const NearMiss& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes(c.file.data(), c.file.size());
    Picture shown;
    ASSERT_NO_THROW(shown = DecodePicture("ico", bytes));
    EXPECT_EQ(shown.Width(), c.width);
    EXPECT_EQ(shown.Height(), c.height);
    // What the window would edit: the one reader's image of a kind it edits, if it opens.
    IconDocument document = ReadIconDocument(bytes);
    const std::optional<std::size_t> target = document.EditTarget(false);
    const bool editable = target && document.WhyNotEditable(*target).empty();
    EXPECT_EQ(editable, c.editable);
    if (editable) {
      document.OpenForEditing(*target);
      EXPECT_EQ(document.Images()[*target].marks.Width(), document.Images()[*target].width);
      EXPECT_TRUE(document.Images()[*target].marks.IsMarked(0, 0));
    }
  }
}

TEST(HostileIcons, ShowTheSizeTheirDirectoryNames) {
  // bWidth and bHeight of 0 mean 256: a 256 x 256 image is shown through its mask.
  {
    const Outcome out = Decode("ico", test::BuildIco(256, 256, 1));
    ASSERT_EQ(out.message, "");
    EXPECT_EQ(out.picture.GetKind(), Picture::Kind::Icon);
    EXPECT_EQ(out.picture.Width(), 256);
    EXPECT_EQ(out.picture.Height(), 256);
    const auto argb = out.picture.RenderArgb();
    ASSERT_EQ(argb.size(), 256u * 256u);
    EXPECT_EQ(argb[0] >> 24, 0u);  // the builder's transparent pixel
    EXPECT_EQ(argb[1] >> 24, 0xFFu);
  }
  // A zero width with a 32 x 32 image: 256 x 32 as the directory says, drawn blank.
  {
    File f = test::BuildIco(32, 32, 4);
    f[kEntryAt + 0] = 0;
    const Outcome out = Decode("ico", f);
    ASSERT_EQ(out.message, "");
    EXPECT_EQ(out.picture.Width(), 256);
    EXPECT_EQ(out.picture.Height(), 32);
  }
  // An image of 2048 x 1024 pixels, all there, behind an entry that says 16 x 16: shown
  // blank at 16 x 16 without decoding two million pixels and their mask.
  {
    File f = test::BuildIco(2048, 1024, 1);
    f[kEntryAt + 0] = 16;
    f[kEntryAt + 1] = 16;
    const Outcome out = Decode("ico", f);
    ASSERT_EQ(out.message, "");
    EXPECT_EQ(out.picture.Width(), 16);
    EXPECT_EQ(out.picture.Height(), 16);
    EXPECT_LE(out.largestAllocation, kRefusalAllocationBound);
  }
}

TEST(HostileMetafiles, AreRefusedWithTheirMessage) {
  const File wmf = test::BuildPlaceableWmf(0, 0, 1440, 720, 1440);
  const File emf = test::BuildEmf(0, 0, 63, 31);
  auto wmfWith = [&](auto change) {
    File f = wmf;
    change(f);
    return f;
  };
  auto emfWith = [&](auto change) {
    File f = emf;
    change(f);
    return f;
  };
  const Case cases[] = {
      // The placeable key is wrong, or the file ends before its headers do.
      {"wmf key wrong", "wmf", wmfWith([](File& f) { f[0] ^= 1; }), msg::kMetafileInvalid},
      {"wmf without placeable header", "wmf", File(wmf.begin() + 22, wmf.end()),
       msg::kMetafileInvalid},
      {"wmf cut inside the placeable header", "wmf", wmfWith([](File& f) { f.resize(12); }),
       msg::kMetafileInvalid},
      {"wmf cut inside the METAHEADER", "wmf", wmfWith([](File& f) { f.pop_back(); }),
       msg::kMetafileInvalid},
      // The checksum no longer matches, or the frame cannot be measured.
      {"wmf checksum wrong", "wmf", wmfWith([](File& f) { f[20] ^= 0x40; }), msg::kMetafileInvalid},
      {"wmf zero units an inch", "wmf", test::BuildPlaceableWmf(0, 0, 1440, 720, 0),
       msg::kMetafileInvalid},
      {"wmf empty frame", "wmf", test::BuildPlaceableWmf(100, 0, 100, 720, 1440),
       msg::kMetafileInvalid},
      {"wmf frame no screen could show", "wmf", test::BuildPlaceableWmf(-32768, 0, 32767, 10, 1),
       msg::kMetafileInvalid},
      // Each side within bounds, but 400 million pixels: the view would need gigabytes.
      {"wmf frame of 20000 x 20000 pixels", "wmf", test::BuildPlaceableWmf(0, 0, 20000, 20000, 96),
       msg::kMetafileInvalid},
      // The record type or the signature is wrong, or the header is cut or overstated.
      {"emf record type 2", "emf", emfWith([](File& f) { Put32(f, 0, 2); }), msg::kMetafileInvalid},
      {"emf signature wrong", "emf", emfWith([](File& f) { f[40] = 'X'; }), msg::kMetafileInvalid},
      {"emf cut short", "emf", emfWith([](File& f) { f.pop_back(); }), msg::kMetafileInvalid},
      {"emf empty", "emf", File{}, msg::kMetafileInvalid},
      {"emf header longer than the file", "emf", emfWith([](File& f) { Put32(f, 4, 89); }),
       msg::kMetafileInvalid},
      {"emf header shorter than its fields", "emf", emfWith([](File& f) { Put32(f, 4, 87); }),
       msg::kMetafileInvalid},
      {"emf length past the end", "emf", emfWith([](File& f) { Put32(f, 48, 0xFFFFFFFF); }),
       msg::kMetafileInvalid},
      // Bounds that are inverted, or span the whole 32-bit range.
      {"emf bounds inverted", "emf", test::BuildEmf(63, 0, 0, 31), msg::kMetafileInvalid},
      {"emf bounds of 30000 x 30000 pixels", "emf", test::BuildEmf(0, 0, 29999, 29999),
       msg::kMetafileInvalid},
      {"emf bounds INT32_MIN to INT32_MAX", "emf",
       test::BuildEmf(INT_MIN, INT_MIN, INT_MAX, INT_MAX), msg::kMetafileInvalid},
  };
  for (const Case& c : cases) ExpectRefused(c);
}

// Whole icon and cursor files, opened for a set and checked: whatever their fields claim,
// neither costs more than a buffer the file itself backs.
TEST(HostileIconSets, CostNoMoreThanTheFileBacks) {
  const File pair = test::BuildIconFile(1, {test::DirImageOf(test::BuildIco(32, 32, 4)),
                                            test::DirImageOf(test::BuildIco(16, 16, 4))});
  const auto with = [&](std::function<void(File&)> change) {
    File f = pair;
    change(f);
    return f;
  };
  struct SetCase {
    const char* name;
    File file;
    bool refused = true;
  };
  const SetCase cases[] = {
      {"65535 images in a few bytes", with([](File& f) { f.resize(6), Put16(f, 4, 0xFFFF); })},
      {"512 images, directory cut", with([](File& f) { Put16(f, 4, 512); })},
      // The image says how long it is: the entry is corrected to that.
      {"an image of 0xFFFFFFFF bytes", with([](File& f) { Put32(f, 6 + 8, 0xFFFFFFFF); }), false},
      {"an image 32767 wide", with([](File& f) { Put32(f, 6 + 32 + 4, 32767); })},
      {"an image 2^31 rows high", with([](File& f) { Put32(f, 6 + 32 + 8, 0x7FFFFFFE); })},
      {"a PNG 2^31 wide",
       [] {
         File png = test::BuildPng(16, 16);
         png[16] = 0x7F;
         return test::BuildIconFile(1, {{png, 16, 16, 0, 1, 32}});
       }()},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes(c.file.data(), c.file.size());
    test::AllocationWatch watch;
    bool refused = false;
    try {
      IconDocument document = ReadIconDocument(bytes);
      document.RequireReadable();
      if (const auto target = document.EditTarget(true)) document.OpenForEditing(*target);
    } catch (const GlyphError&) {
      refused = true;
    }
    try {
      CheckIconFile(bytes);
    } catch (const GlyphError&) {
    }
    watch.Stop();
    EXPECT_EQ(refused, c.refused);
    EXPECT_LE(watch.Largest(), std::max(kRefusalAllocationBound, c.file.size()));
  }
}

// Programs, resource files and animated cursors: whatever their counts and sizes claim,
// reading, listing and taking a group out cost no more than a buffer the file backs.
TEST(HostileContainers, CostNoMoreThanTheFileBacks) {
  const File icon = test::BuildIconFile(1, {test::DirImageOf(test::BuildIco(32, 32, 4)),
                                            test::DirImageOf(test::BuildIco(16, 16, 4))});
  const std::vector<test::PeResource> resources = test::IconResources(icon, ResourceName::Id(1), 1);
  test::PeLayout at;
  const File program = test::BuildPe(resources, false, &at);
  const auto withProgram = [&](std::function<void(File&)> change) {
    File f = program;
    change(f);
    return f;
  };
  const auto withGroup = [&](std::function<void(File&)> change) {
    std::vector<test::PeResource> r = resources;
    change(r.back().data);
    return test::BuildPe(r);
  };
  const File res = WriteResFile(icon, ResourceName::Id(1));
  const File ani = BuildAniFile(std::vector<File>{icon, icon});
  const auto withAni = [&](std::function<void(File&)> change) {
    File f = ani;
    change(f);
    return f;
  };
  struct Case {
    const char* name;
    File file;
  };
  const Case cases[] = {
      {"a program of 65535 types in a few bytes",
       withProgram([&](File& f) { Put16(f, at.tree + pe::kNumberOfIdEntries, 0xFFFF); })},
      {"a program of 96 sections, table cut",
       withProgram([&](File& f) { Put16(f, 0x40 + 4 + pe::kNumberOfSections, 96); })},
      {"data of 0xFFFFFFFF bytes",
       withProgram([&](File& f) { Put32(f, at.firstDataEntry + pe::kDataSize, 0xFFFFFFFF); })},
      {"a group of 512 images, cut", withGroup([](File& g) { Put16(g, 4, 512); })},
      {"a group of 65535 images", withGroup([](File& g) { Put16(g, 4, 0xFFFF); })},
      {"a group image of 0xFFFFFFFF bytes",
       withGroup([](File& g) { Put32(g, 6 + 8, 0xFFFFFFFF); })},
      {"a .res promising 2 GB",
       [&] {
         File f = res;
         Put32(f, 32, 0x7FFFFFFF);
         return f;
       }()},
      {"an .ani of 65535 steps", withAni([](File& f) { Put32(f, 12 + 8 + ani::kNSteps, 0xFFFF); })},
      {"an .ani of 2^32 - 1 frames",
       withAni([](File& f) { Put32(f, 12 + 8 + ani::kNFrames, 0xFFFFFFFF); })},
      {"an .ani chunk past the end", withAni([](File& f) { Put32(f, 12 + 44 + 4, 0xFFFFFFF0); })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes(c.file.data(), c.file.size());
    test::AllocationWatch watch;
    bool refused = false;
    try {
      if (IsPeFile(bytes) || IsResFile(bytes)) {
        const std::vector<Resource> read =
            IsPeFile(bytes) ? ReadPeResources(bytes) : ReadResFile(bytes);
        const std::vector<IconGroup> groups = ListIconGroups(read);
        if (groups.empty()) throw GlyphError("no group");
        AssembleIconFile(groups.front());
      } else {
        CheckAniFile(ReadAniFile(bytes));
      }
    } catch (const GlyphError&) {
      refused = true;
    }
    watch.Stop();
    EXPECT_TRUE(refused);
    EXPECT_LE(watch.Largest(), std::max(kRefusalAllocationBound, c.file.size()));
  }
}

// True-colour sources, BMP and PNG: their largest claims are refused from the header, and
// a damaged or cut one costs no more than the pixels it holds. What libspng takes before it
// refuses is its context and zlib's inflate window.
constexpr std::size_t kPngRefusalAllocationBound = 64 * 1024;

template <typename Decode>
Outcome Tracked(Decode decode, const File& file) {
  Outcome out;
  test::AllocationWatch watch;
  try {
    out.picture = decode(Bytes(file.data(), file.size()));
  } catch (const GlyphError& e) {
    out.message = e.what();
  }
  watch.Stop();
  out.largestAllocation = watch.Largest();
  return out;
}

File PngClaiming(std::uint32_t width, std::uint32_t height, int depth, int colorType, File idat) {
  return test::AssemblePng(
      {{{'I', 'H', 'D', 'R'}, test::PngHeader(width, height, depth, colorType, false)},
       {{'I', 'D', 'A', 'T'}, std::move(idat)},
       {{'I', 'E', 'N', 'D'}, {}}});
}

TEST(HostileTrueColour, AreRefusedWithTheirMessageInTheMemoryTheirDataBacks) {
  // A few hundred bytes of deflate that inflate to 256 KiB of zeros.
  const File zeros = [] {
    test::PngSpec s;
    s.width = 512;
    s.height = 128;
    s.sample = [](int, int, int) { return std::uint16_t{0}; };
    const File png = test::BuildPng(s);
    const std::size_t at = 8 + 25;  // the IDAT after the signature and IHDR
    const std::uint32_t length = std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
                                 std::uint32_t{png[at + 2]} << 8 | png[at + 3];
    return File(png.begin() + static_cast<long>(at + 8),
                png.begin() + static_cast<long>(at + 8 + length));
  }();
  test::PngSpec small;
  small.width = small.height = 64;
  small.sample = [](int x, int y, int c) {
    return static_cast<std::uint16_t>((x * 3 + y * 5 + c) & 255);
  };
  const File sound = test::BuildPng(small);
  const auto cut = [](File f, std::size_t drop) {
    f.resize(f.size() - drop);
    return f;
  };
  const auto flipped = [](File f, std::size_t at) {
    f[at] ^= 0x40;
    return f;
  };
  struct PngCase {
    const char* what;
    File png;
    const char* message;
    std::size_t bound;
  };
  const PngCase pngs[] = {
      {"65535 x 65535 over a small IDAT", PngClaiming(65535, 65535, 8, 6, zeros),
       msg::kOutOfResources, kPngRefusalAllocationBound},
      {"4097 x 1", PngClaiming(4097, 1, 8, 6, zeros), msg::kOutOfResources,
       kPngRefusalAllocationBound},
      {"4096 x 4096 at 16 bits over 256 KiB of zeros", PngClaiming(4096, 4096, 16, 6, zeros),
       msg::kOutOfResources, kPngRefusalAllocationBound},
      {"2048 x 2048 grey over the same", PngClaiming(2048, 2048, 8, 0, zeros), msg::kOutOfResources,
       kPngRefusalAllocationBound},
      {"cut inside IDAT", cut(sound, 40), msg::kStreamReadError,
       64 * 64 * 4 + kPngRefusalAllocationBound},
      {"cut inside IHDR", cut(sound, sound.size() - 20), msg::kStreamReadError,
       kPngRefusalAllocationBound},
      {"IDAT damaged", flipped(sound, 8 + 25 + 8 + 100), msg::kPngInvalid,
       64 * 64 * 4 + kPngRefusalAllocationBound},
  };
  for (const PngCase& c : pngs) {
    SCOPED_TRACE(c.what);
    const Outcome out = Tracked(DecodePngPixels, c.png);
    EXPECT_EQ(out.message, c.message);
    EXPECT_LE(out.largestAllocation, c.bound);
  }

  // Bit fields that overlap or leave no bits, and true colour past its sides.
  const auto bitFields = [](int bitCount, std::uint32_t headerSize,
                            std::vector<std::uint32_t> masks) {
    return Built(Spec16With([&](BmpSpec& s) {
      s.width = s.height = 4;
      s.bitCount = bitCount;
      s.headerSize = headerSize;
      s.compression = bmp::kBiBitFields;
      s.bitFieldMasks = masks;
    }));
  };
  const Case bmps[] = {
      {"red and blue overlap", "bmp", bitFields(32, 40, {0xFF00FF, 0xFF00, 0xFF}),
       msg::kBitmapInvalid},
      {"green leaves no bits", "bmp", bitFields(16, 40, {0xF800, 0, 0x1F}), msg::kBitmapInvalid},
      {"alpha overlaps red", "bmp", bitFields(32, 124, {0xFF0000, 0xFF00, 0xFF, 0xFF800000}),
       msg::kBitmapInvalid},
      {"a 16-bit alpha past 16 bits", "bmp", bitFields(16, 108, {0x7C00, 0x3E0, 0x1F, 0x18000}),
       msg::kBitmapInvalid},
      {"32-bit 65535 x 65535 claimed by 60 bytes", "bmp", ClaimOnly(65535, 65535, 32),
       msg::kOutOfResources},
      {"24-bit 4097 wide with every row there", "bmp", Built(Spec16With([](BmpSpec& s) {
         s.bitCount = 24;
         s.width = 4097;
         s.height = 2;
       })),
       msg::kOutOfResources},
      {"32-bit with alpha, its last row cut", "bmp",
       [] {
         File f = Built(Spec16With([](BmpSpec& s) {
           s.bitCount = 32;
           s.headerSize = 124;
           s.word = [](int x, int y) { return static_cast<std::uint32_t>(x * y) << 24 | 0x123456; };
         }));
         f.resize(f.size() - 4);
         return f;
       }(),
       msg::kStreamReadError},
  };
  for (const Case& c : bmps) ExpectRefused(c);
}

}  // namespace
}  // namespace gw
