#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/scratch_bytes.h"
#include "platform/tcolor.h"

namespace gw {

// A picture as the image controls hold it. Only bitmaps can be read and written pixel by
// pixel; icons and metafiles carry their size and, where the decoder could render one,
// an image to show.
//
// Palette bitmaps (1, 4, 8 bits) always carry the full 2^depth colour table: a shorter
// table in the file is padded with black, which is also what a pixel naming a missing
// entry shows. Direct-colour bitmaps (16, 24, 32 bits) have no table and store colours.
//
// An alpha bitmap is a direct-colour bitmap of 32 bits whose pixels carry their own alpha:
// each is one 0xAARRGGBB word (a BGRA DIB's pixel as it lies in memory), alpha straight,
// not premultiplied, so that alpha 0 and 255 stay exact through every copy.
class Picture {
 public:
  enum class Kind { Empty, Bitmap, Icon, Metafile };

  Picture() = default;
  // A bitmap of the given size; every pixel holds entry 0 (palette) or black (direct).
  static Picture Bitmap(int width, int height, int bitDepth, std::vector<TColor> colorTable = {});
  // As Bitmap, except that a palette bitmap's pixels are left unset: for a decoder that
  // writes every row through IndexRow before the picture is used.
  static Picture BitmapToFill(int width, int height, int bitDepth, std::vector<TColor> colorTable);
  // An icon or metafile; argb is width * height 0xAARRGGBB pixels, or empty when the
  // decoder did not render the picture (it then shows as fully transparent).
  static Picture NonBitmap(Kind kind, int width, int height, std::vector<std::uint32_t> argb = {});
  // An alpha bitmap of the given size, every pixel transparent black (0); or one of the
  // given width * height 0xAARRGGBB pixels, rows top first. Either side at most
  // kMaxAlphaSide: a decoder refuses a larger source before it calls these.
  static constexpr int kMaxAlphaSide = 4096;
  static Picture AlphaBitmap(int width, int height);
  static Picture AlphaBitmap(int width, int height, std::vector<std::uint32_t> argb);

  Kind GetKind() const { return kind_; }
  bool IsBitmap() const { return kind_ == Kind::Bitmap; }
  bool IsEmpty() const { return kind_ == Kind::Empty; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int BitDepth() const { return bitDepth_; }
  bool HasColorTable() const { return !colorTable_.empty(); }
  bool HasAlpha() const { return alpha_; }
  const std::vector<TColor>& ColorTable() const { return colorTable_; }

  // Pixel access; each raises "Can only modify an image if it contains a bitmap" on a
  // picture of another kind. Reads give the colour, never the index (nor an alpha
  // bitmap's alpha); a read outside the picture gives kNoColor and a write outside it
  // changes nothing. A write into an alpha bitmap makes the pixel opaque.
  static constexpr TColor kNoColor = 0xFFFFFFFF;
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);

  // Raw access for the codecs: the colour-table index (palette), colour (direct) or
  // 0xAARRGGBB word (alpha). Outside
  // the picture, or on a picture that is not a bitmap, a read gives kNoColor and a write
  // changes nothing.
  std::uint32_t RawPixel(int x, int y) const {
    if (kind_ != Kind::Bitmap || !Inside(x, y)) return kNoColor;
    return colorTable_.empty() ? colors_[At(x, y)] : indices_[At(x, y)];
  }
  void SetRawPixel(int x, int y, std::uint32_t value) {
    if (kind_ != Kind::Bitmap || !Inside(x, y)) return;
    if (colorTable_.empty())
      colors_[At(x, y)] = value;
    else
      indices_[At(x, y)] = static_cast<std::uint8_t>(value);
  }
  // Row y of a palette bitmap's indices, Width() of them, for decoders that fill whole
  // rows: a pixel at a time is too slow for the largest pictures a file may hold.
  std::uint8_t* IndexRow(int y) { return indices_.data() + At(0, y); }
  const std::uint8_t* IndexRow(int y) const { return indices_.data() + At(0, y); }
  // Row y of an alpha bitmap's 0xAARRGGBB words, Width() of them; rows follow each other
  // with no gap, so ArgbRow(0) is the whole picture.
  std::uint32_t* ArgbRow(int y) { return colors_.data() + At(0, y); }
  const std::uint32_t* ArgbRow(int y) const { return colors_.data() + At(0, y); }

  // The entry a write of color stores: least squared distance in red, green and blue,
  // and among entries equally near the lowest index, so an exact match always wins.
  int NearestIndex(TColor color) const;

  // What a view shows, as width * height 0xAARRGGBB pixels, rows top first.
  std::vector<std::uint32_t> RenderArgb() const;

 private:
  void RequireBitmap() const;
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  std::size_t At(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }

  Kind kind_ = Kind::Empty;
  int width_ = 0;
  int height_ = 0;
  int bitDepth_ = 0;
  bool alpha_ = false;
  std::vector<TColor> colorTable_;
  ScratchBytes indices_;             // palette bitmaps
  std::vector<TColor> colors_;       // direct-colour bitmaps; 0xAARRGGBB in alpha bitmaps
  std::vector<std::uint32_t> argb_;  // rendered icons and metafiles
  // Each colour of the table with the lowest entry holding it, so that writing a colour of
  // the table (a toggle back to opaque) finds its entry without searching the table. The
  // table never changes, so copies share it. Made at the second colour searched for: one
  // search alone (a conversion's black) costs less than making it.
  class ExactColors;
  mutable std::shared_ptr<const ExactColors> exactColors_;
  mutable bool searched_ = false;
  // Strokes and rebuilds write the background colour many times over, and it is seldom a
  // colour of the table: remember the last colour the table had to be searched for.
  mutable TColor cachedColor_ = 0;
  mutable int cachedIndex_ = -1;
};

}  // namespace gw
