#include "core/quantise.h"

#include <libimagequant.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/black_entry.h"
#include "platform/errors.h"
#include "platform/messages.h"

namespace gw {

namespace {

struct LiqDeleter {
  void operator()(liq_attr* a) const { liq_attr_destroy(a); }
  void operator()(liq_histogram* h) const { liq_histogram_destroy(h); }
  void operator()(liq_result* r) const { liq_result_destroy(r); }
};
template <typename T>
using Liq = std::unique_ptr<T, LiqDeleter>;

[[noreturn]] void Fail() {
  throw GlyphError(msg::kOutOfResources);
}

bool Opaque(std::uint32_t argb) {
  return (argb >> 24) >= static_cast<std::uint32_t>(kOpaqueAlpha);
}

int SquaredDistance(TColor a, TColor b) {
  const int dr = GetRValue(a) - GetRValue(b), dg = GetGValue(a) - GetGValue(b),
            db = GetBValue(a) - GetBValue(b);
  return dr * dr + dg * dg + db * db;
}

std::size_t NearestOf(const std::vector<TColor>& table, TColor c) {
  std::size_t best = 0;
  int bestDistance = SquaredDistance(table[0], c);
  for (std::size_t i = 1; i < table.size() && bestDistance != 0; ++i)
    if (const int d = SquaredDistance(table[i], c); d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  return best;
}

// libimagequant weighs its error as the eye does, green most and blue least; the table is
// then polished for the plain error of red, green and blue by a few rounds of Lloyd's
// k-means: each colour to its nearest entry, each entry to the mean of its colours. A
// round never makes that error larger. The fixed entry (the transparent pixels' black)
// stays as it is.
constexpr int kPolishRounds = 8;
void Polish(std::vector<TColor>& table, const std::vector<liq_histogram_entry>& colours,
            std::optional<std::size_t> fixed) {
  if (table.empty()) return;
  struct Sum {
    std::uint64_t r = 0, g = 0, b = 0, n = 0;
  };
  for (int round = 0; round < kPolishRounds; ++round) {
    std::vector<Sum> sums(table.size());
    for (const liq_histogram_entry& e : colours) {
      Sum& s = sums[NearestOf(table, RGB(e.color.r, e.color.g, e.color.b))];
      s.r += std::uint64_t{e.color.r} * e.count;
      s.g += std::uint64_t{e.color.g} * e.count;
      s.b += std::uint64_t{e.color.b} * e.count;
      s.n += e.count;
    }
    bool moved = false;
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (sums[i].n == 0 || i == fixed) continue;
      const auto mean = [&](std::uint64_t total) {
        return static_cast<std::uint8_t>((total + sums[i].n / 2) / sums[i].n);
      };
      const TColor c = RGB(mean(sums[i].r), mean(sums[i].g), mean(sums[i].b));
      moved = moved || c != table[i];
      table[i] = c;
    }
    if (!moved) return;
  }
}

}  // namespace

QuantisedImage Quantise(const Picture& source, int bitDepth) {
  if (!source.IsBitmap()) throw GlyphError(msg::kNotABitmap);
  if (bitDepth != 1 && bitDepth != 4 && bitDepth != 8) Fail();
  const int width = source.Width(), height = source.Height();
  const std::vector<std::uint32_t> argb = source.RenderArgb();

  // The opaque pixels' colours and how often each comes, alpha left out: the icon's table
  // has none, and its mask says the rest.
  std::unordered_map<std::uint32_t, unsigned> counts;
  bool anyTransparent = false;
  for (std::uint32_t v : argb) {
    if (Opaque(v))
      ++counts[v & 0xFFFFFF];
    else
      anyTransparent = true;
  }

  Liq<liq_attr> attr(liq_attr_create());
  if (!attr) Fail();
  const int colours = 1 << bitDepth;
  if (liq_set_max_colors(attr.get(), colours) != LIQ_OK) Fail();
  // The slowest, most careful search: icons are small.
  liq_set_speed(attr.get(), 1);
  Liq<liq_histogram> histogram(liq_histogram_create(attr.get()));
  if (!histogram) Fail();
  std::vector<liq_histogram_entry> entries;
  entries.reserve(counts.size());
  for (const auto& [rgb, count] : counts)
    entries.push_back({{static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                        static_cast<unsigned char>(rgb), 255},
                       count});
  if (!entries.empty() && liq_histogram_add_colors(histogram.get(), attr.get(), entries.data(),
                                                   static_cast<int>(entries.size()), 0) != LIQ_OK)
    Fail();
  // Transparent pixels are stored black so that the XOR image leaves the background alone:
  // a black kept in the table serves them and the darkest opaque pixels alike.
  if (anyTransparent &&
      liq_histogram_add_fixed_color(histogram.get(), liq_color{0, 0, 0, 255}, 0) != LIQ_OK)
    Fail();

  // A picture with no opaque pixel gives libimagequant nothing to choose from (it fails on
  // a histogram of fixed colours alone): its table is the black alone.
  std::vector<TColor> table;
  if (entries.empty()) {
    table.push_back(clBlack);
  } else {
    liq_result* quantised = nullptr;
    if (liq_histogram_quantize(histogram.get(), attr.get(), &quantised) != LIQ_OK) Fail();
    Liq<liq_result> result(quantised);
    const liq_palette* palette = liq_get_palette(result.get());
    for (unsigned i = 0; i < palette->count; ++i)
      table.push_back(RGB(palette->entries[i].r, palette->entries[i].g, palette->entries[i].b));
  }
  std::optional<std::size_t> black;
  if (anyTransparent)
    if (const auto at = std::find(table.begin(), table.end(), clBlack); at != table.end())
      black = static_cast<std::size_t>(at - table.begin());
  Polish(table, entries, black);

  // Each opaque colour's nearest entry, found once: the lowest of equals, as the picture's
  // own nearest-colour rule has it. Entries past libimagequant's palette are padding, black
  // as a picture's table is padded.
  std::vector<TColor> full = table;
  full.resize(static_cast<std::size_t>(colours), clBlack);
  std::unordered_map<std::uint32_t, std::uint8_t> nearest;
  nearest.reserve(counts.size());
  UsedEntries opaqueUses;
  for (const auto& [rgb, count] : counts) {
    const TColor c = RGB(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                         static_cast<std::uint8_t>(rgb));
    const std::size_t best = NearestOf(table, c);
    nearest[rgb] = static_cast<std::uint8_t>(best);
    opaqueUses.set(best);
  }
  std::size_t darkest = 0;
  for (std::size_t i = 1; i < full.size(); ++i)
    if (SquaredDistance(full[i], clBlack) < SquaredDistance(full[darkest], clBlack)) darkest = i;
  const BlackEntry blackEntry = ChooseBlackEntry(full, opaqueUses, static_cast<int>(darkest));
  if (anyTransparent && blackEntry.kind == BlackEntry::Kind::FreedEntry)
    full[static_cast<std::size_t>(blackEntry.index)] = clBlack;
  QuantisedImage out{Picture::Bitmap(width, height, bitDepth, full), Mask(width, height)};
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = out.picture.IndexRow(y);
    const std::uint32_t* in =
        argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) {
      if (Opaque(in[x])) {
        row[x] = nearest[in[x] & 0xFFFFFF];
      } else {
        row[x] = static_cast<std::uint8_t>(blackEntry.index);
        out.mask.Mark(x, y);
      }
    }
  }
  return out;
}

}  // namespace gw
