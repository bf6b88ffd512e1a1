/*
 * Makes expected icons and masks for tests. SavedIcon drives a real core through load, mark and
 * save by way of two files, while MarksOf fills a Mask directly from the same kind of predicate.
 */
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
  if (!core.PictureValid()) throw std::logic_error("the core rejected the icon's picture");
  for (int x = 0; x < spec.width; ++x)
    for (int y = 0; y < spec.height; ++y)
      if (marked(x, y)) core.ToggleCell(x, y);
  core.FinishSave(kIco);
  // The bytes must be read before both files are removed.
  std::vector<std::uint8_t> icon = ReadFileBytes(kIco);
  std::remove(kBmp);
  std::remove(kIco);
  return icon;
}

Mask MarksOf(int size, const std::function<bool(int x, int y)>& marked) {
  Mask marks(size, size);
  for (int x = 0; x < size; ++x)
    for (int y = 0; y < size; ++y)
      if (marked(x, y)) marks.Mark(x, y);
  return marks;
}

}  // namespace gw::test
