/*
 * Turns a PngSpec into the bytes of a PNG, asking the sample callback for each value as the rows
 * are written. BuildPng gathers raw rows from AppendPass, in one pass or Adam7's seven, deflates
 * them as a single stream and passes the chunks to AssemblePng, which frames them. AssemblePng and
 * PngHeader take their arguments as given, so a test can also call them directly with unusual
 * chunks or header values.
 */
#include "support/png_builder.h"

#include <zlib.h>

#include <stdexcept>

namespace gw::test {

namespace {

using Data = std::vector<std::uint8_t>;

void PutBig(Data& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Adam7's passes: the first pixel's column and row, then the steps between pixels.
struct Pass {
  int x0, y0, dx, dy;
};
constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kWhole[] = {{0, 0, 1, 1}};

// The rows of one pass, each behind filter type 0, samples packed high bits first.
void AppendPass(const PngSpec& s, const Pass& pass, Data& raw) {
  const int channels = PngChannels(s.colorType);
  for (int y = pass.y0; y < s.height; y += pass.dy) {
    // A pass with no columns must add no filter bytes either: at width 4 the second pass, starting
    // at column 4, writes nothing. A pass with no rows needs no check, as the loop doesn't run.
    if (pass.x0 >= s.width) return;
    raw.push_back(0);
    unsigned bits = 0, filled = 0;
    for (int x = pass.x0; x < s.width; x += pass.dx) {
      for (int c = 0; c < channels; ++c) {
        const std::uint16_t v = s.sample(x, y, c);
        if (s.bitDepth == 16) {
          raw.push_back(static_cast<std::uint8_t>(v >> 8));
          raw.push_back(static_cast<std::uint8_t>(v));
        } else if (s.bitDepth == 8) {
          raw.push_back(static_cast<std::uint8_t>(v));
        } else {
          // The mask keeps an oversized sample out of its neighbours' bits. Depths 1, 2 and 4
          // divide 8, so filled lands on exactly 8.
          bits = bits << s.bitDepth | (v & ((1u << s.bitDepth) - 1));
          filled += static_cast<unsigned>(s.bitDepth);
          if (filled == 8) {
            raw.push_back(static_cast<std::uint8_t>(bits));
            bits = filled = 0;
          }
        }
      }
    }
    // Each row ends on a whole byte, its spare low bits 0: five 1-bit samples 1, 0, 1, 1, 0 become
    // 0xB0.
    if (filled != 0) raw.push_back(static_cast<std::uint8_t>(bits << (8 - filled)));
  }
}

}  // namespace

int PngChannels(int colorType) {
  switch (colorType) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

std::vector<std::uint8_t> PngHeader(std::uint32_t width, std::uint32_t height, int bitDepth,
                                    int colorType, bool interlaced) {
  Data d;
  PutBig(d, width);
  PutBig(d, height);
  d.insert(d.end(), {static_cast<std::uint8_t>(bitDepth), static_cast<std::uint8_t>(colorType), 0,
                     0, static_cast<std::uint8_t>(interlaced ? 1 : 0)});
  return d;
}

std::vector<std::uint8_t> AssemblePng(const std::vector<PngChunk>& chunks) {
  Data png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const PngChunk& c : chunks) {
    PutBig(png, static_cast<std::uint32_t>(c.data.size()));
    // The CRC covers type and data but not the length, so start is taken after it; an offset stays
    // valid when png reallocates.
    const std::size_t start = png.size();
    png.insert(png.end(), c.type.begin(), c.type.end());
    png.insert(png.end(), c.data.begin(), c.data.end());
    PutBig(png, static_cast<std::uint32_t>(
                    crc32(0L, png.data() + start, static_cast<uInt>(png.size() - start))));
  }
  return png;
}

std::vector<std::uint8_t> BuildPng(const PngSpec& s) {
  if (!s.sample) throw std::logic_error("a PNG spec needs its samples");
  Data raw;
  if (s.interlaced)
    for (const Pass& p : kAdam7) AppendPass(s, p, raw);
  else
    AppendPass(s, kWhole[0], raw);
  // Room for the worst case; compress2 then sets size to the length used, and z is cut to that.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Data z(size);
  if (compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    throw std::runtime_error("zlib failed");
  z.resize(size);

  std::vector<PngChunk> chunks = {
      {{'I', 'H', 'D', 'R'},
       PngHeader(static_cast<std::uint32_t>(s.width), static_cast<std::uint32_t>(s.height),
                 s.bitDepth, s.colorType, s.interlaced)}};
  // PNG requires PLTE before tRNS, and both before IDAT.
  if (!s.palette.empty()) {
    Data plte;
    for (const auto& e : s.palette) plte.insert(plte.end(), e.begin(), e.end());
    chunks.push_back({{'P', 'L', 'T', 'E'}, plte});
  }
  if (!s.trns.empty()) chunks.push_back({{'t', 'R', 'N', 'S'}, s.trns});
  chunks.push_back({{'I', 'D', 'A', 'T'}, z});
  chunks.push_back({{'I', 'E', 'N', 'D'}, {}});
  return AssemblePng(chunks);
}

}  // namespace gw::test
