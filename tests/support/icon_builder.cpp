/*
 * Writes small icon, WMF and EMF files into memory at fixed byte offsets. An icon starts as a
 * 22-byte directory with one entry, followed by the image: header, table, colour rows and AND
 * mask. BuildIcoFrom takes its image from BuildBmp, and ListedTwice reworks a finished icon so
 * that two entries share one image. The metafiles are headers with no drawing records.
 */
#include "support/icon_builder.h"

#include <stdexcept>

#include "platform/byte_order.h"

namespace gw::test {

std::vector<std::uint8_t> BuildIco(int width, int height, int bitCount) {
  const std::size_t table = bitCount <= 8 ? (std::size_t{4} << bitCount) : 0;
  const std::size_t stride = (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
  const std::size_t maskStride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
  const std::size_t image = 40 + table + (stride + maskStride) * height;
  std::vector<std::uint8_t> f(22 + image, 0);
  PutU16(&f[2], 1);
  PutU16(&f[4], 1);
  // A size of 256 wraps to 0 in these bytes, which is how the icon format writes 256.
  f[6] = static_cast<std::uint8_t>(width);
  f[7] = static_cast<std::uint8_t>(height);
  PutU32(&f[14], static_cast<std::uint32_t>(image));
  PutU32(&f[18], 22);
  std::uint8_t* h = &f[22];
  PutU32(h, 40);
  PutU32(h + 4, static_cast<std::uint32_t>(width));
  PutU32(h + 8, static_cast<std::uint32_t>(2 * height));
  PutU16(h + 12, 1);
  PutU16(h + 14, static_cast<std::uint16_t>(bitCount));
  for (std::size_t i = 0; i < table / 4; ++i) h[40 + 4 * i + 1] = static_cast<std::uint8_t>(i * 16);
  // AND mask: the top row is stored last; set its leftmost bit.
  f[22 + 40 + table + stride * height + maskStride * (height - 1)] = 0x80;
  return f;
}

std::vector<std::uint8_t> BuildIcoFrom(const BmpSpec& spec,
                                       const std::function<bool(int x, int y)>& masked) {
  if (spec.headerSize == 12 || spec.topDown || spec.gapBeforePixels != 0 || spec.bitCount > 8)
    throw std::logic_error("an icon image the builder cannot write");
  const std::vector<std::uint8_t> bmp = BuildBmp(spec);
  // Measured before the mask is added: for the default spec, 630 bytes less an offset of 118
  // leaves 512.
  const std::size_t xorSize = bmp.size() - U32(Bytes(bmp.data(), bmp.size()), 10);
  const std::size_t maskStride = (static_cast<std::size_t>(spec.width) + 31) / 32 * 4;
  std::vector<std::uint8_t> f(22, 0);
  f.insert(f.end(), bmp.begin() + 14, bmp.end());
  for (int row = 0; row < spec.height; ++row) {  // bottom row first
    const int y = spec.height - 1 - row;
    std::vector<std::uint8_t> bits(maskStride, 0);
    for (int x = 0; x < spec.width; ++x)
      if (masked(x, y)) bits[static_cast<std::size_t>(x / 8)] |= 0x80 >> (x % 8);
    f.insert(f.end(), bits.begin(), bits.end());
  }
  PutU16(&f[2], 1);
  PutU16(&f[4], 1);
  f[6] = static_cast<std::uint8_t>(spec.width);
  f[7] = static_cast<std::uint8_t>(spec.height);
  // 256 colours do not fit in a byte and are written as 0.
  f[8] = static_cast<std::uint8_t>(spec.bitCount < 8 ? 1 << spec.bitCount : 0);
  PutU16(&f[10], 1);
  PutU16(&f[12], static_cast<std::uint16_t>(spec.bitCount));
  PutU32(&f[14], static_cast<std::uint32_t>(f.size() - 22));
  PutU32(&f[18], 22);
  // Taken after the last insert, which may move the buffer. The writes below replace the plain
  // height and the image size that BuildBmp put there.
  std::uint8_t* h = &f[22];
  PutU32(h + 8, static_cast<std::uint32_t>(2 * spec.height));
  PutU32(h + 20, static_cast<std::uint32_t>(xorSize));
  PutU32(h + 24, 2835);
  PutU32(h + 28, 2835);
  return f;
}

std::vector<std::uint8_t> ListedTwice(const std::vector<std::uint8_t>& ico) {
  std::vector<std::uint8_t> f = ico;
  const std::vector<std::uint8_t> entry(ico.begin() + 6, ico.begin() + 22);
  f.insert(f.begin() + 22, entry.begin(), entry.end());
  PutU16(&f[4], 2);
  // The new entry pushes the image from 22 to 38, and both entries must point there. ico must hold
  // a single entry with its image at 22, as the builders above make it.
  PutU32(&f[18], 22 + 16);
  PutU32(&f[34], 22 + 16);
  return f;
}

std::vector<std::uint8_t> BuildPlaceableWmf(int left, int top, int right, int bottom, int inch) {
  std::vector<std::uint8_t> f(22 + 18, 0);
  PutU32(&f[0], 0x9AC6CDD7);
  PutU16(&f[6], static_cast<std::uint16_t>(left));
  PutU16(&f[8], static_cast<std::uint16_t>(top));
  PutU16(&f[10], static_cast<std::uint16_t>(right));
  PutU16(&f[12], static_cast<std::uint16_t>(bottom));
  PutU16(&f[14], static_cast<std::uint16_t>(inch));
  // The checksum is the XOR of the first ten 16-bit words, so it has to come after the fields
  // above are set.
  std::uint16_t sum = 0;
  for (int at = 0; at < 20; at += 2)
    sum ^= U16(Bytes(f.data(), f.size()), static_cast<std::size_t>(at));
  PutU16(&f[20], sum);
  PutU16(&f[22], 1);  // mtType: in memory
  PutU16(&f[24], 9);  // mtHeaderSize in words
  PutU16(&f[26], 0x300);
  return f;
}

std::vector<std::uint8_t> BuildEmf(int left, int top, int right, int bottom) {
  std::vector<std::uint8_t> f(88, 0);
  PutU32(&f[0], 1);
  PutU32(&f[4], 88);
  PutU32(&f[8], static_cast<std::uint32_t>(left));
  PutU32(&f[12], static_cast<std::uint32_t>(top));
  PutU32(&f[16], static_cast<std::uint32_t>(right));
  PutU32(&f[20], static_cast<std::uint32_t>(bottom));
  PutU32(&f[40], 0x464D4520);
  // The header is the whole file, so the record size and the file size are both 88.
  PutU32(&f[48], 88);
  return f;
}

}  // namespace gw::test
