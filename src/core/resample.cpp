#include "core/resample.h"

#include <bit>
#include <cstdint>
#include <vector>

#include "platform/errors.h"
#include "platform/messages.h"

// stb_image_resize is one header; its body is compiled here, once, as the library asks.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb_image_resize.h>

namespace gw {

Picture Resample(const Picture& source, int width, int height, ResampleFilter filter) {
  if (!source.IsBitmap()) throw GlyphError(msg::kNotABitmap);
  const int sw = source.Width(), sh = source.Height();
  const std::vector<std::uint32_t> in = source.RenderArgb();
  if (width == sw && height == sh) return Picture::AlphaBitmap(width, height, in);
  Picture out = Picture::AlphaBitmap(width, height);
  if (filter == ResampleFilter::Nearest) {
    for (int y = 0; y < height; ++y) {
      // The centre of output row y, (y + 1/2) * sh / height, in whole source rows.
      const auto sy =
          static_cast<std::size_t>((2 * std::int64_t{y} + 1) * sh / (2 * std::int64_t{height}));
      std::uint32_t* row = out.ArgbRow(y);
      for (int x = 0; x < width; ++x) {
        const auto sx =
            static_cast<std::size_t>((2 * std::int64_t{x} + 1) * sw / (2 * std::int64_t{width}));
        row[x] = in[sy * static_cast<std::size_t>(sw) + sx];
      }
    }
    return out;
  }
  // 0xAARRGGBB words are four bytes with alpha last on a little-endian machine, first on a
  // big-endian one; stb needs only to know which byte is alpha. Without
  // STBIR_FLAG_ALPHA_PREMULTIPLIED it premultiplies, filters and divides alpha out again.
  const int alphaChannel = std::endian::native == std::endian::little ? 3 : 0;
  const int ok = stbir_resize_uint8_generic(
      reinterpret_cast<const unsigned char*>(in.data()), sw, sh, sw * 4,
      reinterpret_cast<unsigned char*>(out.ArgbRow(0)), width, height, width * 4, 4, alphaChannel,
      0, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR, nullptr);
  if (!ok) throw GlyphError(msg::kOutOfResources);
  return out;
}

}  // namespace gw
