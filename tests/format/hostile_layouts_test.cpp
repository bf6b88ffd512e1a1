// Apple icon families and X cursor files made by broken tools or made to hurt: each must be
// refused with its rule, without first taking memory for what its fields claim.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "format/icns_file.h"
#include "format/icon_file.h"
#include "format/xcursor_file.h"
#include "support/allocation_watch.h"
#include "support/icon_set_builder.h"

namespace gw {
namespace {

using Data = std::vector<std::uint8_t>;

// What a refusal from a header may cost: its message. One from further in may hold a small
// record an entry it passed, never more than the file's own bytes.
constexpr std::size_t kRefusalAllocationBound = 1024;

struct Outcome {
  IconFileError::Kind kind{};
  std::string rule;  // empty when the file was taken
  std::size_t largestAllocation = 0;
};

Outcome Measure(const std::function<void()>& read) {
  Outcome out;
  test::AllocationWatch watch;
  try {
    read();
  } catch (const IconFileError& e) {
    watch.Stop();
    out.kind = e.GetKind();
    out.rule = e.Rule();
  }
  watch.Stop();
  out.largestAllocation = watch.Largest();
  return out;
}

struct Case {
  std::string name;
  Data file;
  IconFileError::Kind kind;
  std::string rule;
  std::size_t bound = kRefusalAllocationBound;
};

void ExpectRefused(const Case& c, const Outcome& o) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(o.rule, c.rule);
  EXPECT_EQ(o.kind, c.kind);
  EXPECT_LE(o.largestAllocation, c.bound);
}

void PutBig(Data& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
void PatchBig(Data& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.at(at + i) = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A family header and the elements as given, each its type and the length it claims
// followed by size bytes; the total is the real length unless given.
struct RawElement {
  const char* type;
  std::uint32_t length;
  std::size_t size;
};
Data Icns(const std::vector<RawElement>& elements, std::int64_t total = -1) {
  Data out = {'i', 'c', 'n', 's', 0, 0, 0, 0};
  for (const RawElement& e : elements) {
    out.insert(out.end(), e.type, e.type + 4);
    PutBig(out, e.length);
    out.insert(out.end(), e.size, 0);
  }
  PatchBig(out, 4,
           static_cast<std::uint32_t>(total < 0 ? static_cast<std::int64_t>(out.size()) : total));
  return out;
}

using K = IconFileError::Kind;

TEST(HostileIcns, AreRefusedWithTheirRuleBeforeAnythingIsAllocated) {
  Data million = Icns({});
  for (int i = 0; i < 1000000; ++i) million.insert(million.end(), {'i', 'c', '0', '8', 0, 0, 0, 8});
  PatchBig(million, 4, static_cast<std::uint32_t>(million.size()));
  const Case cases[] = {
      {"header cut",
       {'i', 'c', 'n'},
       K::Truncated,
       "the file of 3 bytes ends inside its 8-byte header"},
      {"no magic", {'I', 'C', 'N', 'S', 0, 0, 0, 8}, K::Invalid, "it does not open with \"icns\""},
      {"total past the end", Icns({}, 1000), K::Truncated,
       "its header gives a length of 1000 bytes, where the file has 8"},
      {"total short of the file", Icns({{"ic08", 16, 8}}, 8), K::Invalid,
       "its header gives a length of 8 bytes, where the file has 24"},
      {"an element of length 0, which would loop", Icns({{"ic08", 0, 0}}), K::Invalid,
       "element ic08 at 8 gives a length of 0, under its own 8-byte header"},
      {"an element shorter than its header", Icns({{"is32", 4, 0}}), K::Invalid,
       "element is32 at 8 gives a length of 4, under its own 8-byte header"},
      {"an element past the end", Icns({{"ic10", 0x7FFFFFFF, 10}}), K::Truncated,
       "element ic10 at 8 of 2147483647 bytes runs past the end of the file"},
      {"the largest length", Icns({{"icp4", 16, 8}, {"ic08", 0xFFFFFFFF, 0}}), K::Truncated,
       "element ic08 at 24 of 4294967295 bytes runs past the end of the file"},
      {"an element header cut", Data{'i', 'c', 'n', 's', 0, 0, 0, 12, 'i', 'c', '0', '8'},
       K::Truncated, "the element at 8 ends inside its header"},
      // Each empty element is a small record until the count stops the walk.
      {"a million empty elements", million, K::Unsupported, "it has more than 1024 elements",
       64 * 1024},
  };
  for (const Case& c : cases)
    ExpectRefused(c, Measure([&] { ReadIcnsFile(Bytes(c.file.data(), c.file.size())); }));
}

// The checks inflate a PNG element only as far as the data can go, whatever its IHDR says.
TEST(HostileIcns, PngElementsClaimingHugeImagesAreJudgedWithoutTheirRows) {
  Data huge = test::BuildPng(16, 16);
  PatchBig(huge, png::kSignatureSize + 8, 100000);  // IHDR's width, its CRC now wrong too
  // 1024 x 1024 whole but for its zlib stream, of which a few hundred bytes are left.
  const Data big = test::BuildPng(1024, 1024, 6, 8, 4195000);
  for (const Data& png : {huge, big}) {
    Data file = Icns({});
    file.insert(file.end(), {'i', 'c', '1', '0'});
    PutBig(file, static_cast<std::uint32_t>(8 + png.size()));
    file.insert(file.end(), png.begin(), png.end());
    PatchBig(file, 4, static_cast<std::uint32_t>(file.size()));
    IcnsReport report;
    test::AllocationWatch watch;
    report = CheckIcnsFile(Bytes(file.data(), file.size()));
    watch.Stop();
    ASSERT_EQ(report.elements.size(), 1u);
    EXPECT_TRUE(HasError(report.elements[0].faults));
    EXPECT_LE(watch.Largest(), 64u * 1024);
  }
}

TEST(HostileIcns, ColourRunsClaimingMoreThanTheImageAreRefusedInsideIt) {
  // Every control byte the longest repeat: the first run that would pass the end of a
  // channel stops the decoding.
  const Data runs(1 << 20, 0xFF);
  const Outcome o =
      Measure([&] { DecodeIcnsRgb(MakeIcnsType("is32"), Bytes(runs.data(), runs.size()), {}); });
  EXPECT_EQ(o.rule, "a run of element is32 runs past the end of its red channel");
  EXPECT_LE(o.largestAllocation, 16u * 16 * 3);
}

void PutLe(Data& out, std::uint32_t v) {
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// An X cursor file of one image chunk as the fields give it, behind a table of ntoc
// entries all pointing at that chunk (or at position when given).
struct RawCursor {
  std::uint32_t header = 16, ntoc = 1;
  std::uint32_t tocType = xcur::kTypeImage, tocSubtype = 32;
  std::int64_t position = -1;
  std::uint32_t chunkHeader = 36, chunkType = xcur::kTypeImage, chunkSubtype = 32, version = 1;
  std::uint32_t width = 2, height = 2, xhot = 0, yhot = 0, delay = 0;
  std::size_t pixels = 4;   // how many pixels follow
  std::size_t entries = 1;  // how many table entries the file really holds
};
Data Cursor(const RawCursor& c) {
  Data out = {'X', 'c', 'u', 'r'};
  PutLe(out, c.header);
  PutLe(out, xcur::kFileVersion);
  PutLe(out, c.ntoc);
  // A longer header is padded; one claiming more than a small file holds is not.
  if (c.header <= 64) out.resize(std::max<std::size_t>(out.size(), c.header));
  const std::uint32_t chunk = static_cast<std::uint32_t>(out.size() + 12 * c.entries);
  for (std::size_t i = 0; i < c.entries; ++i) {
    PutLe(out, c.tocType);
    PutLe(out, c.tocSubtype);
    PutLe(out, c.position < 0 ? chunk : static_cast<std::uint32_t>(c.position));
  }
  for (std::uint32_t v : {c.chunkHeader, c.chunkType, c.chunkSubtype, c.version, c.width, c.height,
                          c.xhot, c.yhot, c.delay})
    PutLe(out, v);
  out.insert(out.end(), c.pixels * 4, 0x11);
  return out;
}
template <typename Change>
Data CursorWith(Change change) {
  RawCursor c;
  change(c);
  return Cursor(c);
}

TEST(HostileXcursor, AreRefusedWithTheirRuleBeforeAnythingIsAllocated) {
  const Data sane = Cursor({});
  ASSERT_EQ(ReadXcursorFile(Bytes(sane.data(), sane.size())).size(), 1u);
  const Data loop = CursorWith([](RawCursor& c) { c.ntoc = c.entries = 65536; });
  const Case cases[] = {
      {"header cut", Data(sane.begin(), sane.begin() + 10), K::Truncated,
       "the file of 10 bytes ends inside its 16-byte header"},
      {"no magic", Data{'X', 'C', 'U', 'R', 16, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, K::Invalid,
       "it does not open with \"Xcur\""},
      {"header under 16", CursorWith([](RawCursor& c) { c.header = 8; }), K::Invalid,
       "its header gives its own size as 8, under 16 bytes"},
      {"ntoc in the millions", CursorWith([](RawCursor& c) { c.ntoc = 3000000; }), K::Unsupported,
       "ntoc 3000000 is more than the 65536 entries libXcursor reads"},
      {"a table the file cannot hold", CursorWith([](RawCursor& c) { c.ntoc = 60000; }),
       K::Truncated, "its table of 60000 entries runs past the end of the file"},
      {"a header past the end", CursorWith([](RawCursor& c) { c.header = 0xFFFFFFF0; }),
       K::Truncated, "its table of 1 entries runs past the end of the file"},
      {"an entry past the end", CursorWith([](RawCursor& c) { c.position = 4096; }), K::Truncated,
       "entry 0 points at 4096, past the end of the file"},
      {"an entry at the last bytes", CursorWith([](RawCursor& c) { c.position = 60; }),
       K::Truncated, "image 0 at 60 ends inside its 36-byte header"},
      {"a chunk of another type", CursorWith([](RawCursor& c) { c.chunkType = 1; }), K::Invalid,
       "image 0 at 28 has another type or nominal size than its entry gives"},
      {"a chunk of another size", CursorWith([](RawCursor& c) { c.chunkSubtype = 48; }), K::Invalid,
       "image 0 at 28 has another type or nominal size than its entry gives"},
      {"a longer image header", CursorWith([](RawCursor& c) { c.chunkHeader = 40; }),
       K::Unsupported, "image 0 at 28 has a header of 40 bytes, not 36"},
      {"another image version", CursorWith([](RawCursor& c) { c.version = 2; }), K::Unsupported,
       "image 0 at 28 is of version 2, not 1"},
      {"no width", CursorWith([](RawCursor& c) { c.width = 0; }), K::Invalid,
       "image 0 at 28 is 0 x 2, where each side must be 1 to 32767"},
      {"over the limit", CursorWith([](RawCursor& c) { c.height = 0x8000; }), K::Invalid,
       "image 0 at 28 is 2 x 32768, where each side must be 1 to 32767"},
      {"hotspot outside", CursorWith([](RawCursor& c) { c.xhot = 2; }), K::Invalid,
       "image 0 at 28 has its hotspot at 2,0, outside its 2 x 2 pixels"},
      {"hotspot far outside", CursorWith([](RawCursor& c) { c.yhot = 0xFFFFFFFF; }), K::Invalid,
       "image 0 at 28 has its hotspot at 0,4294967295, outside its 2 x 2 pixels"},
      {"the largest image, with no pixels", CursorWith([](RawCursor& c) {
         c.width = c.height = 0x7FFF;
         c.pixels = 0;
       }),
       K::Truncated, "image 0 at 28's 32767 x 32767 pixels run past the end of the file"},
      // Within what libXcursor reads, but taller than a picture: refused from the header,
      // before the picture is made.
      {"taller than a picture holds", CursorWith([](RawCursor& c) {
         c.width = 1;
         c.height = c.pixels = 4097;
       }),
       K::Unsupported,
       "image 0 at 28 is 1 x 4097, more than the 4096 pixels a side this program holds"},
      {"pixels cut short", CursorWith([](RawCursor& c) { c.pixels = 3; }), K::Truncated,
       "image 0 at 28's 2 x 2 pixels run past the end of the file"},
      // The table's every entry at one image: a record an entry, never the image's pixels
      // taken again for each.
      {"every entry at one image", loop, K::Invalid,
       "entries 0 and 1 point at images that share bytes", 2 * loop.size()},
      {"an image inside another's pixels",
       [] {
         // A 4 x 4 image at 40, and a 1 x 1 one planted in its pixels at 80.
         Data two = CursorWith([](RawCursor& c) {
           c.ntoc = c.entries = 2;
           c.width = c.height = 4;
           c.pixels = 16;
         });
         PutU32(&two[16 + 12 + 8], 80);
         const Data header(two.begin() + 40, two.begin() + 76);
         std::copy(header.begin(), header.end(), two.begin() + 80);
         PutU32(&two[80 + xcur::kWidth], 1);
         PutU32(&two[80 + xcur::kHeight], 1);
         return two;
       }(),
       K::Invalid, "entries 0 and 1 point at images that share bytes", 2 * 1024},
  };
  for (const Case& c : cases)
    ExpectRefused(c, Measure([&] { ReadXcursorFile(Bytes(c.file.data(), c.file.size())); }));
}

}  // namespace
}  // namespace gw
