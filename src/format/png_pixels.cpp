#include "format/png_pixels.h"

#include <spng.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "format/png_check.h"
#include "platform/errors.h"
#include "platform/messages.h"

namespace gw {

namespace {

// libspng's memory goes through operator new, as the rest of the program's does, so that
// what a decode takes is counted and bounded wherever the program's is (the tests, the
// fuzzer). Each block keeps its size in front of it for realloc.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

void* SpngMalloc(std::size_t size) {
  // The throwing form, not the nothrow one: a program (a test) that replaces operator new
  // replaces this one, and its operator delete must meet its own blocks.
  unsigned char* block = nullptr;
  try {
    block = static_cast<unsigned char*>(::operator new(size + kBlockHeader));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  std::memcpy(block, &size, sizeof size);
  return block + kBlockHeader;
}
void SpngFree(void* p) {
  if (p) ::operator delete(static_cast<unsigned char*>(p) - kBlockHeader);
}
void* SpngRealloc(void* p, std::size_t size) {
  if (!p) return SpngMalloc(size);
  std::size_t old;
  std::memcpy(&old, static_cast<unsigned char*>(p) - kBlockHeader, sizeof old);
  void* fresh = SpngMalloc(size);
  if (!fresh) return nullptr;
  std::memcpy(fresh, p, old < size ? old : size);
  SpngFree(p);
  return fresh;
}
void* SpngCalloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > static_cast<std::size_t>(-1) / size) return nullptr;
  void* p = SpngMalloc(count * size);
  if (p) std::memset(p, 0, count * size);
  return p;
}
const spng_alloc kAlloc{SpngMalloc, SpngRealloc, SpngCalloc, SpngFree};

struct FreeContext {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, FreeContext>;

Context NewContext(int flags) {
  Context ctx(spng_ctx_new2(const_cast<spng_alloc*>(&kAlloc), flags));
  if (!ctx) throw GlyphError(msg::kOutOfResources);
  return ctx;
}

// Keeps too large, truncated and damaged apart, as the BMP reader does.
[[noreturn]] void Fail(int error) {
  switch (error) {
    case SPNG_EUSER_WIDTH:
    case SPNG_EUSER_HEIGHT:
    case SPNG_EMEM:
    case SPNG_ECHUNK_LIMITS:
      throw GlyphError(msg::kOutOfResources);
    case SPNG_IO_EOF:
    case SPNG_EOF:
    case SPNG_EIDAT_TOO_SHORT:
      throw GlyphError(msg::kStreamReadError);
    default:
      throw GlyphError(msg::kPngInvalid);
  }
}

unsigned Channels(std::uint8_t colorType) {
  switch (colorType) {
    case SPNG_COLOR_TYPE_GRAYSCALE:
    case SPNG_COLOR_TYPE_INDEXED:
      return 1;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
      return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR:
      return 3;
    default:
      return 4;
  }
}

}  // namespace

Picture DecodePngPixels(Bytes file) {
  Context ctx = NewContext(0);
  spng_set_image_limits(ctx.get(), Picture::kMaxAlphaSide, Picture::kMaxAlphaSide);
  spng_set_chunk_limits(ctx.get(), png::kChunkSizeLimit, png::kChunkCacheLimit);
  if (int e = spng_set_png_buffer(ctx.get(), file.data(), file.size())) Fail(e);
  spng_ihdr ihdr{};
  if (int e = spng_get_ihdr(ctx.get(), &ihdr)) Fail(e);

  // The filtered rows, a filter byte each, are what IDAT inflates to; an interlaced image
  // needs a little more. The file must be able to hold them.
  const std::uint64_t rowBytes =
      (std::uint64_t{ihdr.width} * Channels(ihdr.color_type) * ihdr.bit_depth + 7) / 8 + 1;
  if (rowBytes * ihdr.height > std::uint64_t{file.size()} * png::kMostInflatedPerByte)
    throw GlyphError(msg::kOutOfResources);

  std::size_t size = 0;
  if (int e = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size)) Fail(e);
  const int width = static_cast<int>(ihdr.width), height = static_cast<int>(ihdr.height);
  Picture picture = Picture::AlphaBitmap(width, height);
  // RGBA bytes are decoded into the picture's own words, then turned into 0xAARRGGBB in
  // place: the pixels take their memory once.
  auto* bytes = reinterpret_cast<std::uint8_t*>(picture.ArgbRow(0));
  if (size != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    throw GlyphError(msg::kPngInvalid);
  if (int e = spng_decode_image(ctx.get(), bytes, size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) Fail(e);
  std::uint32_t* words = picture.ArgbRow(0);
  for (std::size_t i = 0; i < size / 4; ++i) {
    const std::uint8_t* p = bytes + 4 * i;
    words[i] =
        std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
  }
  return picture;
}

namespace {

struct EncodeChoice {
  int filters;   // SPNG_FILTER_CHOICE_*: the filters each row may take, the cheapest kept
  int strategy;  // zlib's
};
// Adaptive filtering with Z_FILTERED at level 9 writes what Pillow's optimize does, byte
// for byte on the test pictures, so the smallest is never larger. Up alone often does
// better on smooth artwork (a soft disc: 2 % smaller), no filter at all on flat pixel art,
// whose runs the filters break up (15 % smaller). Each choice at level 9 costs about the
// same (about 40 ms for a 256 logo here, truecolour_bench); Paeth alone, adaptive with the
// default strategy and the rest gained nothing on the test pictures.
constexpr EncodeChoice kChoices[] = {
    {SPNG_FILTER_CHOICE_ALL, Z_FILTERED},
    {SPNG_FILTER_CHOICE_UP, Z_DEFAULT_STRATEGY},
    {SPNG_FILTER_CHOICE_NONE, Z_DEFAULT_STRATEGY},
};

std::vector<std::uint8_t> EncodeOnce(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                     std::uint32_t height, const EncodeChoice& choice) {
  Context ctx = NewContext(SPNG_CTX_ENCODER);
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, Z_BEST_COMPRESSION);
  spng_set_option(ctx.get(), SPNG_IMG_MEM_LEVEL, 9);
  spng_set_option(ctx.get(), SPNG_IMG_WINDOW_BITS, 15);
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, choice.strategy);
  spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, choice.filters);
  spng_ihdr ihdr{};
  ihdr.width = width;
  ihdr.height = height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (spng_set_ihdr(ctx.get(), &ihdr) != 0) throw GlyphError(msg::kOutOfResources);
  if (spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) !=
      0)
    throw GlyphError(msg::kOutOfResources);
  std::size_t length = 0;
  int error = 0;
  // The buffer is the caller's to free, with the allocator the context was made with.
  std::unique_ptr<void, void (*)(void*)> png(spng_get_png_buffer(ctx.get(), &length, &error),
                                             SpngFree);
  if (!png || error != 0) throw GlyphError(msg::kOutOfResources);
  const auto* begin = static_cast<const std::uint8_t*>(png.get());
  return std::vector<std::uint8_t>(begin, begin + length);
}

void AppendBigU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.resize(out.size() + 4);
  PutBigU32(&out[out.size() - 4], v);
}

// libspng ends an IDAT chunk every 8 KiB of deflate output, 12 bytes each: the stream goes
// into one chunk instead. png is the encoder's own output, IHDR, IDATs and IEND.
std::vector<std::uint8_t> JoinIdats(const std::vector<std::uint8_t>& png) {
  std::vector<std::uint8_t> out(png.begin(), png.begin() + png::kSignatureSize);
  std::vector<std::uint8_t> stream;
  bool streamWritten = false;
  for (ChunkWalker chunk(png); chunk.HeaderThere(); chunk.Next()) {
    if (chunk.Is("IDAT")) {
      const Bytes data = chunk.Data();
      stream.insert(stream.end(), data.begin(), data.end());
      continue;
    }
    if (!stream.empty() && !streamWritten) {
      AppendBigU32(out, static_cast<std::uint32_t>(stream.size()));
      const std::size_t start = out.size();
      out.insert(out.end(), {'I', 'D', 'A', 'T'});
      out.insert(out.end(), stream.begin(), stream.end());
      AppendBigU32(out, static_cast<std::uint32_t>(
                            crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start))));
      streamWritten = true;
    }
    const auto at = png.begin() + static_cast<std::ptrdiff_t>(chunk.At());
    out.insert(out.end(), at,
               at + static_cast<std::ptrdiff_t>(png::kChunkOverhead + chunk.Length()));
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Picture& picture) {
  if (!picture.IsBitmap()) throw GlyphError(msg::kNotABitmap);
  const std::vector<std::uint32_t> argb = picture.RenderArgb();
  std::vector<std::uint8_t> rgba(argb.size() * 4);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    rgba[4 * i] = static_cast<std::uint8_t>(argb[i] >> 16);
    rgba[4 * i + 1] = static_cast<std::uint8_t>(argb[i] >> 8);
    rgba[4 * i + 2] = static_cast<std::uint8_t>(argb[i]);
    rgba[4 * i + 3] = static_cast<std::uint8_t>(argb[i] >> 24);
  }
  const auto width = static_cast<std::uint32_t>(picture.Width());
  const auto height = static_cast<std::uint32_t>(picture.Height());
  std::vector<std::uint8_t> best;
  for (const EncodeChoice& choice : kChoices) {
    std::vector<std::uint8_t> png = JoinIdats(EncodeOnce(rgba, width, height, choice));
    if (best.empty() || png.size() < best.size()) best = std::move(png);
  }
  return best;
}

}  // namespace gw
