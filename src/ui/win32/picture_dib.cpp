#include "ui/win32/picture_dib.h"

#include <algorithm>

namespace gw::win32 {

namespace {

RGBQUAD Quad(TColor color) {
  return RGBQUAD{GetBValue(color), GetGValue(color), GetRValue(color), 0};
}

// One 0xAARRGGBB pixel laid over background, as a 32-bit DIB stores it (0x00RRGGBB).
std::uint32_t Over(std::uint32_t argb, TColor background) {
  const std::uint32_t a = argb >> 24;
  const auto mix = [a](std::uint32_t front, std::uint32_t back) {
    return (front * a + back * (255 - a) + 127) / 255;
  };
  const std::uint32_t r = mix((argb >> 16) & 0xFF, GetRValue(background));
  const std::uint32_t g = mix((argb >> 8) & 0xFF, GetGValue(background));
  const std::uint32_t b = mix(argb & 0xFF, GetBValue(background));
  return (r << 16) | (g << 8) | b;
}

}  // namespace

void PictureDib::Assign(const Picture& picture, TColor background) {
  width_ = picture.Width();
  height_ = picture.Height();
  background_ = background;
  bits_.clear();
  if (picture.IsEmpty() || width_ <= 0 || height_ <= 0) {
    width_ = height_ = 0;
    return;
  }
  // Palette bitmaps of every depth are drawn as 8-bit indices: one byte per cell keeps a
  // cell's update a single store.
  indexed_ = picture.IsBitmap() && picture.HasColorTable();
  info_ = {};
  info_.header.biSize = sizeof(BITMAPINFOHEADER);
  info_.header.biWidth = width_;
  info_.header.biHeight = -height_;  // negative: rows top first
  info_.header.biPlanes = 1;
  info_.header.biBitCount = indexed_ ? 8 : 32;
  info_.header.biCompression = BI_RGB;
  const auto w = static_cast<std::size_t>(width_);
  const auto h = static_cast<std::size_t>(height_);
  if (indexed_) {
    const std::vector<TColor>& table = picture.ColorTable();
    const std::size_t entries = std::min<std::size_t>(table.size(), 256);
    for (std::size_t i = 0; i < entries; ++i) info_.colors[i] = Quad(table[i]);
    info_.header.biClrUsed = static_cast<DWORD>(entries);
    stride_ = (w + 3) / 4 * 4;  // DIB rows are padded to whole 32-bit words
    bits_.assign(stride_ * h, 0);
    for (int y = 0; y < height_; ++y)
      std::copy_n(picture.IndexRow(y), w, bits_.data() + static_cast<std::size_t>(y) * stride_);
    return;
  }
  stride_ = w * 4;
  bits_.assign(stride_ * h, 0);
  const std::vector<std::uint32_t> argb = picture.RenderArgb();
  auto* out = reinterpret_cast<std::uint32_t*>(bits_.data());
  for (std::size_t i = 0; i < w * h && i < argb.size(); ++i) out[i] = Over(argb[i], background);
  // A picture the decoder could not render shows the background alone.
  for (std::size_t i = argb.size(); i < w * h; ++i) out[i] = Over(0, background);
}

void PictureDib::UpdateCell(const Picture& picture, int x, int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || !picture.IsBitmap()) return;
  const std::size_t at = static_cast<std::size_t>(y) * stride_;
  if (indexed_) {
    bits_[at + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(picture.RawPixel(x, y));
    return;
  }
  auto* row = reinterpret_cast<std::uint32_t*>(bits_.data() + at);
  if (picture.HasAlpha()) {
    row[x] = Over(picture.RawPixel(x, y), background_);
    return;
  }
  const TColor c = picture.Pixel(x, y);
  row[x] = (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}

void PictureDib::Draw(HDC dc, const RECT& dest) const {
  if (IsEmpty()) return;
  // COLORONCOLOR drops the rows and columns it does not need instead of blending them,
  // so an enlarged cell stays one solid block of its own colour.
  const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, 0, 0,
                width_, height_, bits_.data(), reinterpret_cast<const BITMAPINFO*>(&info_),
                DIB_RGB_COLORS, SRCCOPY);
  SetStretchBltMode(dc, oldMode);
}

}  // namespace gw::win32
