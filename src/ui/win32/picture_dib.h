#pragma once

#include "platform/windows_api.h"

#include <cstdint>
#include <vector>

#include "platform/picture.h"
#include "platform/tcolor.h"
#include "ui/win32/color_ref.h"

namespace gw::win32 {

// A picture as GDI draws it: a device-independent bitmap with rows top first. A palette
// bitmap keeps its colour table and its indices, so what is drawn is exactly what the
// picture holds; other pictures become 32-bit pixels, their transparent parts laid over a
// background colour.
class PictureDib {
 public:
  // Takes a copy of what picture shows; an empty picture draws nothing.
  void Assign(const Picture& picture, TColor background);
  // One cell of the picture it was assigned from changed.
  void UpdateCell(const Picture& picture, int x, int y);

  bool IsEmpty() const { return width_ == 0 || height_ == 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Draws the whole picture into dest, scaled without smoothing: every screen pixel shows
  // one cell's colour, never a blend of neighbours.
  void Draw(HDC dc, const RECT& dest) const;

 private:
  struct Info {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  };
  Info info_{};
  std::vector<std::uint8_t> bits_;
  int width_ = 0, height_ = 0;
  std::size_t stride_ = 0;
  bool indexed_ = false;
  TColor background_ = clBlack;  // what an alpha bitmap's changed cell is laid over
};

}  // namespace gw::win32
