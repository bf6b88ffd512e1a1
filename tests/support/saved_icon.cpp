#include "support/saved_icon.h"

#include <cstdio>
#include <stdexcept>

#include "support/test_core.h"

namespace gw::test {

std::vector<std::uint8_t> SavedIcon(const BmpSpec& spec,
                                    const std::function<bool(int x, int y)>& marked) {
  constexpr char kBmp[] = "saved-icon-source.bmp", kIco[] = "saved-icon.ico";
  WriteFileBytes(kBmp, BuildBmp(spec));
  TestCore core;
  core.StartEditing();
  core.DoLoadBMP(kBmp);
  if (!core.PictureValid) throw std::logic_error("the core rejected the icon's picture");
  core.Mask = MarksOf(spec.width, marked);
  core.RefreshImage();
  core.SaveIcon(kIco);
  std::vector<std::uint8_t> icon = ReadFileBytes(kIco);
  std::remove(kBmp);
  std::remove(kIco);
  return icon;
}

MaskGrid MarksOf(int size, const std::function<bool(int x, int y)>& marked) {
  MaskGrid marks{};
  for (int x = 0; x < size; ++x)
    for (int y = 0; y < size; ++y) marks[x][y] = marked(x, y) ? 1 : 0;
  return marks;
}

}  // namespace gw::test
