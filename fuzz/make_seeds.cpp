// Writes the seed corpora of the fuzz targets into OUTDIR/<format>/, one file a seed, and
// the costliest inputs, which are only timed, into OUTDIR/largest/<format>/. Each is made
// by the fixture builders the tests use, so that every seed is a file we understand.
// Usage: fuzz_make_seeds OUTDIR

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "format/ani_file.h"
#include "format/bmp_codec.h"
#include "format/icns_file.h"
#include "format/icon_file.h"
#include "format/res_file.h"
#include "format/xcursor_file.h"
#include "support/bmp_builder.h"
#include "support/icon_builder.h"
#include "support/icon_set_builder.h"
#include "support/pe_builder.h"
#include "support/png_builder.h"
#include "support/saved_icon.h"

namespace {

namespace fs = std::filesystem;
using gw::test::BmpSpec;
using Bytes = std::vector<std::uint8_t>;

void Put(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + (dir / name).string());
}

template <typename Change>
BmpSpec With(BmpSpec s, Change change) {
  change(s);
  return s;
}

// A small run-length picture whose stream uses every escape: encoded and absolute runs
// (odd ones padded), an early end of line, a delta, an end of bitmap before the last pixel.
BmpSpec EveryEscape(int bitCount) {
  namespace rle = gw::test::rle;
  BmpSpec s = gw::test::Bmp16();
  s.bitCount = bitCount;
  s.width = 7;
  s.height = 4;
  const bool four = bitCount == 4;
  auto absolute = [four](const std::vector<std::uint8_t>& px) {
    return four ? rle::Absolute4(px) : rle::Absolute8(px);
  };
  s.rleStream = rle::Join({rle::Run(2, four ? 0x12 : 200), absolute({3, 4, 5, 6, 7}),
                           rle::EndOfLine(), rle::Run(3, 9), rle::EndOfLine(), rle::Run(1, 1),
                           rle::Delta(2, 1), absolute({8, 9, 10}), rle::EndOfBitmap()});
  return s;
}

// Every layout the BMP decoder reads, plus a compressed kind it refuses, kept small.
std::vector<std::pair<std::string, BmpSpec>> BmpSeeds() {
  const BmpSpec small = With(gw::test::Bmp16(), [](BmpSpec& s) { s.width = s.height = 5; });
  return {
      {"16c-32x32", gw::test::Bmp16()},
      {"256c-48x48", gw::test::Bmp256()},
      {"1bit", With(small, [](BmpSpec& s) { s.bitCount = 1; })},
      {"16bit", With(small, [](BmpSpec& s) { s.bitCount = 16; })},
      {"24bit", With(small, [](BmpSpec& s) { s.bitCount = 24; })},
      {"32bit", With(small, [](BmpSpec& s) { s.bitCount = 32; })},
      {"32bit-bitfields", With(small,
                               [](BmpSpec& s) {
                                 s.bitCount = 32;
                                 s.compression = gw::bmp::kBiBitFields;
                                 s.bitFieldMasks = {0xFF0000, 0x00FF00, 0x0000FF};
                               })},
      {"16bit-bitfields-565", With(small,
                                   [](BmpSpec& s) {
                                     s.bitCount = 16;
                                     s.compression = gw::bmp::kBiBitFields;
                                     s.bitFieldMasks = {0xF800, 0x07E0, 0x001F};
                                   })},
      {"top-down", With(small, [](BmpSpec& s) { s.topDown = true; })},
      {"core-header", With(small, [](BmpSpec& s) { s.headerSize = 12; })},
      {"v3-52", With(small, [](BmpSpec& s) { s.headerSize = 52; })},
      {"v4-108", With(small, [](BmpSpec& s) { s.headerSize = 108; })},
      {"v5-124", With(small, [](BmpSpec& s) { s.headerSize = 124; })},
      {"short-table", With(small, [](BmpSpec& s) { s.clrUsed = 5; })},
      {"gap", With(small, [](BmpSpec& s) { s.gapBeforePixels = 6; })},
      {"jpeg", With(small, [](BmpSpec& s) { s.compression = gw::bmp::kBiJpeg; })},
      {"rle4-escapes", EveryEscape(4)},
      {"rle8-escapes", EveryEscape(8)},
      {"rle4-32x32", gw::test::RunLength(gw::test::Bmp16())},
      {"rle8-48x48", gw::test::RunLength(gw::test::Bmp256())},
      {"rle8-size-image-0", With(EveryEscape(8), [](BmpSpec& s) { s.sizeImage = 0; })},
  };
}

// True-colour sources, small: BMPs of every true-colour layout with and without alpha, and
// PNGs of every colour type and depth.
std::vector<std::pair<std::string, Bytes>> TrueColourSeeds() {
  using gw::test::PngSpec;
  const BmpSpec small = With(gw::test::Bmp16(), [](BmpSpec& s) { s.width = s.height = 6; });
  const auto alpha = [](int x, int y) {
    return static_cast<std::uint32_t>(x * 40 + y) << 24 | 0x3366CCu;
  };
  std::vector<std::pair<std::string, Bytes>> seeds = {
      {"24bit.bmp", gw::test::BuildBmp(With(small, [](BmpSpec& s) { s.bitCount = 24; }))},
      {"32bit-alpha.bmp", gw::test::BuildBmp(With(small,
                                                  [&](BmpSpec& s) {
                                                    s.bitCount = 32;
                                                    s.word = alpha;
                                                  }))},
      {"32bit-v5-rgba.bmp",
       gw::test::BuildBmp(With(small,
                               [&](BmpSpec& s) {
                                 s.bitCount = 32;
                                 s.headerSize = 124;
                                 s.compression = gw::bmp::kBiBitFields;
                                 s.bitFieldMasks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
                                 s.word = alpha;
                               }))},
      {"16bit-v4-1555.bmp",
       gw::test::BuildBmp(With(small,
                               [](BmpSpec& s) {
                                 s.bitCount = 16;
                                 s.headerSize = 108;
                                 s.compression = gw::bmp::kBiBitFields;
                                 s.bitFieldMasks = {0x7C00, 0x3E0, 0x1F, 0x8000};
                                 s.word = [](int x, int y) {
                                   return static_cast<std::uint32_t>((x + y) % 2) << 15 | 0x1234u;
                                 };
                               }))},
  };
  const struct {
    const char* name;
    int colorType, bitDepth;
    bool interlaced;
  } kinds[] = {{"grey1", 0, 1, false},      {"grey16", 0, 16, false},
               {"rgb8", 2, 8, false},       {"rgb16", 2, 16, false},
               {"palette4", 3, 4, false},   {"greya8", 4, 8, false},
               {"rgba8", 6, 8, false},      {"rgba16", 6, 16, false},
               {"rgba8-adam7", 6, 8, true}, {"palette2-adam7", 3, 2, true}};
  for (const auto& k : kinds) {
    PngSpec s;
    s.width = 7;
    s.height = 5;
    s.colorType = k.colorType;
    s.bitDepth = k.bitDepth;
    s.interlaced = k.interlaced;
    const int depth = k.bitDepth;
    s.sample = [depth](int x, int y, int c) {
      return static_cast<std::uint16_t>((x * 5 + y * 3 + c) % (1 << depth));
    };
    if (k.colorType == 3) {
      for (int i = 0; i < (1 << k.bitDepth); ++i)
        s.palette.push_back(
            {static_cast<std::uint8_t>(i * 16), 80, static_cast<std::uint8_t>(255 - i)});
      s.trns = {0, 128};
    }
    seeds.emplace_back(std::string(k.name) + ".png", gw::test::BuildPng(s));
  }
  return seeds;
}

// The road's input: an edit count, the edits (operation, a, b, c), then the source file.
Bytes RoadInput(const Bytes& edits, const Bytes& bmp) {
  Bytes out;
  out.push_back(static_cast<std::uint8_t>(edits.size() / 4));
  out.insert(out.end(), edits.begin(), edits.end());
  out.insert(out.end(), bmp.begin(), bmp.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[1];
  try {
    // Just under the 1 MiB input limit and the most pixels such a file can back: the
    // costliest decode there is. It is only timed, never fuzzed: as a seed it would set
    // libFuzzer's length limit to the maximum at once and slow every run of the target
    // a hundredfold.
    Put(out / "largest" / "bmp", "1bit-largest.bmp",
        gw::test::BuildBmp(With(gw::test::Bmp16(), [](BmpSpec& s) {
          s.bitCount = 1;
          s.width = 4096;
          s.height = 2040;
        })));

    // The costliest run-length decode: as many pixels as a picture may have less a row,
    // every one painted by runs of 255.
    Put(out / "largest" / "bmp", "rle8-largest.bmp",
        gw::test::BuildBmp(gw::test::RunLength(With(gw::test::Bmp256(), [](BmpSpec& s) {
          s.width = 4096;
          s.height = 4095;
          s.pixel = [](int x, int y) { return static_cast<std::uint32_t>(x / 255 + y) % 256; };
        }))));

    for (const auto& [name, spec] : BmpSeeds())
      Put(out / "bmp", name + ".bmp", gw::test::BuildBmp(spec));
    for (const auto& [name, bytes] : TrueColourSeeds()) Put(out / "truecolour", name, bytes);

    Put(out / "ico", "16c-32x32.ico", gw::test::BuildIco(32, 32, 4));
    Put(out / "ico", "256c-48x48.ico", gw::test::BuildIco(48, 48, 8));
    Put(out / "ico", "1bit-16x16.ico", gw::test::BuildIco(16, 16, 1));
    Put(out / "ico", "4bit-5x3.ico", gw::test::BuildIco(5, 3, 4));
    // The icons that load back for editing: ours, and the same kinds as other tools write
    // them. SavedIcon works in the current folder, so that is the output folder here.
    const auto diagonal = [](int x, int y) { return x == y; };
    const fs::path home = fs::current_path();
    fs::create_directories(out);
    fs::current_path(out);
    const Bytes ours16 = gw::test::SavedIcon(gw::test::Bmp16(), diagonal);
    const Bytes ours256 = gw::test::SavedIcon(gw::test::Bmp256(), diagonal);
    fs::current_path(home);
    Put(out / "ico", "ours-16c.ico", ours16);
    Put(out / "ico", "ours-256c.ico", ours256);
    Put(out / "ico", "others-16c.ico", gw::test::BuildIcoFrom(gw::test::Bmp16(), diagonal));
    Put(out / "ico", "others-256c.ico", gw::test::BuildIcoFrom(gw::test::Bmp256(), diagonal));

    Put(out / "wmf", "frame.wmf", gw::test::BuildPlaceableWmf(0, 0, 1440, 720, 1440));
    Put(out / "wmf", "flipped.wmf", gw::test::BuildPlaceableWmf(300, 200, -20, 10, 576));
    Put(out / "emf", "bounds.emf", gw::test::BuildEmf(0, 0, 63, 31));
    Put(out / "emf", "offset.emf", gw::test::BuildEmf(-10, 5, 20, 40));

    const Bytes bmp16 = gw::test::BuildBmp(gw::test::Bmp16());
    const Bytes bmp256 = gw::test::BuildBmp(gw::test::Bmp256());
    // Operations: 0 toggle, 1 pick a cell's colour, 2 mark a colour, 3 background colour,
    // 4 a paint stroke, 5 a pick in the view; coordinates are stored 8 higher.
    const Bytes someOfEach = {0,   8, 8, 0,  1,  20, 12, 0,   2,  255, 255, 255, 3,  0,
                              255, 0, 4, 30, 40, 90, 5,  100, 60, 0,   0,   39,  39, 0};
    Put(out / "road", "16c-plain", RoadInput({}, bmp16));
    Put(out / "road", "256c-plain", RoadInput({}, bmp256));
    Put(out / "road", "16c-edits", RoadInput(someOfEach, bmp16));
    Put(out / "road", "256c-edits", RoadInput(someOfEach, bmp256));
    Put(out / "road", "ours-16c-plain", RoadInput({}, ours16));
    Put(out / "road", "ours-256c-edits", RoadInput(someOfEach, ours256));
    Put(out / "road", "16c-rle4",
        RoadInput(someOfEach, gw::test::BuildBmp(gw::test::RunLength(gw::test::Bmp16()))));
    Put(out / "road", "256c-rle8",
        RoadInput(someOfEach, gw::test::BuildBmp(gw::test::RunLength(gw::test::Bmp256()))));
    Put(out / "road", "16c-core-header",
        RoadInput({0, 9, 9, 0}, gw::test::BuildBmp(With(gw::test::Bmp16(),
                                                        [](BmpSpec& s) { s.headerSize = 12; }))));

    // Whole icon and cursor files: one toggle byte pair, the image named, then the file.
    const auto setInput = [](const Bytes& file, std::uint8_t image = 0xFF) {
      Bytes in = {1, image, 3, 4};
      in.insert(in.end(), file.begin(), file.end());
      return in;
    };
    using gw::test::DirImage;
    BmpSpec small = gw::test::Bmp16();
    small.width = small.height = 16;
    const DirImage large =
        gw::test::DirImageOf(gw::test::BuildIcoFrom(gw::test::Bmp16(), diagonal));
    const DirImage little = gw::test::DirImageOf(gw::test::BuildIcoFrom(small, diagonal));
    const DirImage big256 = gw::test::DirImageOf(ours256);
    const DirImage png{gw::test::BuildPng(48, 48), 48, 48, 0, 1, 32};
    DirImage hot = large;
    hot.planes = 5, hot.bitCount = 7;
    Put(out / "set", "pair.ico", setInput(gw::test::BuildIconFile(1, {large, little})));
    Put(out / "set", "three-and-png.ico",
        setInput(gw::test::BuildIconFile(1, {little, png, large, big256})));
    Put(out / "set", "cursor.cur", setInput(gw::test::BuildIconFile(2, {hot, little})));
    Put(out / "set", "ours-16c.ico", setInput(ours16));
    // PNG images without their signature, which the target puts in front.
    const std::pair<const char*, std::vector<std::uint8_t>> pngs[] = {
        {"rgba-48.png", gw::test::BuildPng(48, 48)},
        {"palette-16.png", gw::test::BuildPng(16, 16, 3)},
        {"grey-32.png", gw::test::BuildPng(32, 32, 0)},
        {"rgba16-8.png", gw::test::BuildPng(8, 8, 6, 16)}};
    for (const auto& [name, bytes] : pngs)
      Put(out / "png", name,
          std::vector<std::uint8_t>(bytes.begin() + gw::png::kSignatureSize, bytes.end()));
    // Single images of an icon: DIBs of each depth and layout, and a PNG with its signature.
    Put(out / "image", "16c-32x32.dib", large.bytes);
    Put(out / "image", "16c-16x16.dib", little.bytes);
    Put(out / "image", "256c-48x48.dib", big256.bytes);
    Put(out / "image", "1bit-16x16.dib", gw::test::DirImageOf(gw::test::BuildIco(16, 16, 1)).bytes);
    Put(out / "image", "4bit-5x3.dib", gw::test::DirImageOf(gw::test::BuildIco(5, 3, 4)).bytes);
    Put(out / "image", "rgba-48.png", png.bytes);
    Put(out / "image", "palette-16.png", gw::test::BuildPng(16, 16, 3));
    Put(out / "set", "named-16.ico", setInput(gw::test::BuildIconFile(1, {large, little}), 1));
    Put(out / "set", "window-choice.ico",
        setInput(gw::test::BuildIconFile(1, {little, png, large}), 0xFE));
    // The road through an icon of several images, opened and saved whole.
    Put(out / "road", "pair-edits",
        RoadInput(someOfEach, gw::test::BuildIconFile(1, {large, little})));

    // Containers: a program of an icon group and a cursor group for each kind of PE, a
    // resource file of each, an animated cursor with every optional chunk.
    const Bytes icon = gw::test::BuildIconFile(1, {large, little});
    const Bytes cursor = gw::test::BuildIconFile(2, {hot});
    std::vector<gw::test::PeResource> resources =
        gw::test::IconResources(icon, gw::ResourceName::Parse("MAIN"), 1);
    for (const auto& r : gw::test::IconResources(cursor, gw::ResourceName::Id(2), 5))
      resources.push_back(r);
    Put(out / "program", "pe32.dll", gw::test::BuildPe(resources, false));
    Put(out / "program", "pe32plus.exe", gw::test::BuildPe(resources, true));
    Put(out / "res", "icon.res", gw::WriteResFile(icon, gw::ResourceName::Id(1)));
    Put(out / "res", "cursor.res", gw::WriteResFile(cursor, gw::ResourceName::Parse("HAND")));
    // Thousands of groups that name the same images, in a program through one shared copy
    // of their entries: the most groups and entries for the bytes. Only timed.
    Put(out / "largest" / "program", "3000-groups.exe",
        gw::test::BuildPe(gw::test::ManyGroups(icon, 3000), false, nullptr, true));
    Put(out / "largest" / "res", "1500-groups.res", gw::test::ManyGroupsRes(icon, 1500));
    const std::vector<Bytes> frames = {cursor, cursor};
    Bytes ani = gw::BuildAniFile(frames, 6);
    Put(out / "ani", "two.ani", ani);
    // With rate, seq and INFO, and flag 2: a LIST "INFO" first, as some files have it.
    const Bytes head(ani.begin(), ani.begin() + 12 + 44), rest(ani.begin() + 12 + 44, ani.end());
    Bytes wild(ani.begin(), ani.begin() + 12);
    const Bytes info = {'L', 'I', 'S', 'T', 14,  0, 0, 0, 'I', 'N', 'F',
                        'O', 'I', 'N', 'A', 'M', 2, 0, 0, 0,   'x', 0};
    const Bytes rate = {'r', 'a', 't', 'e', 8, 0, 0, 0, 3, 0, 0, 0, 9, 0, 0, 0};
    const Bytes seq = {'s', 'e', 'q', ' ', 8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    wild.insert(wild.end(), info.begin(), info.end());
    wild.insert(wild.end(), head.begin() + 12, head.end());
    wild[12 + info.size() + 8 + 32] = 3;  // bfAttributes: icons and a sequence
    wild.insert(wild.end(), rate.begin(), rate.end());
    wild.insert(wild.end(), seq.begin(), seq.end());
    wild.insert(wild.end(), rest.begin(), rest.end());
    Put(out / "ani", "wild.ani", wild);

    // Apple icon families without their 8-byte header, which the target puts in front: PNG
    // elements, legacy pairs of each size, a table of contents.
    const auto square = [](int side) {
      gw::Picture p = gw::Picture::AlphaBitmap(side, side);
      const std::span<std::uint32_t> argb = p.ArgbWords();
      for (std::size_t i = 0; i < argb.size(); ++i)
        argb[i] = static_cast<std::uint32_t>(i < argb.size() / 2 ? 0xFF204060u : i * 2654435761u);
      return p;
    };
    const auto family = [](const std::vector<std::pair<gw::IcnsType, Bytes>>& owned) {
      std::vector<gw::IcnsElement> elements;
      for (const auto& [type, data] : owned)
        elements.push_back({type, gw::Bytes(data.data(), data.size())});
      const Bytes file = gw::WriteIcnsFile(elements);
      return Bytes(file.begin() + gw::icns::kHeaderSize, file.end());
    };
    Put(out / "icns", "png.icns",
        family({{gw::MakeIcnsType("icp4"), gw::test::BuildPng(16, 16)},
                {gw::MakeIcnsType("ic11"), gw::test::BuildPng(32, 32)}}));
    Put(out / "icns", "legacy.icns",
        family({{gw::MakeIcnsType("is32"), gw::EncodeIcnsRgb(square(16))},
                {gw::MakeIcnsType("s8mk"), gw::EncodeIcnsMask(square(16))},
                {gw::MakeIcnsType("il32"), gw::EncodeIcnsRgb(square(32))},
                {gw::MakeIcnsType("l8mk"), gw::EncodeIcnsMask(square(32))},
                {gw::MakeIcnsType("ih32"), gw::EncodeIcnsRgb(square(48))}}));
    Put(out / "icns", "it32-toc.icns",
        family({{gw::MakeIcnsType("TOC "), Bytes(8, 0)},
                {gw::MakeIcnsType("it32"), gw::EncodeIcnsRgb(square(128))},
                {gw::MakeIcnsType("t8mk"), gw::EncodeIcnsMask(square(128))}}));

    // X cursor files without their magic, which the target puts in front: one image, and
    // an animation of two sizes of two frames each.
    const auto cursorFile = [](const std::vector<gw::XcursorImage>& images) {
      const Bytes file = gw::WriteXcursorFile(images);
      return Bytes(file.begin() + 4, file.end());
    };
    Put(out / "xcursor", "still", cursorFile({{16, 3, 4, 0, square(16)}}));
    Put(out / "xcursor", "animation",
        cursorFile({{24, 1, 1, 50, square(24)},
                    {24, 1, 1, 100, square(24)},
                    {32, 2, 2, 50, square(32)},
                    {32, 2, 2, 100, square(32)}}));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
