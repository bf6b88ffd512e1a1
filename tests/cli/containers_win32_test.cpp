// The Windows converter on programs and animated cursors: the icon the build compiled into
// the window's own program comes out of it byte for byte, and an animated cursor the
// converter writes is animated by Windows' own loader, each step drawn as its frame's own
// cursor.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/utf16_win32.h"
#include "platform/windows_api.h"
#include "support/bmp_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace gw {
namespace {

const std::string kConvert = GLYPHWRIGHT_CONVERT;

test::BmpSpec Spec(int seed) {
  test::BmpSpec s;
  s.width = s.height = 32;
  s.bitCount = 4;
  s.pixel = [seed](int x, int y) { return (x * 3 + y * 5 + seed) % 9; };
  return s;
}

#ifdef GLYPHWRIGHT_WINDOW_PROGRAM
TEST(ProgramsOnWindows, TheWindowsIconComesOutOfItsProgramAsTheBuildWroteIt) {
  test::TempDir dir;
  const test::ProcessResult r =
      test::RunProcess(kConvert, {GLYPHWRIGHT_WINDOW_PROGRAM, "main.ico", "--group", "mainicon"});
  ASSERT_EQ(r.status, 0) << r.err;
  // windres fills an entry's wPlanes and wBitCount of 0, as the one-image layout leaves
  // them, from the image's own header: the rest is the file as the build wrote it. The
  // program's icon is a set: every entry.
  const std::vector<std::uint8_t> built = test::ReadFileBytes(GLYPHWRIGHT_WINDOW_ICON);
  std::vector<std::uint8_t> out = test::ReadFileBytes("main.ico");
  ASSERT_EQ(out.size(), built.size());
  ASSERT_GT(built.size(), 6u);
  const std::size_t count = built[4] | (built[5] << 8);  // idCount
  ASSERT_GT(count, 1u);
  ASSERT_GE(built.size(), 6 + 16 * count);
  for (std::size_t e = 0; e < count; ++e) {
    SCOPED_TRACE(e);
    const std::size_t entry = 6 + 16 * e;
    const std::size_t wPlanes = entry + 4, wBitCount = entry + 6, kBiBitCount = 14;
    std::size_t image = 0;  // dwImageOffset, 4 bytes
    for (int b = 3; b >= 0; --b) image = image << 8 | built[entry + 12 + b];
    ASSERT_LT(image + kBiBitCount, built.size());
    EXPECT_EQ(out[wPlanes], 1);
    EXPECT_EQ(out[wBitCount], built[image + kBiBitCount]);
    for (std::size_t at : {wPlanes, wPlanes + 1, wBitCount, wBitCount + 1}) out[at] = built[at];
  }
  EXPECT_EQ(out, built);
}
#endif

// Step's pixels drawn by DrawIconEx on white.
std::vector<std::uint32_t> Draw(HICON icon, UINT step, int size) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = size;
  bi.bmiHeader.biHeight = -size;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* pixels = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &pixels, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(size) * size, 0xFFFFFFFFu);
  std::copy(out.begin(), out.end(), static_cast<std::uint32_t*>(pixels));
  EXPECT_TRUE(DrawIconEx(dc, 0, 0, icon, size, size, step, nullptr, DI_NORMAL));
  GdiFlush();
  const auto* p = static_cast<const std::uint32_t*>(pixels);
  out.assign(p, p + out.size());
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return out;
}

HICON LoadCursorFile(const std::string& path) {
  return static_cast<HICON>(
      LoadImageW(nullptr, WidePath(path).c_str(), IMAGE_CURSOR, 32, 32, LR_LOADFROMFILE));
}

TEST(AnimatedCursorsOnWindows, WindowsDrawsEachStepAsItsFramesOwnCursor) {
  test::TempDir dir;
  std::vector<std::string> frames;
  for (int i = 0; i < 3; ++i) {
    const std::string bmp = "f" + std::to_string(i) + ".bmp",
                      cur = "f" + std::to_string(i) + ".cur";
    test::WriteFileBytes(bmp, test::BuildBmp(Spec(i * 2)));
    ASSERT_EQ(test::RunProcess(kConvert, {bmp, cur, "--hotspot", "2,3", "--pick", "0,0"}).status,
              0);
    frames.push_back(cur);
  }
  const test::ProcessResult r =
      test::RunProcess(kConvert, {frames[0], "spin.ani", "--add", frames[1], "--add", frames[2]});
  ASSERT_EQ(r.status, 0) << r.err;
  HICON ani = LoadCursorFile("spin.ani");
  ASSERT_NE(ani, nullptr) << GetLastError();
  for (UINT step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    HICON own = LoadCursorFile(frames[step]);
    ASSERT_NE(own, nullptr);
    const std::vector<std::uint32_t> drawn = Draw(ani, step, 32);
    EXPECT_EQ(drawn, Draw(own, 0, 32));
    // Each frame is a picture of its own, so a step is not another frame's.
    HICON next = LoadCursorFile(frames[(step + 1) % 3]);
    EXPECT_NE(drawn, Draw(next, 0, 32));
    DestroyCursor(own);
    DestroyCursor(next);
  }
  DestroyCursor(ani);
}

}  // namespace
}  // namespace gw
