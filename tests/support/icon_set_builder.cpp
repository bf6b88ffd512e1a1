/*
 * Assembles icon, cursor, PNG and DIB bytes in memory for tests. DirImageOf takes the picture and
 * directory fields out of a one-image file, and BuildIconFile lays any number of such images
 * behind a new directory, so the two together can regroup existing icons. BuildPng and
 * BuildDib32NoMask make picture bytes that can serve as a DirImage's bytes. ICO and DIB fields go
 * through the little-endian Put helpers, while PNG lengths, checksums and sizes go through
 * PutBig32.
 */
#include "support/icon_set_builder.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/byte_order.h"

namespace gw::test {

namespace {

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The bitwise CRC-32 that PNG uses: the register starts with all bits set, takes each byte at its
// low end and is inverted on return.
std::uint32_t Crc(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

void Chunk(std::vector<std::uint8_t>& out, const char* type,
           const std::vector<std::uint8_t>& data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length, so the start is taken after the
  // length is written.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBig32(out, Crc(out.data() + start, out.size() - start));
}

}  // namespace

DirImage DirImageOf(const std::vector<std::uint8_t>& ico) {
  const Bytes f(ico.data(), ico.size());
  DirImage d;
  d.width = f[6] == 0 ? 256 : f[6];
  d.height = f[7] == 0 ? 256 : f[7];
  d.colorCount = f[8];
  d.planes = U16(f, 10);
  d.bitCount = U16(f, 12);
  // The entry begins at byte 6, so its size and offset fields are at 14 and 18. The range they
  // name must lie inside ico.
  const std::size_t size = U32(f, 14), offset = U32(f, 18);
  d.bytes.assign(ico.begin() + static_cast<std::ptrdiff_t>(offset),
                 ico.begin() + static_cast<std::ptrdiff_t>(offset + size));
  return d;
}

std::vector<std::uint8_t> BuildIconFile(std::uint16_t type, const std::vector<DirImage>& images) {
  std::vector<std::uint8_t> f(6 + 16 * images.size(), 0);
  PutU16(&f[2], type);
  PutU16(&f[4], static_cast<std::uint16_t>(images.size()));
  for (std::size_t i = 0; i < images.size(); ++i) {
    const DirImage& d = images[i];
    std::uint8_t* e = &f[6 + 16 * i];
    e[0] = static_cast<std::uint8_t>(d.width & 0xFF);
    e[1] = static_cast<std::uint8_t>(d.height & 0xFF);
    e[2] = d.colorCount;
    PutU16(e + 4, d.planes);
    PutU16(e + 6, d.bitCount);
    PutU32(e + 8, static_cast<std::uint32_t>(d.bytes.size()));
    // The image is appended next, so the file's present size is its offset: with two images the
    // first is at 6 + 32 = 38, and if it has 100 bytes the second is at 138. The append may move
    // the buffer, so e must not be used after it.
    PutU32(e + 12, static_cast<std::uint32_t>(f.size()));
    f.insert(f.end(), d.bytes.begin(), d.bytes.end());
  }
  return f;
}

std::vector<std::uint8_t> BuildPng(int width, int height, std::uint8_t colorType,
                                   std::uint8_t bitDepth, std::size_t cutShort) {
  const int channels = colorType == 6 ? 4 : colorType == 2 ? 3 : colorType == 4 ? 2 : 1;
  // Rows round up to whole bytes: 3 pixels of 1 bit take (3 + 7) / 8 = 1 byte.
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * channels * bitDepth + 7) / 8;
  std::vector<std::uint8_t> raw;  // each row: filter type 0, then the row
  for (int y = 0; y < height; ++y) raw.insert(raw.end(), 1 + rowBytes, 0);

  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::size_t at = 0;
  // A stored block holds at most 65535 bytes, so 70000 bytes make blocks of 65535 and 4465, with
  // only the second flagged as last. The body runs once even for no rows, as the stream needs a
  // final block.
  do {
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    const bool last = at + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  // Adler-32 over the uncompressed rows. A 2 x 2 RGBA image has 2 * (1 + 8) = 18 zero bytes, which
  // leaves a at 1 and b at 18.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(z, (b << 16) | a);
  // The cut comes before Chunk measures the stream, so the chunk's length and CRC match what is
  // left. The checksum's four bytes go first, and a cut longer than the stream empties it.
  z.resize(z.size() - std::min(cutShort, z.size()));

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  PutBig32(ihdr, static_cast<std::uint32_t>(width));
  PutBig32(ihdr, static_cast<std::uint32_t>(height));
  ihdr.insert(ihdr.end(), {bitDepth, colorType, 0, 0, 0});
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  return png;
}

std::vector<std::uint8_t> BuildDib32NoMask(int size,
                                           const std::function<bool(int x, int y)>& clear) {
  std::vector<std::uint8_t> dib(40 + static_cast<std::size_t>(size * size * 4), 0);
  PutU32(&dib[0], 40);
  PutU32(&dib[4], static_cast<std::uint32_t>(size));
  PutU32(&dib[8], static_cast<std::uint32_t>(2 * size));
  PutU16(&dib[12], 1);
  PutU16(&dib[14], 32);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Rows bottom-up, each pixel B, G, R, A.
      std::uint8_t* p = &dib[40 + static_cast<std::size_t>(((size - 1 - y) * size + x) * 4)];
      p[0] = 10, p[1] = 20, p[2] = 200;
      p[3] = clear(x, y) ? 0 : 255;
    }
  return dib;
}

}  // namespace gw::test
