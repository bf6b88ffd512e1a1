#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/status_texts.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "support/bmp_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_core.h"

namespace gw {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The two fixed headers, written out from the icon layout rather than from the writer's
// own constants, so that a wrong constant there cannot agree with itself here.
const Bytes kHeader16 = {
    0x00, 0x00, 0x01, 0x00, 0x01, 0x00,              // idReserved, idType 1, idCount 1
    0x20, 0x20, 0x10, 0x00,                          // 32 x 32, 16 colours, reserved
    0x00, 0x00, 0x00, 0x00,                          // wPlanes 0, wBitCount 0
    0xE8, 0x02, 0x00, 0x00, 0x16, 0x00, 0x00, 0x00,  // dwBytesInRes 744, dwImageOffset 22
    0x28, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00,  // biSize 40, biWidth 32
    0x40, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00,  // biHeight 64, biPlanes 1, biBitCount 4
    0x00, 0x00, 0x00, 0x00, 0x80, 0x02, 0x00, 0x00,  // biCompression 0, biSizeImage 640
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // pixels per metre
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // biClrUsed 0, biClrImportant 0
};
const Bytes kHeader256 = {
    0x00, 0x00, 0x01, 0x00, 0x01, 0x00,              // idReserved, idType 1, idCount 1
    0x30, 0x30, 0x00, 0x00,                          // 48 x 48, 0 = 256 colours, reserved
    0x00, 0x00, 0x00, 0x00,                          // wPlanes 0, wBitCount 0
    0xA8, 0x0E, 0x00, 0x00, 0x16, 0x00, 0x00, 0x00,  // dwBytesInRes 3752, dwImageOffset 22
    0x28, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00,  // biSize 40, biWidth 48
    0x60, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00,  // biHeight 96, biPlanes 1, biBitCount 8
    0x00, 0x00, 0x00, 0x00, 0x80, 0x0A, 0x00, 0x00,  // biCompression 0, biSizeImage 2688
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // pixels per metre
    0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // biClrUsed 256, biClrImportant 0
};

struct Layout {
  std::size_t table, pixels, mask, size, sourceTable, sourcePixels;
};
constexpr Layout kLayout16{62, 126, 638, 766, 54, 118};
constexpr Layout kLayout256{62, 1086, 3390, 3774, 54, 1078};

Bytes Slice(const Bytes& b, std::size_t from, std::size_t to) {
  EXPECT_LE(to, b.size());
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
               b.begin() + static_cast<std::ptrdiff_t>(std::min(to, b.size())));
}

class IconWriterTest : public ::testing::Test {
 protected:
  // Writes spec as p.bmp, loads it and keeps the file's bytes.
  void Load(const test::BmpSpec& spec, const std::string& name = "p.bmp") {
    source = test::BuildBmp(spec);
    test::WriteFileBytes(dir.File(name), source);
    core.StartEditing();
    core.DoLoadBMP(dir.File(name));
    ASSERT_TRUE(core.PictureValid()) << core.StatusText();
  }
  Bytes Save(const std::string& name = "out.ico") {
    core.FinishSave(dir.File(name));
    return test::ReadFileBytes(dir.File(name));
  }
  void MarkAll() {
    for (int x = 0; x < core.Source().Width(); ++x)
      for (int y = 0; y < core.Source().Height(); ++y)
        if (!core.Mask().IsMarked(x, y)) core.ToggleCell(x, y);
  }

  test::TempDir dir;
  test::TestCore core;
  Bytes source;
};

// Stores every pixel as entry 0, with no pure black in the table: every other entry is free,
// so the marked pixels take the first, entry 1, made black. Marked pixels and bit order both
// show in the bytes.
test::BmpSpec NoBlackSpec(test::BmpSpec spec) {
  spec.colorTable = test::DefaultTable(spec.bitCount);
  spec.colorTable[0] = RGB(250, 250, 250);
  spec.pixel = [](int, int) { return 0u; };
  return spec;
}

TEST_F(IconWriterTest, AnEmptyMaskKeepsTheSourceTableAndRowsByteForByte) {
  struct Case {
    test::BmpSpec spec;
    const Bytes& header;
    Layout at;
  };
  for (const Case& c :
       {Case{test::Bmp16(), kHeader16, kLayout16}, Case{test::Bmp256(), kHeader256, kLayout256}}) {
    SCOPED_TRACE(c.spec.bitCount);
    ASSERT_NO_FATAL_FAILURE(Load(c.spec));
    const Bytes icon = Save();
    ASSERT_EQ(icon.size(), c.at.size);
    EXPECT_EQ(Slice(icon, 0, 62), c.header);
    EXPECT_EQ(Slice(icon, c.at.table, c.at.pixels),
              Slice(source, c.at.sourceTable, c.at.sourcePixels));
    EXPECT_EQ(Slice(icon, c.at.pixels, c.at.mask), Slice(source, c.at.sourcePixels, source.size()));
    EXPECT_EQ(Slice(icon, c.at.mask, c.at.size), Bytes(c.at.size - c.at.mask, 0));
    EXPECT_EQ(core.StatusText(), msg::kStatusSaved);
    EXPECT_EQ(core.EditMode(), EditMode::IconSaved);
    EXPECT_EQ(dir.Listing(), "out.ico p.bmp");
  }
}

// Every pixel entry 1: with every cell marked no opaque pixel uses an entry, so the marked
// pixels take the first, entry 0, made black.
test::BmpSpec AllMarkedSpec(test::BmpSpec spec) {
  spec = NoBlackSpec(spec);
  spec.pixel = [](int, int) { return 1u; };
  return spec;
}

TEST_F(IconWriterTest, EveryCellMarkedGivesBlackPixelsAndEveryMaskBit) {
  ASSERT_NO_FATAL_FAILURE(Load(AllMarkedSpec(test::Bmp256())));
  MarkAll();
  const Bytes icon = Save();
  ASSERT_EQ(icon.size(), 3774u);
  EXPECT_EQ(Slice(icon, 1086, 3390), Bytes(2304, 0));
  EXPECT_EQ(Slice(icon, 62, 66), Bytes(4, 0));
  for (std::size_t row = 0; row < 48; ++row) {
    SCOPED_TRACE(row);
    const std::size_t at = 3390 + row * 8;
    EXPECT_EQ(Slice(icon, at, at + 8), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
  }

  ASSERT_NO_FATAL_FAILURE(Load(AllMarkedSpec(test::Bmp16())));
  MarkAll();
  const Bytes icon16 = Save();
  ASSERT_EQ(icon16.size(), 766u);
  EXPECT_EQ(Slice(icon16, 126, 638), Bytes(512, 0x00));
  EXPECT_EQ(Slice(icon16, 62, 66), Bytes(4, 0));
  EXPECT_EQ(Slice(icon16, 638, 766), Bytes(128, 0xFF));
}

TEST_F(IconWriterTest, BottomRowComesFirstAndBitSevenIsTheLeftmostPixel) {
  ASSERT_NO_FATAL_FAILURE(Load(NoBlackSpec(test::Bmp16())));
  core.ToggleCell(0, 31);  // bottom row, leftmost: the first mask byte, bit 7
  core.ToggleCell(31, 0);  // top row, rightmost: the last mask byte, bit 0
  Bytes icon = Save();
  Bytes pixels(512, 0x00);
  pixels.front() = 0x10;  // left pixel in the high half
  pixels.back() = 0x01;
  EXPECT_EQ(Slice(icon, 126, 638), pixels);
  Bytes mask(128, 0);
  mask.front() = 0x80;
  mask.back() = 0x01;
  EXPECT_EQ(Slice(icon, 638, 766), mask);

  ASSERT_NO_FATAL_FAILURE(Load(NoBlackSpec(test::Bmp256())));
  core.ToggleCell(47, 0);
  icon = Save();
  Bytes mask256(384, 0);
  mask256[3771 - 3390] = 0x01;  // the top row's sixth byte; its two filler bytes stay 0
  EXPECT_EQ(Slice(icon, 3390, 3774), mask256);
  EXPECT_EQ(icon[3772], 0);
  EXPECT_EQ(icon[3773], 0);
}

// The table index an icon stores for cell (x, y): rows bottom up, two 4-bit pixels a byte
// with the left one in the high half.
std::uint32_t IconIndex(const Bytes& icon, int bitCount, int x, int y) {
  const bool four = bitCount == 4;
  const int size = four ? 32 : 48;
  const std::size_t rows = four ? 126 : 1086, stride = four ? 16 : 48;
  const std::uint8_t byte = icon.at(rows + static_cast<std::size_t>(size - 1 - y) * stride +
                                    static_cast<std::size_t>(four ? x / 2 : x));
  return four ? (x % 2 ? byte & 0x0F : byte >> 4) : byte;
}

// A table without pure black. With spare, the pattern leaves entry `spare` unused.
test::BmpSpec WithoutBlack(test::BmpSpec spec, std::optional<std::uint32_t> spare) {
  spec.colorTable = test::DefaultTable(spec.bitCount);
  spec.colorTable[0] = RGB(250, 250, 250);  // the 16-colour table's black
  spec.colorTable[3] = RGB(1, 2, 3);        // nearest to black
  const int bitCount = spec.bitCount;
  spec.pixel = [bitCount, spare](int x, int y) {
    const std::uint32_t index = test::DefaultPixel(x, y, bitCount);
    return spare && index == *spare ? *spare + 1 : index;
  };
  return spec;
}

// Windows shows a marked pixel transparent only where its entry is pure black: a table that
// has none gives up an entry no pixel uses, and only that entry changes.
TEST_F(IconWriterTest, MarkedPixelsPointAtPureBlackWhereTheTableCanSpareAnEntry) {
  // The pattern's cell (5, 5) holds entry 8 (16 colours) or 40 (256); cell (0, 0) holds
  // entry 0, which other cells use too.
  struct Case {
    const char* what;
    test::BmpSpec spec;
    bool pick;               // every cell of (5, 5)'s colour marked, besides (0, 0)
    std::uint32_t expected;  // the entry of the marked pixels
    bool freed;              // made black in the icon's table
  } cases[] = {
      {"the table's own black", test::Bmp16(), true, 0, false},
      {"an unused entry below the picked one", WithoutBlack(test::Bmp16(), 6), true, 6, true},
      {"the picked entry below an unused one", WithoutBlack(test::Bmp256(), 200), true, 40, true},
      {"only marked cells use the picked entry, 16 colours",
       WithoutBlack(test::Bmp16(), std::nullopt), true, 8, true},
      {"only marked cells use the picked entry, 256 colours",
       WithoutBlack(test::Bmp256(), std::nullopt), true, 40, true},
      {"nothing to spare: the entry nearest to black", WithoutBlack(test::Bmp16(), std::nullopt),
       false, 3, false},
      {"nothing to spare, 256 colours", WithoutBlack(test::Bmp256(), std::nullopt), false, 3,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Load(c.spec));
    const Layout at = c.spec.bitCount == 4 ? kLayout16 : kLayout256;
    if (c.pick) core.MarkMatchingCells(5, 5);
    core.ToggleCell(0, 0);
    const Picture& picture = core.Source();
    const Bytes icon = Save();
    ASSERT_EQ(icon.size(), at.size);
    Bytes table = Slice(source, at.sourceTable, at.sourcePixels);
    if (c.freed) std::fill_n(table.begin() + 4 * c.expected, 4, 0);
    EXPECT_EQ(Slice(icon, at.table, at.pixels), table);
    int marked = 0;
    for (int x = 0; x < picture.Width(); ++x)
      for (int y = 0; y < picture.Height(); ++y) {
        marked += core.Mask().IsMarked(x, y);
        ASSERT_EQ(IconIndex(icon, c.spec.bitCount, x, y),
                  core.Mask().IsMarked(x, y) ? c.expected : picture.RawPixel(x, y))
            << x << "," << y;
      }
    EXPECT_GT(marked, c.pick ? 1 : 0);
    EXPECT_EQ(core.StatusText(), msg::kStatusSaved);
  }
}

TEST_F(IconWriterTest, AFreedEntryReadsBackAsBlackUnderTheMask) {
#ifdef _WIN32
  GTEST_SKIP() << "Pillow is a Linux program; the Linux build reads its icons back with it";
#endif
  constexpr char kPython[] = "/usr/bin/python3";  // Debian's Pillow lives with the system Python
  if (::access(kPython, X_OK) != 0 || test::RunProcess(kPython, {"-c", "import PIL"}).status != 0)
    GTEST_SKIP() << "Pillow is not installed";
  const test::BmpSpec spec = WithoutBlack(test::Bmp256(), 200);
  ASSERT_NO_FATAL_FAILURE(Load(spec));
  core.MarkMatchingCells(5, 5);
  Save();
  // Pillow gives the XOR image's colour under the mask's alpha.
  const test::ProcessResult r = test::RunProcess(
      kPython, {"-c",
                "import sys\nfrom PIL import Image\n"
                "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGBA').tobytes())\n",
                dir.File("out.ico")});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out.size(), 48u * 48u * 4u);
  int marked = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      const auto* p = reinterpret_cast<const std::uint8_t*>(r.out.data()) + (y * 48 + x) * 4;
      const TColor shown = RGB(p[0], p[1], p[2]);
      if (core.Mask().IsMarked(x, y)) {
        ++marked;
        ASSERT_EQ(shown, clBlack) << x << "," << y;
        ASSERT_EQ(p[3], 0) << x << "," << y;
      } else {
        ASSERT_EQ(shown, core.Source().Pixel(x, y)) << x << "," << y;
        ASSERT_EQ(p[3], 255) << x << "," << y;
      }
    }
  EXPECT_GT(marked, 1);
}

// Writing a colour stores the first entry of that colour, so with a colour in the table
// twice a cell toggled back holds the other entry in the working copy until the next
// rebuild. The icon is made from the source's own indices, rebuilt or not: the cell keeps
// entry 9, and entry 5, which no source pixel uses, is still free to give up for black.
TEST_F(IconWriterTest, ADoubleToggleSavesTheSourcesOwnEntryWithOrWithoutARebuild) {
  test::BmpSpec spec = WithoutBlack(test::Bmp16(), std::nullopt);
  spec.colorTable[5] = spec.colorTable[9];
  spec.pixel = [](int x, int y) {
    const std::uint32_t index = test::DefaultPixel(x, y, 4);
    return index == 5 ? 9u : index;
  };
  for (const bool rebuild : {false, true}) {
    SCOPED_TRACE(rebuild ? "rebuilt" : "not rebuilt");
    ASSERT_NO_FATAL_FAILURE(Load(spec));
    int x9 = -1, y9 = -1;
    for (int x = 0; x < 32 && x9 < 0; ++x)
      for (int y = 0; y < 32 && x9 < 0; ++y)
        if (core.Source().RawPixel(x, y) == 9) x9 = x, y9 = y;
    ASSERT_GE(x9, 0) << "the pattern uses entry 9 nowhere";
    core.ToggleCell(x9, y9);
    core.ToggleCell(x9, y9);
    ASSERT_EQ(core.WorkingCopy().RawPixel(x9, y9), 5u);
    if (rebuild) core.RefreshImage();  // what the window does at the release
    Bytes icon = Save();
    EXPECT_EQ(IconIndex(icon, 4, x9, y9), 9u);
    EXPECT_EQ(Slice(icon, kLayout16.pixels, kLayout16.mask),
              Slice(source, kLayout16.sourcePixels, source.size()));

    const int xm = x9 == 0 ? 1 : 0;
    core.ToggleCell(xm, 0);
    icon = Save();
    EXPECT_EQ(IconIndex(icon, 4, x9, y9), 9u);
    EXPECT_EQ(IconIndex(icon, 4, xm, 0), 5u);
    EXPECT_EQ(Slice(icon, kLayout16.table + 20, kLayout16.table + 24), Bytes(4, 0));
  }
}

TEST_F(IconWriterTest, TheBackgroundColourNeverReachesTheFile) {
  ASSERT_NO_FATAL_FAILURE(Load(test::Bmp256()));
  core.MarkMatchingCells(3, 4);
  core.ApplyBackgroundColor(RGB(200, 30, 90));
  const Bytes first = Save("a.ico");
  const Picture shown = core.WorkingCopy();
  core.ApplyBackgroundColor(RGB(0, 255, 0));
  const Bytes second = Save("b.ico");
  EXPECT_EQ(first, second);
  core.ApplyBackgroundColor(RGB(200, 30, 90));
  // The save blacks out a copy: the working copy on screen keeps its colours.
  Save("c.ico");
  for (int x = 0; x < 48; ++x)
    for (int y = 0; y < 48; ++y) ASSERT_EQ(core.WorkingCopy().RawPixel(x, y), shown.RawPixel(x, y));
}

// Sources laid out otherwise than the plain 40-byte header with a full table: the rows
// come from the temporary copy's own layout, so each saves its own pixels.
TEST_F(IconWriterTest, SourcesWithOtherLayoutsSaveTheirOwnPixels) {
  struct Case {
    const char* what;
    test::BmpSpec spec;
  };
  std::vector<Case> cases;
  for (std::uint32_t size : {52u, 108u, 124u}) {
    test::BmpSpec spec = test::Bmp16();
    spec.headerSize = size;
    cases.push_back({"header size", spec});
  }
  test::BmpSpec gap = test::Bmp256();
  gap.gapBeforePixels = 300;
  cases.push_back({"bytes between table and rows", gap});
  test::BmpSpec topDown = test::Bmp256();
  topDown.topDown = true;
  cases.push_back({"top-down rows", topDown});

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.spec.headerSize));
    ASSERT_NO_FATAL_FAILURE(Load(c.spec));
    const Picture loaded = core.Source();
    const Bytes icon = Save();
    const bool four = c.spec.bitCount == 4;
    ASSERT_EQ(icon.size(), four ? 766u : 3774u);
    const std::size_t rows = four ? 126 : 1086, stride = four ? 16 : 48;
    const int size = four ? 32 : 48;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const std::uint8_t byte = icon[rows + static_cast<std::size_t>(size - 1 - y) * stride +
                                       static_cast<std::size_t>(four ? x / 2 : x)];
        const std::uint32_t index = four ? (x % 2 ? byte & 0x0F : byte >> 4) : byte;
        ASSERT_EQ(index, test::DefaultPixel(x, y, c.spec.bitCount)) << x << "," << y;
        ASSERT_EQ(index, loaded.RawPixel(x, y));
      }
  }
}

TEST_F(IconWriterTest, AShortColourTableIsPaddedWithBlack) {
  test::BmpSpec spec = test::Bmp16();
  spec.clrUsed = 5;
  spec.pixel = [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 5); };
  ASSERT_NO_FATAL_FAILURE(Load(spec));
  const Bytes icon = Save();
  EXPECT_EQ(Slice(icon, 62, 62 + 20), Slice(source, 54, 54 + 20));
  EXPECT_EQ(Slice(icon, 82, 126), Bytes(44, 0));
}

TEST_F(IconWriterTest, TheSourceIsNotReadAgainWhenSaving) {
  ASSERT_NO_FATAL_FAILURE(Load(test::Bmp16()));
  std::filesystem::remove(dir.File("p.bmp"));
  const Bytes icon = Save();
  EXPECT_EQ(Slice(icon, 126, 638), Slice(source, 118, source.size()));
  EXPECT_EQ(dir.Listing(), "out.ico");
}

TEST_F(IconWriterTest, NamesAlreadyTakenByTheTemporaryCopyAreLeftAlone) {
  ASSERT_NO_FATAL_FAILURE(Load(test::Bmp16()));
  const Bytes keep = {'k', 'e', 'e', 'p'};
  test::WriteFileBytes(dir.File("p.bmp.tmp"), keep);
  test::WriteFileBytes(dir.File("p.bmp.1.tmp"), keep);

  const Bytes icon = Save();
  EXPECT_EQ(icon.size(), 766u);
  EXPECT_EQ(dir.Listing(), "out.ico p.bmp p.bmp.1.tmp p.bmp.tmp");
  EXPECT_EQ(test::ReadFileBytes(dir.File("p.bmp.tmp")), keep);
  EXPECT_EQ(test::ReadFileBytes(dir.File("p.bmp.1.tmp")), keep);
}

TEST_F(IconWriterTest, ALinkUnderTheTemporaryNameIsLeftAlone) {
#ifdef _WIN32
  GTEST_SKIP() << "making a link on Windows needs a privilege that users lack by default";
#endif
  Load(test::Bmp16());
  const Bytes keep = {'k', 'e', 'e', 'p'};
  test::WriteFileBytes(dir.File("elsewhere"), keep);
  std::filesystem::create_symlink("elsewhere", dir.File("p.bmp.tmp"));

  EXPECT_EQ(Save().size(), 766u);
  EXPECT_EQ(dir.Listing(), "elsewhere out.ico p.bmp p.bmp.tmp");
  EXPECT_EQ(test::ReadFileBytes(dir.File("elsewhere")), keep);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("p.bmp.tmp")));
}

TEST_F(IconWriterTest, IconPathsThatNameOtherFilesOfTheSave) {
  // The temporary copy's own name: it is gone before the icon is made.
  ASSERT_NO_FATAL_FAILURE(Load(test::Bmp16()));
  EXPECT_EQ(Save("p.bmp.tmp").size(), 766u);
  EXPECT_EQ(dir.Listing(), "p.bmp p.bmp.tmp");

  // The source itself is replaced by its icon.
  ASSERT_NO_FATAL_FAILURE(Load(test::Bmp256(), "q.bmp"));
  EXPECT_EQ(Save("q.bmp").size(), 3774u);

  // A longer old file is replaced whole.
  test::WriteFileBytes(dir.File("long.ico"), Bytes(10000, 0xAB));
  EXPECT_EQ(Save("long.ico").size(), 3774u);
}

TEST_F(IconWriterTest, AnIconPathThatIsALinkReplacesTheFileItNames) {
#ifdef _WIN32
  GTEST_SKIP() << "making a link on Windows needs a privilege that users lack by default";
#endif
  Load(test::Bmp256());
  test::WriteFileBytes(dir.File("long.ico"), Bytes(10000, 0xAB));
  std::filesystem::create_symlink("long.ico", dir.File("link.ico"));
  EXPECT_EQ(Save("link.ico").size(), 3774u);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.ico")));
  EXPECT_EQ(test::ReadFileBytes(dir.File("long.ico")).size(), 3774u);
}

TEST_F(IconWriterTest, AReplacedIconKeepsItsPermissions) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows files have no permission bits; the attributes' test stands for it";
#endif
  ASSERT_NO_FATAL_FAILURE(Load(test::Bmp16()));
  test::WriteFileBytes(dir.File("out.ico"), Bytes(5, 1));
  ASSERT_EQ(::chmod(dir.File("out.ico").c_str(), 0640), 0);
  Save();
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("out.ico").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(IconWriterTest, TargetsThatCannotBeWritten) {
  ASSERT_NO_FATAL_FAILURE(Load(test::Bmp16()));
  const Bytes old = {1, 2, 3};
  test::WriteFileBytes(dir.File("ro.ico"), old);
  ASSERT_EQ(::chmod(dir.File("ro.ico").c_str(), 0444), 0);
  std::filesystem::create_directory(dir.File("folder.ico"));

  struct Case {
    const char* name;
    std::string message;
  };
  for (const Case& c :
       {Case{"ro.ico", msg::kFileAccessDenied}, Case{"folder.ico", msg::kFileAccessDenied},
        Case{"missing/x.ico", msg::kInvalidFilename}}) {
    SCOPED_TRACE(c.name);
    try {
      core.FinishSave(dir.File(c.name));
      ADD_FAILURE() << "the save succeeded";
    } catch (const GlyphError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(dir.Listing(), "folder.ico p.bmp ro.ico");
  }
  EXPECT_EQ(test::ReadFileBytes(dir.File("ro.ico")), old);
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("folder.ico")));
}

}  // namespace
}  // namespace gw
