// Windows' own readers on the converter's sets and cursors: LoadImage picks the image of the
// size asked for, and a cursor's hotspot comes back through GetIconInfo.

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

// Square pictures only; the fields not set here keep BmpSpec's own defaults.
test::BmpSpec Spec(int size, int bits) {
  test::BmpSpec s;
  s.width = s.height = size;
  s.bitCount = bits;
  return s;
}

// Plain values copied out of the handle, so Load can free every GDI object before it returns. A
// failed load leaves the zeros, which then fail the callers' size checks as well.
struct Loaded {
  int width = 0, height = 0;
  DWORD hotspotX = 0, hotspotY = 0;
  bool maskBitSet = false;  // the AND bit of pixel (0, 0)
};

Loaded Load(const std::string& path, UINT type, int size) {
  Loaded l;
  HANDLE h = LoadImageW(nullptr, WidePath(path).c_str(), type, size, size, LR_LOADFROMFILE);
  EXPECT_NE(h, nullptr) << "LoadImage failed: " << GetLastError();
  // EXPECT_NE records the failure but does not stop, and ASSERT_NE cannot be used in a function
  // that returns a value, hence the explicit way out.
  if (!h) return l;
  ICONINFO info{};
  // Serves cursors as well as icons. The two bitmaps it hands back are copies the caller has to
  // delete.
  EXPECT_TRUE(GetIconInfo(static_cast<HICON>(h), &info));
  l.hotspotX = info.xHotspot;
  l.hotspotY = info.yHotspot;
  BITMAP mask{};
  GetObjectW(info.hbmMask, sizeof mask, &mask);
  // Both dimensions come from the mask, since a monochrome image has no other bitmap: at 32x32 its
  // mask is 32x64, halved to 32.
  l.width = mask.bmWidth;
  // Without a colour bitmap the mask holds the AND mask and the XOR image stacked.
  l.height = info.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
  // GetPixel reads through a device context, so the mask is selected into a memory one. The AND
  // half is on top when the mask is stacked, so (0, 0) is an AND bit either way.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, info.hbmMask);
  l.maskBitSet = GetPixel(dc, 0, 0) != 0;
  // A bitmap still selected into a device context cannot be deleted, so the old one goes back
  // first.
  SelectObject(dc, old);
  DeleteDC(dc);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  if (type == IMAGE_CURSOR)
    DestroyCursor(static_cast<HCURSOR>(h));
  else
    DestroyIcon(static_cast<HICON>(h));
  return l;
}

TEST(SetsOnWindows, LoadImagePicksEachSizeOfASetWithItsMask) {
  // Has to come before the writes: the relative names below must land in the directory dir.File()
  // names.
  test::TempDir dir;
  test::WriteFileBytes("p16.bmp", test::BuildBmp(Spec(16, 4)));
  test::WriteFileBytes("p32.bmp", test::BuildBmp(Spec(32, 8)));
  test::WriteFileBytes("p48.bmp", test::BuildBmp(Spec(48, 8)));
  const test::ProcessResult r =
      test::RunProcess(kConvert, {"p16.bmp", "set.ico", "--toggle", "0,0", "--add", "p32.bmp",
                                  "--add", "p48.bmp", "--toggle", "0,0"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Each --toggle acts on the picture before it, so 16 and 48 are marked and 32 is not. LoadImage
  // can stretch an image to the size asked for, so the mark helps show which one it picked.
  for (const auto& [size, marked] : {std::pair{16, true}, {32, false}, {48, true}}) {
    SCOPED_TRACE(size);
    const Loaded l = Load(dir.File("set.ico"), IMAGE_ICON, size);
    EXPECT_EQ(l.width, size);
    EXPECT_EQ(l.height, size);
    EXPECT_EQ(l.maskBitSet, marked);
  }
}

TEST(SetsOnWindows, ACursorsHotspotComesBackThroughGetIconInfo) {
  test::TempDir dir;
  test::WriteFileBytes("p.bmp", test::BuildBmp(Spec(32, 1)));
  test::WriteFileBytes("q.bmp", test::BuildBmp(Spec(48, 4)));
  // Each --hotspot likewise belongs to the picture before it: 7,21 to the 32 pixel image, 40,2 to
  // the 48 pixel one.
  ASSERT_EQ(test::RunProcess(kConvert, {"p.bmp", "c.cur", "--hotspot", "7,21", "--add", "q.bmp",
                                        "--hotspot", "40,2"})
                .status,
            0);
  // Round trip: opened whole and saved again, each image keeps its own hotspot.
  ASSERT_EQ(test::RunProcess(kConvert, {"c.cur", "d.cur", "--toggle", "0,0"}).status, 0);
  for (const std::string& name : {std::string("c.cur"), std::string("d.cur")}) {
    SCOPED_TRACE(name);
    const Loaded small = Load(dir.File(name), IMAGE_CURSOR, 32);
    EXPECT_EQ(small.width, 32);
    EXPECT_EQ(small.hotspotX, 7u);
    EXPECT_EQ(small.hotspotY, 21u);
    const Loaded large = Load(dir.File(name), IMAGE_CURSOR, 48);
    EXPECT_EQ(large.width, 48);
    EXPECT_EQ(large.hotspotX, 40u);
    EXPECT_EQ(large.hotspotY, 2u);
  }
  // The toggle shows in d.cur while c.cur, its source, has the bit clear, so the mark comes from
  // the second run.
  EXPECT_TRUE(Load(dir.File("d.cur"), IMAGE_CURSOR, 32).maskBitSet);
  EXPECT_FALSE(Load(dir.File("c.cur"), IMAGE_CURSOR, 32).maskBitSet);
}

}  // namespace
}  // namespace gw
