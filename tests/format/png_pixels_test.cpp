// PNG pixels through libspng: every colour type and depth to 8-bit RGBA, the refusals
// with the reader's messages, and the encoder of icon images against Pillow's.

#include "format/png_pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/messages.h"
#include "support/bmp_builder.h"
#include "support/png_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <zlib.h>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace gw {
namespace {

using test::PngSpec;
using Data = std::vector<std::uint8_t>;

Bytes Span(const Data& v) {
  return Bytes(v.data(), v.size());
}

// Samples that differ from pixel to pixel and channel to channel, within the bit depth,
// and reach both its ends.
std::uint16_t Sample(int x, int y, int c, int bitDepth) {
  // Sums stay far below what int holds: at most 10 * 7919 + 8 * 104729 + 3 * 1299709, about 4.8
  // million. The full-scale test comes first, so pixel (0, 0) channel 0, which satisfies both
  // rules, gives top; pixel (7, 0) channel 0 fails the first and gives 0. The rest are cut to the
  // depth by the modulo: at 2 bits top is 3 and values run from 0 to 3.
  const std::uint32_t top = (1u << bitDepth) - 1;
  const std::uint32_t v = static_cast<std::uint32_t>(x * 7919 + y * 104729 + c * 1299709);
  if ((x + y + c) % 5 == 0) return static_cast<std::uint16_t>(top);
  if ((x + 2 * y + c) % 7 == 0) return 0;
  return static_cast<std::uint16_t>(v % (top + 1));
}

// The odd width also leaves sub-byte rows unfinished: at 1 bit, 11 pixels take two bytes, the
// second with 5 bits of padding.
PngSpec Spec(int colorType, int bitDepth, bool interlaced = false) {
  PngSpec s;
  s.width = 11;  // Adam7's passes come out uneven
  s.height = 9;
  s.colorType = colorType;
  s.bitDepth = bitDepth;
  s.interlaced = interlaced;
  // The palette has an entry for each value the depth can hold, so no index from Sample falls
  // outside it. The multiplied channels wrap at 256 and so still vary in large palettes: entry 7
  // is 24, 248, 49.
  if (colorType == 3) {
    for (int i = 0; i < (1 << bitDepth); ++i)
      s.palette.push_back({static_cast<std::uint8_t>(i * 40), static_cast<std::uint8_t>(255 - i),
                           static_cast<std::uint8_t>(i * 7)});
  }
  // bitDepth is captured by value because the function is called long after this one has returned.
  s.sample = [bitDepth](int x, int y, int c) { return Sample(x, y, c, bitDepth); };
  return s;
}
// The layout of trns depends on the colour type: for grey and RGB it is one key of two bytes per
// channel, even at 8 bits; for a palette it is one alpha byte per entry, from entry 0 on.
PngSpec WithTrns(PngSpec s, Data trns) {
  s.trns = std::move(trns);
  return s;
}

// What 8-bit RGBA a decoder owes for pixel (x, y): sub-byte grey scaled up to 255, 16 bits
// cut to their high byte, palette entries and tRNS applied.
std::uint32_t Expected(const PngSpec& s, int x, int y) {
  // Below 16 bits the division is exact, as 255 is a multiple of 1, 3, 15 and 255: a 2-bit 1
  // becomes 85 and a 4-bit 7 becomes 119. At 8 bits the value stays as it is.
  const auto to8 = [&](std::uint32_t v) -> std::uint32_t {
    if (s.bitDepth == 16) return v >> 8;
    return v * 255 / ((1u << s.bitDepth) - 1);
  };
  const auto argb = [](std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
  };
  const auto sample = [&](int c) { return std::uint32_t{s.sample(x, y, c)}; };
  const auto key = [&](int i) {  // a tRNS key sample, 16 bits big-endian
    return std::uint32_t{s.trns[2 * i]} << 8 | s.trns[2 * i + 1];
  };
  switch (s.colorType) {
    case 0: {
      const std::uint32_t g = to8(sample(0));
      // The key is compared with the sample at its full depth, before to8. With the key 0xFFFF, a
      // 16-bit sample of 0xFFFE stays opaque although both come out as 255.
      const bool clear = !s.trns.empty() && sample(0) == key(0);
      return argb(clear ? 0 : 255, g, g, g);
    }
    case 2: {
      // A single differing channel keeps the pixel opaque; alpha here is either 0 or 255, never
      // between.
      const bool clear =
          !s.trns.empty() && sample(0) == key(0) && sample(1) == key(1) && sample(2) == key(2);
      return argb(clear ? 0 : 255, to8(sample(0)), to8(sample(1)), to8(sample(2)));
    }
    case 3: {
      const std::uint32_t i = sample(0);
      const auto& e = s.palette[i];
      // tRNS may be shorter than the palette, and entries beyond it are opaque: with {0, 128, 7}
      // over 16 entries, entries 3 to 15 get 255. The size test also keeps the read inside trns
      // when it is empty.
      return argb(i < s.trns.size() ? s.trns[i] : 255, e[0], e[1], e[2]);
    }
    case 4: {
      const std::uint32_t g = to8(sample(0));
      // Channel 1 is the alpha and has the same depth as the grey, so it is scaled the same way.
      return argb(to8(sample(1)), g, g, g);
    }
    default:
      // Colour type 6 stores its samples as R, G, B, A, so alpha is read from channel 3 but goes
      // into the top byte.
      return argb(to8(sample(3)), to8(sample(0)), to8(sample(1)), to8(sample(2)));
  }
}

struct DecodeCase {
  const char* what;
  PngSpec spec;
};

std::vector<DecodeCase> EveryKind() {
  // Covers each pairing of colour type and bit depth that PNG permits. Both decoding tests walk
  // this list, so a kind added here is held to Expected and, unless it has 16 bits, to Pillow too.
  return {
      {"grey 1 bit", Spec(0, 1)},
      {"grey 2 bits", Spec(0, 2)},
      {"grey 4 bits", Spec(0, 4)},
      {"grey 8 bits", Spec(0, 8)},
      {"grey 16 bits", Spec(0, 16)},
      {"grey 8 bits, tRNS key", WithTrns(Spec(0, 8), {0, 255})},
      {"grey 16 bits, tRNS key", WithTrns(Spec(0, 16), {0xFF, 0xFF})},
      {"RGB 8 bits", Spec(2, 8)},
      {"RGB 16 bits", Spec(2, 16)},
      {"RGB 8 bits, tRNS key", WithTrns(Spec(2, 8), {0, 255, 0, 255, 0, 255})},
      {"palette 1 bit", Spec(3, 1)},
      {"palette 2 bits, tRNS of every entry", WithTrns(Spec(3, 2), {0, 85, 170, 255})},
      {"palette 4 bits, tRNS shorter than the palette", WithTrns(Spec(3, 4), {0, 128, 7})},
      {"palette 8 bits, tRNS", WithTrns(Spec(3, 8), Data(200, 99))},
      {"grey and alpha 8 bits", Spec(4, 8)},
      {"grey and alpha 16 bits", Spec(4, 16)},
      {"RGBA 8 bits", Spec(6, 8)},
      {"RGBA 16 bits", Spec(6, 16)},
      {"RGBA 8 bits, interlaced", Spec(6, 8, true)},
      {"RGBA 16 bits, interlaced", Spec(6, 16, true)},
      {"grey 2 bits, interlaced", Spec(0, 2, true)},
      {"palette 4 bits with tRNS, interlaced", WithTrns(Spec(3, 4, true), {0, 50, 100})},
  };
}

TEST(PngPixels, DecodesEveryColourTypeAndDepthToRgba) {
  for (const DecodeCase& c : EveryKind()) {
    SCOPED_TRACE(c.what);
    // The built PNG is a temporary that lives to the end of this statement, so the pointer in the
    // span stays valid while it is decoded.
    const Picture p = DecodePngPixels(Span(test::BuildPng(c.spec)));
    ASSERT_TRUE(p.HasAlpha());
    // The size is asserted before the loops because they run over the decoded picture's own width
    // and height: a picture that came out too small would otherwise pass with pixels left out.
    ASSERT_EQ(p.Width(), c.spec.width);
    ASSERT_EQ(p.Height(), c.spec.height);
    for (int y = 0; y < p.Height(); ++y)
      for (int x = 0; x < p.Width(); ++x)
        ASSERT_EQ(p.RawPixel(x, y), Expected(c.spec, x, y)) << "pixel " << x << "," << y;
  }
}

#ifndef _WIN32
constexpr char kPillow[] = "/usr/bin/python3";  // Debian's Pillow lives with the system Python

bool HavePillow() {
  // The access check comes first, so no process is started where the interpreter is absent.
  return access(kPillow, X_OK) == 0 && test::RunProcess(kPillow, {"-c", "import PIL"}).status == 0;
}

// Pillow's reading of the same file, as 0xAARRGGBB words; nothing when Pillow is missing.
std::vector<std::uint32_t> PillowRgba(const std::string& path) {
  // The path goes in as sys.argv[1], so it needs no quoting inside the script. Pixels come back as
  // hex text, 8 digits each, which carries zero bytes and line ends through the output unharmed.
  const test::ProcessResult r =
      test::RunProcess(kPillow, {"-c",
                                 "import sys; from PIL import Image\n"
                                 "im = Image.open(sys.argv[1]); im.load()\n"
                                 "sys.stdout.write(im.convert('RGBA').tobytes().hex())",
                                 path});
  std::vector<std::uint32_t> out;
  if (r.status != 0) return out;
  // A last group of fewer than 8 digits is dropped, which leaves the result short and fails the
  // caller's comparison.
  for (std::size_t i = 0; i + 8 <= r.out.size(); i += 8) {
    const auto byte = [&](std::size_t at) {
      return static_cast<std::uint32_t>(std::stoul(r.out.substr(i + at, 2), nullptr, 16));
    };
    // The digits are in R, G, B, A order and the word is not: "FF800040" becomes 0x40FF8000.
    out.push_back(byte(6) << 24 | byte(0) << 16 | byte(2) << 8 | byte(4));
  }
  return out;
}

TEST(PngPixels, ReadsEveryEightBitKindAsPillowDoes) {
  if (!HavePillow()) GTEST_SKIP() << "no Pillow to compare with (Debian python3-pil)";
  test::TempDir dir;
  int compared = 0;
  for (const DecodeCase& c : EveryKind()) {
    // Pillow keeps 16-bit grey as 32-bit integers and clips them on the way to RGBA,
    // where every other reader (and this one) takes the high byte: 16 bits are held to
    // the rule above instead.
    if (c.spec.bitDepth == 16) continue;
    SCOPED_TRACE(c.what);
    const Data png = test::BuildPng(c.spec);
    test::WriteFileBytes(dir.File("p.png"), png);
    const std::vector<std::uint32_t> pillow = PillowRgba(dir.File("p.png"));
    // PillowRgba gives an empty list when the script fails, so this tells a file Pillow refused
    // from one it reads differently.
    ASSERT_FALSE(pillow.empty()) << "Pillow could not read it";
    EXPECT_EQ(DecodePngPixels(Span(png)).RenderArgb(), pillow);
    ++compared;
  }
  // Guards against a loop that skips nearly everything and still passes. Of the 22 kinds 6 have 16
  // bits, so 16 are compared now.
  EXPECT_GT(compared, 10);
}
#endif

void ExpectRefused(const Data& png, const char* message) {
  // Only GlyphError counts as a refusal. Any other exception leaves this function and fails the
  // test through gtest.
  try {
    DecodePngPixels(Span(png));
    ADD_FAILURE() << "decoded";
  } catch (const GlyphError& e) {
    EXPECT_STREQ(e.what(), message);
  }
}

TEST(PngPixels, RefusesWithTheReadersMessage) {
  const Data sound = test::BuildPng(Spec(6, 8));
  // keep must not exceed the size of sound, as the end iterator is not checked.
  const auto cut = [&](std::size_t keep) { return Data(sound.begin(), sound.begin() + keep); };
  // Where the one IDAT's data starts: signature, IHDR (25 bytes), IDAT's length and type.
  const std::size_t idatData = 8 + 25 + 8;
  const auto changed = [&](std::size_t at, std::uint8_t xorWith) {
    Data d = sound;
    // A mask other than 0 is sure to change the byte; 0x20 on byte 1 turns the signature's P into
    // p.
    d[at] ^= xorWith;
    return d;
  };
  const auto claiming = [](std::uint32_t w, std::uint32_t h, int depth, Data idat) {
    return test::AssemblePng({{{'I', 'H', 'D', 'R'}, test::PngHeader(w, h, depth, 6, false)},
                              {{'I', 'D', 'A', 'T'}, std::move(idat)},
                              {{'I', 'E', 'N', 'D'}, {}}});
  };
  // A few bytes of deflate that inflate to many zeros: what a huge claim is built from.
  const Data zeros = [] {
    // compressBound gives room for the worst case; compress2 then writes the true length back into
    // size, and the buffer is cut to it.
    Data raw(64 * 1024, 0);
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Data z(size);
    compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    z.resize(size);
    return z;
  }();
  // The messages sort the refusals in three: wrong bytes are an invalid PNG, data that stops too
  // early is a read error, and a claimed size that is too much is a lack of resources. Offset 8 +
  // 8 + 13 is the first byte of IHDR's CRC, and a cut at idatData - 8 falls exactly between two
  // chunks. 65535 x 65535 pixels still fit in 32 bits, but their bytes do not; 4096 x 4096 at 16
  // bits would take 128 MiB of samples.
  const struct {
    const char* what;
    Data png;
    const char* message;
  } cases[] = {
      {"no PNG signature", changed(1, 0x20), msg::kPngInvalid},
      {"IHDR's CRC wrong", changed(8 + 8 + 13, 1), msg::kPngInvalid},
      {"IDAT's data damaged", changed(idatData + 4, 0x5A), msg::kPngInvalid},
      {"colour type 5",
       [&] {
         Data d = test::AssemblePng({{{'I', 'H', 'D', 'R'}, test::PngHeader(4, 4, 8, 5, false)},
                                     {{'I', 'E', 'N', 'D'}, {}}});
         return d;
       }(),
       msg::kPngInvalid},
      {"cut inside the signature", cut(5), msg::kStreamReadError},
      {"cut inside IHDR", cut(20), msg::kStreamReadError},
      {"cut inside IDAT", cut(idatData + 10), msg::kStreamReadError},
      {"cut before IDAT", cut(idatData - 8), msg::kStreamReadError},
      {"4097 wide", claiming(4097, 1, 8, zeros), msg::kOutOfResources},
      {"4097 high", claiming(1, 4097, 8, zeros), msg::kOutOfResources},
      {"65535 x 65535 over a small IDAT", claiming(65535, 65535, 8, zeros), msg::kOutOfResources},
      {"4096 x 4096 at 16 bits over 64 KiB of zeros", claiming(4096, 4096, 16, zeros),
       msg::kOutOfResources},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefused(c.png, c.message);
  }
}

// An alpha bitmap of the given size from a function of its pixels.
Picture Made(int w, int h, std::uint32_t (*pixel)(int x, int y, int w, int h)) {
  Picture p = Picture::AlphaBitmap(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.SetRawPixel(x, y, pixel(x, y, w, h));
  return p;
}

// A soft-edged disc of one colour on transparency, as logos are.
std::uint32_t Disc(int x, int y, int w, int h) {
  // Distances are taken from pixel centres, hence the 0.5. edge is how far the pixel lies inside a
  // radius of 0.4 * w, and alpha climbs over 3 pixels: 1.5 inside gives 128. Outside, alpha is 0
  // but the colour bits remain.
  const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
  const double edge = w * 0.4 - std::sqrt(dx * dx + dy * dy);
  const double a = std::fmin(1.0, std::fmax(0.0, edge / 3.0));
  return static_cast<std::uint32_t>(std::lround(a * 255)) << 24 | 0x2080E0u;
}
// Smooth shading in every channel.
std::uint32_t Gradient(int x, int y, int w, int h) {
  // Alpha grows down the rows, red along them and green along the diagonal, while blue stays 0x40.
  // Each quotient is below 255, as y < h and x < w, so none spills into the next byte.
  return static_cast<std::uint32_t>(255 * y / h) << 24 |
         static_cast<std::uint32_t>(255 * x / w) << 16 |
         static_cast<std::uint32_t>(255 * (x + y) / (w + h)) << 8 | 0x40u;
}
// Flat blocks of a few colours, as pixel art is.
std::uint32_t Blocks(int x, int y, int, int) {
  static const std::uint32_t colours[] = {0x00000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF102030u,
                                          0x80FFFFFFu};
  // Squares of 8 x 8 pixels; each row of squares starts three colours further on, so the square at
  // the left goes from colour 0 to colour 3 one row down.
  return colours[(x / 8 + 3 * (y / 8)) % 5];
}
// Noise: nothing for a filter to find.
std::uint32_t Noise(int x, int y, int, int) {
  // Unsigned arithmetic, so the overflow wraps as defined and each run gets the same pixels. Alpha
  // is noise as well.
  std::uint32_t v =
      static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  return v ^ (v >> 15);
}

struct EncodeCase {
  const char* what;
  Picture picture;
};
std::vector<EncodeCase> EncodeCases() {
  return {{"a soft disc of 256", Made(256, 256, Disc)},
          {"a gradient of 256", Made(256, 256, Gradient)},
          {"pixel art of 64", Made(64, 64, Blocks)},
          {"noise of 48", Made(48, 48, Noise)}};
}

// The chunk types of a PNG in order.
std::vector<std::string> ChunkTypes(const Data& png) {
  std::vector<std::string> types;
  // Starts behind the 8-byte signature and goes on while a length and a type still fit. CRCs are
  // not looked at.
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::uint32_t length = std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
                                 std::uint32_t{png[at + 2]} << 8 | png[at + 3];
    types.emplace_back(png.begin() + static_cast<long>(at + 4),
                       png.begin() + static_cast<long>(at + 8));
    // 12 is the length, type and CRC around the data: IHDR with its 13 bytes leads from 8 to 33.
    at += 12 + length;
  }
  return types;
}

TEST(PngEncoder, WritesEightBitRgbaThatReadsBackExactly) {
  for (const EncodeCase& c : EncodeCases()) {
    SCOPED_TRACE(c.what);
    const Data png = EncodePng(c.picture);
    // 33 bytes are the signature and the whole IHDR chunk, so the fixed offsets read below, up to
    // 28, are in range.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png[8 + 8 + 8], 8);   // bit depth
    EXPECT_EQ(png[8 + 8 + 9], 6);   // colour type: RGBA
    EXPECT_EQ(png[8 + 8 + 12], 0);  // not interlaced
    const std::vector<std::string> types = ChunkTypes(png);
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types.front(), "IHDR");
    EXPECT_EQ(types.back(), "IEND");
    // Anything but IDAT between the ends fails, so an encoder that starts to write gamma, text or
    // other extra chunks breaks this test.
    for (std::size_t i = 1; i + 1 < types.size(); ++i) EXPECT_EQ(types[i], "IDAT");
    EXPECT_EQ(DecodePngPixels(Span(png)).RenderArgb(), c.picture.RenderArgb());
  }
  // A bitmap without alpha is written opaque.
  Picture palette = Picture::Bitmap(3, 2, 4, {RGB(1, 2, 3), RGB(200, 100, 50)});
  palette.SetRawPixel(1, 1, 1);
  // The picture's own rendering is the reference: the file must give back colours, not raw palette
  // values.
  EXPECT_EQ(DecodePngPixels(Span(EncodePng(palette))).RenderArgb(), palette.RenderArgb());
}

#ifndef _WIN32
TEST(PngEncoder, IsNoLargerThanPillowForTheSamePixels) {
  if (!HavePillow()) GTEST_SKIP() << "no Pillow to compare with (Debian python3-pil)";
  test::TempDir dir;
  for (const EncodeCase& c : EncodeCases()) {
    SCOPED_TRACE(c.what);
    // The same pixels handed to Pillow as raw RGBA bytes.
    Data rgba;
    // Shifts take the bytes out in R, G, B, A order whatever the machine's byte order: 0x80FFFFFF
    // is written as FF FF FF 80.
    for (std::uint32_t v : c.picture.RenderArgb())
      rgba.insert(rgba.end(),
                  {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                   static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 24)});
    test::WriteFileBytes(dir.File("p.rgba"), rgba);
    const test::ProcessResult r = test::RunProcess(
        kPillow, {"-c",
                  "import os, sys; from PIL import Image\n"
                  "w, h = int(sys.argv[2]), int(sys.argv[3])\n"
                  "im = Image.frombytes('RGBA', (w, h), open(sys.argv[1], 'rb').read())\n"
                  "im.save('default.png', 'PNG')\n"
                  "im.save('optimized.png', 'PNG', optimize=True)\n"
                  "print(os.path.getsize('default.png'), os.path.getsize('optimized.png'))",
                  dir.File("p.rgba"), std::to_string(c.picture.Width()),
                  std::to_string(c.picture.Height())});
    // frombytes raises an error unless the file holds exactly width * height * 4 bytes, and that
    // ends up here as a failed status with Python's words.
    ASSERT_EQ(r.status, 0) << r.err;
    std::size_t pillowDefault = 0, pillowOptimized = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "%zu %zu", &pillowDefault, &pillowOptimized), 2);
    const std::size_t ours = EncodePng(c.picture).size();
    std::printf("%s: %zu bytes; Pillow %zu, with optimize %zu\n", c.what, ours, pillowDefault,
                pillowOptimized);
    // The bounds come from the Pillow installed on the machine, not from fixed numbers, so they
    // can move with it; the sizes printed above show how much room is left.
    EXPECT_LE(ours, pillowDefault);
    EXPECT_LE(ours, pillowOptimized);
  }
}
#endif

}  // namespace
}  // namespace gw
