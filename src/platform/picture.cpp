/*
 * Keeps a picture's pixels in one of three buffers and reads, writes and renders them from there.
 * The factories choose: indices_ with a colour table up to 8 bits, colors_ for deeper and alpha
 * bitmaps, argb_ for icons and metafiles. Pixel access therefore tests alpha_ first, then whether
 * the table is empty. Writing a colour to a palette bitmap goes through NearestIndex, which is
 * const yet updates the remembered colour and may build the ExactColors lookup.
 */
#include "platform/picture.h"

#include <algorithm>
#include <utility>

#include "platform/errors.h"
#include "platform/messages.h"

namespace gw {

// Open addressing with linear probing in twice as many slots as the table has entries, so
// a probe sequence stays short. Only the low 24 bits of a colour take part in the nearest-
// colour rule, so only they are keys.
class Picture::ExactColors {
 public:
  explicit ExactColors(const std::vector<TColor>& table) {
    std::size_t slots = 4;
    while (slots < 2 * table.size()) slots *= 2;
    // The slot count is a power of two, so the mask wraps a probe as a modulo would: 16 entries
    // give 32 slots, 256 give 512.
    mask_ = slots - 1;
    keys_.assign(slots, 0);
    entries_.assign(slots, kFree);
    for (std::size_t i = 0; i < table.size(); ++i) {
      const TColor key = table[i] & 0xFFFFFF;
      std::size_t at = Slot(key);
      while (entries_[at] != kFree && keys_[at] != key) at = (at + 1) & mask_;
      if (entries_[at] == kFree) {  // a later entry of the same colour never wins
        keys_[at] = key;
        entries_[at] = static_cast<std::int16_t>(i);
      }
    }
  }
  // The lowest entry of exactly this colour, or -1.
  int Find(TColor color) const {
    const TColor key = color & 0xFFFFFF;
    // Needs no end test: at least half the slots are free, so a probe for a missing colour meets
    // one.
    for (std::size_t at = Slot(key);; at = (at + 1) & mask_) {
      if (entries_[at] == kFree) return -1;
      if (keys_[at] == key) return entries_[at];
    }
  }

 private:
  static constexpr std::int16_t kFree = -1;
  // The product's low 8 bits depend on the key's low byte alone, so they are shifted out before
  // masking.
  std::size_t Slot(TColor key) const { return (key * 0x9E3779B1u >> 8) & mask_; }
  std::size_t mask_ = 0;
  std::vector<TColor> keys_;
  std::vector<std::int16_t> entries_;
};

Picture Picture::Bitmap(int width, int height, int bitDepth, std::vector<TColor> colorTable) {
  Picture p = BitmapToFill(width, height, bitDepth, std::move(colorTable));
  // Direct colours were already set to black by BitmapToFill; only the indices still need a value.
  if (bitDepth <= 8) std::fill(p.indices_.begin(), p.indices_.end(), std::uint8_t{0});
  return p;
}

Picture Picture::BitmapToFill(int width, int height, int bitDepth, std::vector<TColor> colorTable) {
  Picture p;
  p.kind_ = Kind::Bitmap;
  p.width_ = width;
  p.height_ = height;
  p.bitDepth_ = bitDepth;
  // Widened before multiplying, as 65536 * 65536 would overflow an int.
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (bitDepth <= 8) {
    // A 4-bit bitmap gets 16 entries: a longer table is cut just as a shorter one is padded.
    colorTable.resize(std::size_t{1} << bitDepth, clBlack);
    p.colorTable_ = std::move(colorTable);
    p.indices_.resize(count);
  } else {
    p.colors_.assign(count, clBlack);
  }
  return p;
}

// The size of argb is not checked here; RenderArgb compares it with the dimensions when the
// picture is shown.
Picture Picture::NonBitmap(Kind kind, int width, int height, std::vector<std::uint32_t> argb) {
  Picture p;
  p.kind_ = kind;
  p.width_ = width;
  p.height_ = height;
  p.argb_ = std::move(argb);
  return p;
}

Picture Picture::AlphaBitmap(int width, int height) {
  return AlphaBitmap(width, height,
                     std::vector<std::uint32_t>(static_cast<std::size_t>(width) *
                                                static_cast<std::size_t>(height)));
}

Picture Picture::AlphaBitmap(int width, int height, std::vector<std::uint32_t> argb) {
  if (width <= 0 || height <= 0 || width > kMaxAlphaSide || height > kMaxAlphaSide ||
      argb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    throw GlyphError(msg::kOutOfResources);
  Picture p;
  p.kind_ = Kind::Bitmap;
  p.width_ = width;
  p.height_ = height;
  p.bitDepth_ = 32;
  p.alpha_ = true;
  p.colors_ = std::move(argb);
  return p;
}

namespace {
// Drops alpha and swaps the ends, since a TColor has red in its low byte: 0x80FF0000 becomes
// 0x0000FF.
constexpr std::uint32_t ArgbToColor(std::uint32_t argb) {
  return RGB(static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
             static_cast<std::uint8_t>(argb));
}
constexpr std::uint32_t ColorToOpaqueArgb(TColor c) {
  return 0xFF000000u | (std::uint32_t{GetRValue(c)} << 16) | (std::uint32_t{GetGValue(c)} << 8) |
         GetBValue(c);
}
}  // namespace

void Picture::RequireBitmap() const {
  if (kind_ != Kind::Bitmap) throw GlyphError(msg::kNotABitmap);
}

TColor Picture::Pixel(int x, int y) const {
  RequireBitmap();
  if (!Inside(x, y)) return kNoColor;
  if (alpha_) return ArgbToColor(colors_[At(x, y)]);
  return colorTable_.empty() ? colors_[At(x, y)] : colorTable_[indices_[At(x, y)]];
}

void Picture::SetPixel(int x, int y, TColor color) {
  RequireBitmap();
  if (!Inside(x, y)) return;
  // An alpha bitmap also has an empty table, so it must be tested first or its pixel would be
  // stored without alpha. The direct branch clears the top byte, so a colour written there cannot
  // read back as kNoColor.
  if (alpha_)
    colors_[At(x, y)] = ColorToOpaqueArgb(color);
  else if (colorTable_.empty())
    colors_[At(x, y)] = color & 0xFFFFFF;
  else
    indices_[At(x, y)] = static_cast<std::uint8_t>(NearestIndex(color));
}

int Picture::NearestIndex(TColor color) const {
  if (cachedIndex_ >= 0 && cachedColor_ == color) return cachedIndex_;
  // An exact match is always nearest, and the lowest entry among equals wins either way.
  // It leaves the remembered colour alone, so a stroke that alternates the background
  // with the cells' own colours searches the table for neither.
  if (!exactColors_ && searched_ && !colorTable_.empty())
    exactColors_ = std::make_shared<const ExactColors>(colorTable_);
  // The first search finds this false and scans the table; the next one builds the lookup above
  // before searching.
  searched_ = true;
  if (const int exact = exactColors_ ? exactColors_->Find(color) : -1; exact >= 0) return exact;
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  int best = 0;
  // Above any real distance, which is at most 3 * 255 * 255 = 195075, so the first entry always
  // replaces it.
  int bestDistance = 1 << 30;
  for (std::size_t i = 0; i < colorTable_.size(); ++i) {
    const int dr = GetRValue(colorTable_[i]) - r;
    const int dg = GetGValue(colorTable_[i]) - g;
    const int db = GetBValue(colorTable_[i]) - b;
    const int distance = dr * dr + dg * dg + db * db;
    // Strictly less, so a tie keeps the lower index. With black and white, grey 128 is 49152 from
    // black and 48387 from white, giving entry 1.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(i);
      if (distance == 0) break;
    }
  }
  cachedColor_ = color;
  cachedIndex_ = best;
  return best;
}

std::vector<std::uint32_t> Picture::RenderArgb() const {
  const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  if (kind_ != Kind::Bitmap) {
    // Pixels that do not match the dimensions, such as none at all, are replaced by full
    // transparency, so callers get width * height values either way.
    if (argb_.size() == count) return argb_;
    return std::vector<std::uint32_t>(count, 0);
  }
  // Already in the output format; the opaque conversion below would lose each pixel's alpha.
  if (alpha_) return colors_;
  const auto toArgb = ColorToOpaqueArgb;
  std::vector<std::uint32_t> out(count);
  if (colorTable_.empty()) {
    for (std::size_t i = 0; i < count; ++i) out[i] = toArgb(colors_[i]);
    return out;
  }
  // Each entry converted once, rather than once for every pixel that names it.
  std::vector<std::uint32_t> entries(colorTable_.size());
  for (std::size_t e = 0; e < entries.size(); ++e) entries[e] = toArgb(colorTable_[e]);
  // Indices are used unchecked, so whoever writes them raw must stay below the table size: at most
  // 15 for 4 bits.
  for (std::size_t i = 0; i < count; ++i) out[i] = entries[indices_[i]];
  return out;
}

}  // namespace gw
