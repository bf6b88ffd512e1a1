// Apple icon families: elements framed and read back, the legacy run-length colour with its
// mask, the checks, and icnsutils and Pillow reading what is written.

#include "format/icns_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/icon_file.h"
#include "support/bmp_builder.h"
#include "support/png_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace gw {
namespace {

using Data = std::vector<std::uint8_t>;

// An 8-bit RGBA PNG of the pixels, deflated by zlib as an encoder would.
Data PngOf(const Picture& image) {
  // Depth and colour type stay at PngSpec's defaults. The sampler is asked for one channel at a
  // time, c from 0 to 3, and shifts that byte out of the ARGB word. The lambda borrows image by
  // reference, which holds because BuildPng runs before PngOf returns.
  test::PngSpec spec;
  spec.width = image.Width();
  spec.height = image.Height();
  spec.sample = [&image](int x, int y, int c) {
    const std::uint32_t v = image.ArgbRow(y)[x];
    constexpr int kShift[4] = {16, 8, 0, 24};  // red, green, blue, alpha
    return static_cast<std::uint16_t>(v >> kShift[c] & 0xFF);
  };
  return test::BuildPng(spec);
}

// Pixels that give the run-length coder both kinds of run: a flat band across the top, a
// ramp, and noise below, with alpha 0, 255 and between. salt tells images apart.
Picture Pattern(int side, unsigned salt) {
  // The pixels depend on side and salt alone, so a test can call Pattern again with the same two
  // numbers to get the expected image instead of keeping the first one.
  Picture p = Picture::AlphaBitmap(side, side);
  // Adding 1 keeps the seed from being zero at salt 0.
  std::uint32_t noise = 0x9E3779B9u * (salt + 1);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // Stepped for every pixel, also in the rows that do not use it. Unsigned arithmetic wraps,
      // so the sequence is the same on every machine.
      noise = noise * 1664525u + 1013904223u;
      std::uint32_t v;
      // For side 16, rows 0 to 3 are the flat band, 4 to 7 the ramp and 8 to 15 noise. The ramp's
      // alpha climbs from 0 at x = 0 to 15 * 255 / 16 = 239 at the right edge.
      if (y < side / 4)
        v = 0xFF000000u | (salt * 0x102030u & 0xFFFFFFu);
      else if (y < side / 2)
        v = (static_cast<std::uint32_t>(x * 255 / side) << 24) |
            static_cast<std::uint32_t>(x * 7 + salt) << 16 | static_cast<std::uint32_t>(y) << 8 |
            salt;
      else
        v = noise;
      // Only alpha is cleared. The pixel keeps its colour bits, so a coder or reader that drops
      // the colour under a clear pixel fails the comparison.
      if (x == 0 && y == side - 1) v &= 0x00FFFFFFu;  // one clear pixel at least
      p.ArgbRow(y)[x] = v;
    }
  return p;
}

Bytes View(const Data& d) {
  return Bytes(d.data(), d.size());
}

// An element together with the bytes it holds itself. The list of these must outlive whatever is
// done with the pointers View takes from it.
struct Owned {
  IcnsType type;
  Data data;
};

// The elements are written in the order given. The caller's list stays alive through the call, so
// the pointers in elements hold while the file is made.
Data Family(const std::vector<Owned>& owned) {
  std::vector<IcnsElement> elements;
  for (const Owned& o : owned) elements.push_back({o.type, View(o.data)});
  return WriteIcnsFile(elements);
}

// Appends the colour element, then its mask. The result goes through out because ASSERT_TRUE needs
// a function returning void. On failure it leaves this function only: nothing is added and the
// caller carries on.
void AddLegacy(std::vector<Owned>& out, int side, unsigned salt) {
  IcnsType rgb = 0, mask = 0;
  ASSERT_TRUE(IcnsLegacyTypesFor(side, &rgb, &mask));
  const Picture p = Pattern(side, salt);
  out.push_back({rgb, EncodeIcnsRgb(p)});
  out.push_back({mask, EncodeIcnsMask(p)});
}

// Every PNG kind, each of its own pattern, then the legacy pairs of 16 and 32.
std::vector<Owned> FullFamily() {
  // Each PNG kind takes the next salt, from 1, in the order of IcnsKinds(). The reader tests below
  // depend on that numbering, so reordering the table changes which pattern an element holds. The
  // legacy pairs use 100 and 101, well clear of the PNG salts.
  std::vector<Owned> out;
  unsigned salt = 1;
  for (const IcnsKind& k : IcnsKinds())
    if (k.encoding == IcnsEncoding::Png) out.push_back({k.type, PngOf(Pattern(k.pixels, salt++))});
  AddLegacy(out, 16, 100);
  AddLegacy(out, 32, 101);
  return out;
}

// The array bound of 5 is four characters and the closing zero, so a name of any other length does
// not compile. That is why the name in T("TOC ") keeps its trailing space.
constexpr IcnsType T(const char (&name)[5]) {
  return MakeIcnsType(name);
}

TEST(IcnsKinds, EachSizeMacOsReadsHasItsPngTypesAndTheOldSizesTheirPairs) {
  // Sizes are in pixels, not points: ic11 stands under 32 although it is the double-scale image of
  // 16 points. 48 has a legacy pair and no PNG type, 128 has both, and 24 has neither, so both
  // lookups must also come back empty-handed.
  const struct {
    int pixels;
    std::vector<IcnsType> png;
    bool legacy;
  } cases[] = {{16, {T("icp4")}, true},
               {32, {T("icp5"), T("ic11")}, true},
               {48, {}, true},
               {64, {T("icp6"), T("ic12")}, false},
               {128, {T("ic07")}, true},
               {256, {T("ic08"), T("ic13")}, false},
               {512, {T("ic09"), T("ic14")}, false},
               {1024, {T("ic10")}, false},
               {24, {}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixels);
    EXPECT_EQ(IcnsPngTypesFor(c.pixels), c.png);
    IcnsType rgb = 0, mask = 0;
    EXPECT_EQ(IcnsLegacyTypesFor(c.pixels, &rgb, &mask), c.legacy);
    // The lookup the other way round must agree: each type listed for a size has to report that
    // same size.
    for (IcnsType t : c.png) EXPECT_EQ(FindIcnsKind(t)->pixels, c.pixels);
  }
  IcnsType rgb = 0, mask = 0;
  ASSERT_TRUE(IcnsLegacyTypesFor(16, &rgb, &mask));
  EXPECT_EQ(IcnsTypeName(rgb) + IcnsTypeName(mask), "is32s8mk");
  ASSERT_TRUE(IcnsLegacyTypesFor(32, &rgb, &mask));
  EXPECT_EQ(IcnsTypeName(rgb) + IcnsTypeName(mask), "il32l8mk");
  EXPECT_EQ(FindIcnsKind(T("ic13"))->scale, 2);
  EXPECT_EQ(FindIcnsKind(T("ic09"))->scale, 1);
  EXPECT_EQ(FindIcnsKind(T("ICN#")), nullptr);
  // The bytes 0x69 and 0x63 are 'i' and 'c'. 0x0A and 0x00 cannot be printed and each become '?',
  // so a damaged type cannot put control characters into a message.
  EXPECT_EQ(IcnsTypeName(0x69630A00u), "ic??");
}

TEST(IcnsRunLength, EveryLegacySizeDecodesToThePixelsItWasCodedFrom) {
  for (int side : {16, 32, 48, 128})
    for (unsigned salt : {0u, 7u}) {
      SCOPED_TRACE(std::to_string(side) + " salt " + std::to_string(salt));
      IcnsType rgb = 0, mask = 0;
      ASSERT_TRUE(IcnsLegacyTypesFor(side, &rgb, &mask));
      const Picture p = Pattern(side, salt);
      const Data coded = EncodeIcnsRgb(p), alpha = EncodeIcnsMask(p);
      // The mask is not run-length coded: one alpha byte a pixel, 256 for side 16.
      EXPECT_EQ(alpha.size(), static_cast<std::size_t>(side * side));
      EXPECT_LT(coded.size(), static_cast<std::size_t>(side * side * 3));  // the band and ramp pay
      EXPECT_EQ(DecodeIcnsRgb(rgb, View(coded), View(alpha)), p);
      // With no mask every pixel is opaque.
      Picture opaque = p;
      // Builds the expected picture by setting alpha to 255 and leaving the colours alone,
      // including those of the half-clear and clear pixels.
      for (std::uint32_t& v : opaque.ArgbWords()) v |= 0xFF000000u;
      EXPECT_EQ(DecodeIcnsRgb(rgb, View(coded), {}), opaque);
    }
}

TEST(IcnsRunLength, ColourThatWouldCodeToThreeBytesAPixelIsCodedLongerSoNoReaderTakesItUncoded) {
  // Each channel: a run of four, then 252 bytes with no three alike, which codes to
  // 2 + 1 + 128 + 1 + 124 = 256 bytes: 768 in all, the uncoded length of 16 x 16.
  Picture p = Picture::AlphaBitmap(16, 16);
  // The first four values are 200 and the other 252 alternate 0 and 1. All three channels get the
  // same value, so each codes to the same length and the sum lands exactly on the size to avoid.
  for (std::size_t i = 0; i < p.ArgbWords().size(); ++i) {
    const std::uint32_t c = i < 4 ? 200 : static_cast<std::uint32_t>(i % 2);
    p.ArgbWords()[i] = 0xFF000000u | c << 16 | c << 8 | c;
  }
  const Data coded = EncodeIcnsRgb(p);
  // Only the one ambiguous length is ruled out, not how the coder gets away from it. The next
  // check makes sure that whatever was done still decodes to the same pixels.
  EXPECT_NE(coded.size(), 768u);
  EXPECT_EQ(DecodeIcnsRgb(T("is32"), View(coded), {}), p);
}

TEST(IcnsRunLength, OnlyASquareAlphaBitmapIsCoded) {
  // The first is an alpha bitmap but not square. The next two are square but no alpha bitmaps: the
  // 32-bit one shows that depth alone is not enough. The last is a picture with nothing set.
  const Picture pictures[] = {Picture::AlphaBitmap(16, 32), Picture::Bitmap(16, 16, 8),
                              Picture::Bitmap(16, 16, 32), Picture{}};
  for (const Picture& p : pictures) {
    SCOPED_TRACE(std::to_string(p.Width()) + " x " + std::to_string(p.Height()) + " of " +
                 std::to_string(p.BitDepth()));
    // Both encoders must refuse with the very same rule. They can share one braced list because
    // their signatures are the same.
    for (const auto& encode : {EncodeIcnsRgb, EncodeIcnsMask}) {
      try {
        encode(p);
        // Reached only when the encoder returned without throwing. An exception of another type is
        // not caught here and fails the test by itself.
        ADD_FAILURE() << "coded";
      } catch (const IconFileError& e) {
        EXPECT_EQ(e.Rule(), "a legacy element's image must be a square alpha bitmap");
      }
    }
  }
}

TEST(IcnsRunLength, DamagedColourOrMaskIsRefusedWithItsRule) {
  const Picture p = Pattern(16, 3);
  const Data good = EncodeIcnsRgb(p), mask = EncodeIcnsMask(p);
  Data crossing;  // 255 literal bytes a channel, then a run of 3 that crosses into the next
  for (int c = 0; c < 3; ++c) {
    // A control byte n below 0x80 is followed by n + 1 literal bytes: 127 brings 128 and 126
    // brings 127, which leaves one byte free in a channel of 256.
    crossing.push_back(127);
    crossing.insert(crossing.end(), 128, 1);
    crossing.push_back(126);
    crossing.insert(crossing.end(), 127, 2);
    // From 0x80 up, a control byte repeats the next byte n - 125 times, so 0x80 means three nines.
    // One fits and two would fall into the following channel.
    crossing.insert(crossing.end(), {0x80, 9});
  }
  const Data it32 = EncodeIcnsRgb(Pattern(128, 1));
  // Only the four-byte prefix is taken off. The coded runs behind it stay whole, so the missing
  // prefix is the one thing wrong.
  Data it32NoPrefix(it32.begin() + 4, it32.end());
  const struct {
    const char* name;
    IcnsType type;
    Data rgb, mask;
    IconFileError::Kind kind;
    std::string rule;
  } cases[] = {
      {"cut short", T("is32"), Data(good.begin(), good.end() - 1), mask,
       IconFileError::Kind::Truncated, "element is32's run-length data ends inside"},
      {"no data",
       T("is32"),
       {},
       mask,
       IconFileError::Kind::Truncated,
       "element is32's run-length data ends inside its red channel"},
      {"run across channels", T("is32"), crossing, mask, IconFileError::Kind::Invalid,
       "a run of element is32 runs past the end of its red channel"},
      {"short mask", T("is32"), good, Data(255, 0), IconFileError::Kind::Invalid,
       "element s8mk holds 255 bytes, where a 16 x 16 mask has 256"},
      {"it32 without its zeros",
       T("it32"),
       it32NoPrefix,
       {},
       IconFileError::Kind::Invalid,
       "element it32 does not open with its four zero bytes"},
      {"not a colour type",
       T("ic08"),
       good,
       {},
       IconFileError::Kind::Unsupported,
       "element ic08 is no legacy colour element"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DecodeIcnsRgb(c.type, View(c.rgb), View(c.mask));
      ADD_FAILURE() << "decoded";
    } catch (const IconFileError& e) {
      EXPECT_EQ(e.GetKind(), c.kind);
      // what() is the same general sentence for every case; the detail is in Rule().
      EXPECT_STREQ(e.what(), "Apple icon file is not valid");
      // A case's rule is compared as a prefix, so "cut short" need not say where in the data the
      // end fell. substr stops at the end of a shorter text, which then simply compares unequal.
      EXPECT_EQ(e.Rule().substr(0, c.rule.size()), c.rule);
    }
  }
}

TEST(IcnsFile, AWrittenFamilyReadsBackElementForElementAndRewritesByteForByte) {
  const std::vector<Owned> owned = FullFamily();
  const Data file = Family(owned);
  ASSERT_TRUE(IsIcnsFile(View(file)));
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "icns");
  // 8 bytes of file header, then 8 bytes of type and length before each element's data, with no
  // padding between elements.
  std::size_t total = 8;
  for (const Owned& o : owned) total += 8 + o.data.size();
  EXPECT_EQ(file.size(), total);
  // Big-endian, whatever the machine.
  EXPECT_EQ(file[4] << 24 | file[5] << 16 | file[6] << 8 | file[7], static_cast<int>(total));
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "icp4");

  const std::vector<IcnsElement> read = ReadIcnsFile(View(file));
  ASSERT_EQ(read.size(), owned.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(IcnsTypeName(owned[i].type));
    EXPECT_EQ(read[i].type, owned[i].type);
    // Copied into a vector so that the contents are compared, not the views.
    EXPECT_EQ(Data(read[i].data.begin(), read[i].data.end()), owned[i].data);
  }
  // Holds only if reading loses nothing, neither the order of the elements nor a byte of their
  // data.
  EXPECT_EQ(WriteIcnsFile(read), file);
  // An empty family is a header alone.
  EXPECT_EQ(WriteIcnsFile({}), (Data{'i', 'c', 'n', 's', 0, 0, 0, 8}));
  // The temporary file bytes live until the end of the full expression, so the view of them is
  // still good when empty() is asked.
  EXPECT_TRUE(ReadIcnsFile(View(WriteIcnsFile({}))).empty());
}

TEST(IcnsCheck, AWrittenFamilyHasNoFaultAndEachElementItsSize) {
  const Data file = Family(FullFamily());
  const IcnsReport report = CheckIcnsFile(View(file));
  EXPECT_TRUE(report.faults.empty());
  ASSERT_EQ(report.elements.size(), FullFamily().size());
  for (const IcnsElementReport& e : report.elements) {
    SCOPED_TRACE(DescribeIcnsElement(e));
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(e.faults.empty()) << e.faults.front().rule;
    ASSERT_NE(e.kind, nullptr);
    EXPECT_EQ(e.width, e.kind->pixels);
    EXPECT_EQ(e.height, e.kind->pixels);
  }
  EXPECT_EQ(DescribeIcnsElement(report.elements[0]),
            "icp4, 16x16 PNG, " + std::to_string(report.elements[0].length) + " bytes");
  // 22 characters take the text up to and including the comma after "(@2x)", leaving out the byte
  // count, which depends on how well the pattern deflates.
  EXPECT_EQ(DescribeIcnsElement(report.elements[2]).substr(0, 22), "ic11, 32x32 PNG (@2x),");
}

TEST(IcnsCheck, EachBrokenRuleIsFoundOnItsElementWithItsWeight) {
  const Picture p16 = Pattern(16, 1);
  Data badCrc = PngOf(Pattern(256, 2));
  // Past the signature come 4 bytes of chunk length, 4 of type and 13 of IHDR data; the next byte
  // is the first of the CRC. Flipping one bit there leaves the image's own fields as they were.
  badCrc[png::kSignatureSize + 8 + 13] ^= 1;  // IHDR's CRC
  Data cut = EncodeIcnsRgb(p16);
  cut.pop_back();
  const Data rgb16 = EncodeIcnsRgb(p16);
  Data loose = rgb16;
  loose.insert(loose.end(), {1, 2});
  // Each case is a small family, the index of the element that should carry the fault, and its
  // weight. In these cases damaged data, or having no image at all, is an Error, while a missing
  // partner, a duplicate, an unknown type or surplus bytes is a Note.
  const struct {
    const char* name;
    std::vector<Owned> elements;
    int element;  // -1: the family's own
    Severity severity;
    std::string rule;
  } cases[] = {
      {"PNG of another size",
       {{T("ic08"), PngOf(Pattern(128, 1))}},
       0,
       Severity::Error,
       "element ic08 holds a 128 x 128 PNG, where its type is 256 x 256"},
      {"damaged PNG",
       {{T("ic08"), badCrc}},
       0,
       Severity::Error,
       "the CRC of chunk IHDR does not match its bytes"},
      {"no PNG",
       {{T("ic07"), rgb16}},
       0,
       Severity::Error,
       "element ic07 does not hold a PNG image"},
      {"colour cut short",
       {{T("is32"), cut}, {T("s8mk"), EncodeIcnsMask(p16)}},
       0,
       Severity::Error,
       "element is32's run-length data ends inside a run"},
      {"mask too long",
       {{T("is32"), rgb16}, {T("s8mk"), Data(257, 9)}},
       1,
       Severity::Error,
       "element s8mk holds 257 bytes, where a 16 x 16 mask has 256"},
      {"colour without its mask",
       {{T("is32"), rgb16}},
       0,
       Severity::Note,
       "element is32 has no s8mk mask beside it: readers show it opaque"},
      {"mask without its colour",
       {{T("icp4"), PngOf(p16)}, {T("l8mk"), Data(1024, 255)}},
       1,
       Severity::Note,
       "element l8mk is a mask with no il32 colour element for it"},
      {"bytes after the channels",
       {{T("is32"), loose}, {T("s8mk"), EncodeIcnsMask(p16)}},
       0,
       Severity::Note,
       "2 bytes follow element is32's three channels"},
      {"unknown type",
       {{T("icp4"), PngOf(p16)}, {T("ic04"), Data(4, 0)}},
       1,
       Severity::Note,
       "element ic04 is of a type this program does not read"},
      {"two of a type",
       {{T("icp4"), PngOf(p16)}, {T("icp4"), PngOf(p16)}},
       1,
       Severity::Note,
       "it is a second element icp4: readers show one of the two"},
      {"no image", {{T("TOC "), {}}}, -1, Severity::Error, "it holds no image element"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Data file = Family(c.elements);
    const IcnsReport r = CheckIcnsFile(View(file));
    // Both arms are const lists inside r, so this binds to the report's own list without copying
    // it. at() throws if the report has fewer elements than the case expects.
    const std::vector<ImageFault>& faults =
        c.element < 0 ? r.faults : r.elements.at(static_cast<std::size_t>(c.element)).faults;
    bool found = false;
    // An element may carry several faults, so the expected one may stand anywhere in the list, but
    // its rule and severity must match together.
    for (const ImageFault& f : faults) found |= f.rule == c.rule && f.severity == c.severity;
    EXPECT_TRUE(found) << (faults.empty() ? "no fault" : faults.front().rule);
  }
  // A 1024-pixel PNG is within bounds here, where an icon's images stop at 256.
  const Data big = Family({{T("ic10"), PngOf(Pattern(1024, 4))}});
  EXPECT_TRUE(CheckIcnsFile(View(big)).elements[0].faults.empty());
}

#ifndef _WIN32
constexpr char kPython[] = "/usr/bin/python3";  // Debian's Pillow lives with the system Python

// Where the shell finds program, or empty.
std::string Installed(const std::string& program) {
  // "command" is built into the shell, hence the call through sh. Only the first line of its
  // output is kept, without the line break; a non-zero status means the program was not found.
  const test::ProcessResult r = test::RunProcess("/bin/sh", {"-c", "command -v " + program});
  return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : std::string();
}

// Raw RGBA bytes, rows top first, as Pillow's tobytes() gives them.
Data Rgba(const Picture& p) {
  // 0x80102030 comes out as 10 20 30 80. Shifting, rather than copying the words' memory, gives
  // this order on any machine.
  Data out;
  for (std::uint32_t v : p.ArgbWords())
    out.insert(out.end(), {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                           static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 24)});
  return out;
}

class IcnsReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tested in this order because each step needs the one before: the interpreter exists, then it
    // can import Pillow, then icns2png is looked up. Skipping in SetUp also keeps the test body
    // from running, so a body can rely on icns2png being set.
    if (access(kPython, X_OK) != 0 || test::RunProcess(kPython, {"-c", "import PIL"}).status != 0 ||
        (icns2png = Installed("icns2png")).empty())
      GTEST_SKIP() << "Pillow and icnsutils are the independent readers here";
  }
  // Each test gets a fresh fixture and so its own directory. The programs are given bare file
  // names, so they have to run with this directory as their working directory.
  test::TempDir dir;
  std::string icns2png;
};

// Lists the elements, then extracts what icnsutils knows (the legacy pairs and ic08 to
// ic10: version 0.8.1 predates the other PNG types, which it lists but skips), and every
// extracted image must be the pixels written.
TEST_F(IcnsReaders, IcnsutilsListsEveryElementAndExtractsTheImagesItKnowsWithTheirPixels) {
  const std::vector<Owned> owned = FullFamily();
  test::WriteFileBytes(dir.File("family.icns"), Family(owned));
  const test::ProcessResult list = test::RunProcess(icns2png, {"-l", "family.icns"});
  ASSERT_EQ(list.status, 0) << list.err;
  for (const Owned& o : owned) {
    SCOPED_TRACE(IcnsTypeName(o.type));
    // The quotes are part of the search, so a type is not found by chance inside other text.
    EXPECT_NE(list.out.find("'" + IcnsTypeName(o.type) + "'"), std::string::npos) << list.out;
  }
  EXPECT_NE(list.out.find(std::to_string(owned.size()) + " elements total"), std::string::npos)
      << list.out;

  ASSERT_EQ(test::RunProcess(icns2png, {"-x", "family.icns"}).status, 0);
  // 7, 9 and 11 are the places of ic08, ic09 and ic10 among the PNG kinds, as FullFamily numbers
  // them. The 16 and 32 pixel files come from the legacy pairs, hence 100 and 101.
  const struct {
    const char* file;
    Picture expected;
  } extracted[] = {
      {"family_16x16x32.png", Pattern(16, 100)},      {"family_32x32x32.png", Pattern(32, 101)},
      {"family_256x256x32.png", Pattern(256, 7)},     {"family_512x512x32.png", Pattern(512, 9)},
      {"family_1024x1024x32.png", Pattern(1024, 11)},
  };
  for (const auto& e : extracted) {
    SCOPED_TRACE(e.file);
    // Rewritten for each image, and the script reads it under this fixed name.
    test::WriteFileBytes(dir.File("expected.rgba"), Rgba(e.expected));
    // The script prints width, height and the number of differing bytes. zip stops at the shorter
    // input, so the difference in length is added; without it, a truncated image could still count
    // as 0.
    const test::ProcessResult py = test::RunProcess(
        kPython, {"-c",
                  "import sys\nfrom PIL import Image\n"
                  "im = Image.open(sys.argv[1]).convert('RGBA')\n"
                  "want = open('expected.rgba', 'rb').read()\n"
                  "got = im.tobytes()\n"
                  "print(im.size[0], im.size[1], sum(a != b for a, b in zip(got, want)) + "
                  "abs(len(got) - len(want)))",
                  e.file});
    ASSERT_EQ(py.status, 0) << py.err;
    EXPECT_EQ(py.out, std::to_string(e.expected.Width()) + " " +
                          std::to_string(e.expected.Width()) + " 0\n");
  }
}

// Pillow takes each size's PNG before its legacy pair: the pairs are read from a family of
// their own.
TEST_F(IcnsReaders, PillowReadsEverySizeWithThePixelsWritten) {
  const std::vector<Owned> owned = FullFamily();
  std::vector<Owned> legacy;
  // 48 is included here although FullFamily leaves it out: it has no PNG type, so its legacy pair
  // is the only way to store it.
  AddLegacy(legacy, 16, 100);
  AddLegacy(legacy, 32, 101);
  AddLegacy(legacy, 48, 102);
  test::WriteFileBytes(dir.File("family.icns"), Family(owned));
  test::WriteFileBytes(dir.File("legacy.icns"), Family(legacy));
  struct Want {
    const char* file;
    int pixels, scale;
    Picture expected;
  };
  std::vector<Want> wants;
  // Must walk the kinds just as FullFamily does, from 1 and one step for each PNG kind, or the
  // expected patterns no longer belong to the elements.
  unsigned salt = 1;
  for (const IcnsKind& k : IcnsKinds())
    if (k.encoding == IcnsEncoding::Png)
      wants.push_back({"family.icns", k.pixels, k.scale, Pattern(k.pixels, salt++)});
  wants.push_back({"legacy.icns", 16, 1, Pattern(16, 100)});
  wants.push_back({"legacy.icns", 32, 1, Pattern(32, 101)});
  wants.push_back({"legacy.icns", 48, 1, Pattern(48, 102)});
  for (const Want& w : wants) {
    SCOPED_TRACE(std::string(w.file) + " " + std::to_string(w.pixels) + "@" +
                 std::to_string(w.scale));
    test::WriteFileBytes(dir.File("expected.rgba"), Rgba(w.expected));
    // Pillow lists sizes in points with a scale. ic13 has 256 pixels at scale 2, so it is asked
    // for as 128, 128, 2, while ic08 with the same pixels is 256, 256, 1.
    const int point = w.pixels / w.scale;
    // Assigning im.size picks the element and load() decodes it. If the size is not offered, the
    // script's assert ends it with a non-zero status, and the sizes it did find appear in the
    // failure message.
    const test::ProcessResult py = test::RunProcess(
        kPython, {"-c",
                  "import sys, warnings\nfrom PIL import Image\n"
                  "warnings.simplefilter('ignore')\n"
                  "im = Image.open(sys.argv[1])\n"
                  "size = (int(sys.argv[2]), int(sys.argv[2]), int(sys.argv[3]))\n"
                  "assert size in im.info['sizes'], im.info['sizes']\n"
                  "im.size = size\n"
                  "im.load()\n"
                  "got = im.convert('RGBA').tobytes()\n"
                  "want = open('expected.rgba', 'rb').read()\n"
                  "print(im.size[0], im.size[1], sum(a != b for a, b in zip(got, want)) + "
                  "abs(len(got) - len(want)))",
                  w.file, std::to_string(point), std::to_string(w.scale)});
    ASSERT_EQ(py.status, 0) << py.err;
    // After loading, the size is in pixels again: ic11, asked for as 16 at scale 2, must print "32
    // 32 0".
    EXPECT_EQ(py.out, std::to_string(w.pixels) + " " + std::to_string(w.pixels) + " 0\n");
  }
}
#else
TEST(IcnsReaders, IcnsutilsAndPillowReadEveryFamilyWritten) {
  // Keeps the suite's name in the results on Windows as a skipped test, instead of letting it
  // vanish from the list.
  GTEST_SKIP() << "icnsutils and Debian's Pillow, the independent readers, are Linux programs";
}
#endif

}  // namespace
}  // namespace gw
