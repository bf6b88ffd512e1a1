/*
 * Turns a picture description into the bytes of a BMP file, or into a run-length stream that can
 * stand in for its rows. BuildBmp works out every offset first, allocates the whole file as zeros
 * and then fills in headers, table and rows, so whatever it skips stays 0. RunLength stores what
 * EncodeRle makes of a spec in that same spec, and BuildBmp then copies the stream in as it
 * stands. EncodeRle and BuildBmp take their pixels from the same function, which keeps the two
 * forms of a picture comparable. Requests a format cannot hold raise std::logic_error, file
 * trouble std::runtime_error.
 */
#include "support/bmp_builder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/byte_order.h"

namespace gw::test {

// Above 8 bits the table is empty, so BuildBmp puts the pixels straight after the header and
// masks.
std::vector<TColor> DefaultTable(int bitCount) {
  std::vector<TColor> table;
  if (bitCount > 8) return table;
  const int n = 1 << bitCount;
  if (bitCount == 4) {
    // The classic 16-colour palette, black first and white last.
    return {RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
            RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(128, 128, 128),
            RGB(192, 192, 192), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
            RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
  }
  // Red is the index itself, which keeps the entries distinct; entry 7 is (7, 3, 195), since 7 *
  // 37 = 259 and 7 * 101 = 707 wrap at 256.
  for (int i = 0; i < n; ++i)
    table.push_back(RGB(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>((i * 37) & 255),
                        static_cast<std::uint8_t>((i * 101) & 255)));
  return table;
}

std::uint32_t DefaultPixel(int x, int y, int bitCount) {
  if (bitCount > 8)
    return RGB(static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 5), 77);
  // At 4 bits (5, 3) gives 30 % 16 = 14. As 3 shares no factor with a power of two, any 2^bitCount
  // neighbours in a row take every index once.
  return static_cast<std::uint32_t>(x * 3 + y * 5) % (1u << bitCount);
}

BmpSpec Bmp16() {
  return BmpSpec{};
}
BmpSpec Bmp256() {
  BmpSpec s;
  s.width = s.height = 48;
  s.bitCount = 8;
  return s;
}

std::vector<std::uint8_t> BuildBmp(const BmpSpec& s) {
  const bool core = s.headerSize == 12;
  std::vector<TColor> table = s.colorTable.empty() ? DefaultTable(s.bitCount) : s.colorTable;
  // A count within the table cuts it short; a larger one reaches only the header, which then
  // claims more colours than the file holds.
  if (s.clrUsed && *s.clrUsed <= table.size()) table.resize(*s.clrUsed);
  const std::size_t entry = core ? 3 : 4;
  // Masks need room of their own only after a 40-byte header. A longer one already has space for
  // them at offset 40, so the same write below serves both.
  const std::size_t masks = s.headerSize <= 40 ? s.bitFieldMasks.size() * 4 : 0;
  const std::size_t tableAt = 14 + s.headerSize + masks;
  // The default spec gives 14 + 40 + 16 * 4 = 118 here, and with 32 rows of 16 bytes a file of 630
  // bytes.
  const std::size_t pixelsAt = tableAt + table.size() * entry + s.gapBeforePixels;
  // Rows are padded to 4 bytes: 5 pixels at 4 bits are 20 bits, (20 + 31) / 32 = 1 word, so 4
  // bytes.
  const std::size_t stride = (static_cast<std::size_t>(s.width) * s.bitCount + 31) / 32 * 4;
  const std::size_t rows = static_cast<std::size_t>(s.height < 0 ? -s.height : s.height);
  const std::size_t pixelBytes = s.rleStream ? s.rleStream->size() : stride * rows;
  std::vector<std::uint8_t> f(pixelsAt + pixelBytes, 0);
  std::uint32_t compression = s.compression;
  if (s.rleStream && compression == 0) compression = s.bitCount == 4 ? 2 : 1;  // RLE4 : RLE8

  f[0] = 'B';
  f[1] = 'M';
  PutU32(&f[2], static_cast<std::uint32_t>(f.size()));
  // An offBits given by the caller changes this field alone; the pixels still go to pixelsAt.
  PutU32(&f[10], s.offBits.value_or(static_cast<std::uint32_t>(pixelsAt)));
  std::uint8_t* h = &f[14];
  PutU32(h, s.headerSize);
  // The 12-byte header has 16-bit dimensions and ends after the bit count, so compression,
  // sizeImage, clrUsed and masks are not written for it.
  if (core) {
    PutU16(h + 4, static_cast<std::uint16_t>(s.width));
    PutU16(h + 6, static_cast<std::uint16_t>(s.height));
    PutU16(h + 8, s.planes);
    PutU16(h + 10, static_cast<std::uint16_t>(s.bitCount));
  } else {
    PutU32(h + 4, static_cast<std::uint32_t>(s.width));
    PutU32(h + 8, static_cast<std::uint32_t>(s.topDown ? -s.height : s.height));
    PutU16(h + 12, s.planes);
    PutU16(h + 14, static_cast<std::uint16_t>(s.bitCount));
    PutU32(h + 16, compression);
    PutU32(h + 20, s.sizeImage.value_or(static_cast<std::uint32_t>(pixelBytes)));
    PutU32(h + 32, s.clrUsed.value_or(0));
    for (std::size_t i = 0; i < s.bitFieldMasks.size(); ++i)
      PutU32(h + 40 + 4 * i, s.bitFieldMasks[i]);
  }
  for (std::size_t i = 0; i < table.size(); ++i) {
    std::uint8_t* e = &f[tableAt + i * entry];
    e[0] = GetBValue(table[i]);
    e[1] = GetGValue(table[i]);
    e[2] = GetRValue(table[i]);
  }
  if (s.rleStream) {
    std::copy(s.rleStream->begin(), s.rleStream->end(), f.begin() + static_cast<long>(pixelsAt));
    return f;
  }
  for (std::size_t row = 0; row < rows; ++row) {
    // The file's first row is the picture's bottom one unless topDown: with 32 rows, row 0 holds y
    // = 31.
    const int y = s.topDown ? static_cast<int>(row) : static_cast<int>(rows - 1 - row);
    std::uint8_t* p = &f[pixelsAt + row * stride];
    for (int x = 0; x < s.width; ++x) {
      const std::uint32_t v = s.pixel ? s.pixel(x, y) : DefaultPixel(x, y, s.bitCount);
      // Only 16 and 32 bits look at word; at other depths it is ignored and pixel decides.
      if (s.word && s.bitCount == 16) {
        PutU16(p + 2 * x, static_cast<std::uint16_t>(s.word(x, y)));
        continue;
      }
      if (s.word && s.bitCount == 32) {
        PutU32(p + 4 * x, s.word(x, y));
        continue;
      }
      switch (s.bitCount) {
        case 1:
          // The leftmost pixel takes the top bit: x = 10 lands in byte 1, shifted by 5. The |=
          // here and at 4 bits relies on the buffer starting as zeros.
          p[x / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - x % 8));
          break;
        case 4:
          p[x / 2] |= static_cast<std::uint8_t>((v & 15) << (x % 2 ? 0 : 4));
          break;
        case 8:
          p[x] = static_cast<std::uint8_t>(v);
          break;
        case 16: {  // 5-5-5
          // Each channel keeps its top 5 bits, with red highest: pure red, 255, becomes 31 << 10 =
          // 0x7C00.
          const std::uint16_t px = static_cast<std::uint16_t>(
              ((GetRValue(v) >> 3) << 10) | ((GetGValue(v) >> 3) << 5) | (GetBValue(v) >> 3));
          PutU16(p + 2 * x, px);
          break;
        }
        case 24:
        case 32: {
          // At 32 bits the fourth byte of each pixel stays 0; word is the way to set it.
          const std::size_t bpp = static_cast<std::size_t>(s.bitCount / 8);
          p[bpp * x] = GetBValue(v);
          p[bpp * x + 1] = GetGValue(v);
          p[bpp * x + 2] = GetRValue(v);
          break;
        }
        default:
          throw std::logic_error("bit count the builder cannot write");
      }
    }
  }
  return f;
}

namespace rle {

// A count of 0 would turn the pair into an escape code, hence the lower limit.
Stream Run(int count, std::uint8_t value) {
  if (count < 1 || count > 255) throw std::logic_error("an encoded run holds 1 to 255 pixels");
  return {static_cast<std::uint8_t>(count), value};
}
Stream EndOfLine() {
  return {0, 0};
}
Stream EndOfBitmap() {
  return {0, 1};
}
Stream Delta(int right, int up) {
  return {0, 2, static_cast<std::uint8_t>(right), static_cast<std::uint8_t>(up)};
}

namespace {
// After a 0 byte, the values 0, 1 and 2 mean end of line, end of bitmap and delta, so an absolute
// run cannot be shorter than 3.
void CheckAbsolute(std::size_t n) {
  if (n < 3 || n > 255) throw std::logic_error("an absolute run holds 3 to 255 pixels");
}
}  // namespace

Stream Absolute8(const std::vector<std::uint8_t>& indices) {
  CheckAbsolute(indices.size());
  Stream out = {0, static_cast<std::uint8_t>(indices.size())};
  out.insert(out.end(), indices.begin(), indices.end());
  // The two leading bytes are even in number, so the total is odd just when the pixel bytes are: 3
  // indices give 0 3 a b c 0.
  if (out.size() % 2) out.push_back(0);
  return out;
}
Stream Absolute4(const std::vector<std::uint8_t>& indices) {
  CheckAbsolute(indices.size());
  Stream out = {0, static_cast<std::uint8_t>(indices.size())};
  for (std::size_t i = 0; i < indices.size(); i += 2) {
    // An odd count leaves the last low nibble 0: 5 indices take 3 bytes, then one more of padding.
    const std::uint8_t low = i + 1 < indices.size() ? indices[i + 1] & 15 : 0;
    out.push_back(static_cast<std::uint8_t>((indices[i] & 15) << 4 | low));
  }
  if (out.size() % 2) out.push_back(0);
  return out;
}
Stream Join(std::initializer_list<Stream> parts) {
  Stream out;
  for (const Stream& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace rle

std::vector<std::uint8_t> EncodeRle(const BmpSpec& s) {
  if (s.bitCount != 4 && s.bitCount != 8) throw std::logic_error("RLE is for 4 or 8 bits");
  const bool four = s.bitCount == 4;
  const int width = s.width, height = s.height;
  rle::Stream out;
  auto append = [&](const rle::Stream& part) { out.insert(out.end(), part.begin(), part.end()); };
  std::vector<std::uint8_t> literal;
  // Writes out the pixels collected since the last encoded run. A remainder of 1 or 2 is too short
  // for an absolute run and becomes single-pixel runs: 256 literals give one absolute run of 254
  // and two runs of 1.
  auto flush = [&] {
    for (std::size_t at = 0; at < literal.size();) {
      const std::size_t n = std::min<std::size_t>(literal.size() - at, 254);
      const std::vector<std::uint8_t> chunk(literal.begin() + static_cast<long>(at),
                                            literal.begin() + static_cast<long>(at + n));
      if (n >= 3) {
        append(four ? rle::Absolute4(chunk) : rle::Absolute8(chunk));
      } else {
        // A run of one RLE4 pixel draws the high nibble only, so the index is shifted there.
        for (std::uint8_t v : chunk)
          append(rle::Run(1, four ? static_cast<std::uint8_t>(v << 4) : v));
      }
      at += n;
    }
    literal.clear();
  };
  // The stream runs bottom-up whatever topDown says. The height has to be positive: at 0 or below
  // the loop writes nothing, not even the end of bitmap.
  for (int y = height - 1; y >= 0; --y) {  // bottom row first
    std::vector<std::uint8_t> v(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
      v[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(
          (s.pixel ? s.pixel(x, y) : DefaultPixel(x, y, s.bitCount)) & (four ? 15 : 255));
    for (std::size_t x = 0; x < v.size();) {
      // The run at x: one index repeated (RLE8), or two alternating (RLE4).
      std::size_t n = 0;
      while (x + n < v.size() && n < 255 && v[x + n] == v[x + (four ? (n & 1) : 0)]) ++n;
      // In RLE4 the first two pixels always match themselves, so 3 is the first length that shows
      // a repeat; it also guarantees that v[x + 1] exists below. The row 1 2 1 2 2 gives a run of
      // 4 with value 0x12 and leaves the last 2 as a literal.
      if (n < 3) {
        literal.push_back(v[x++]);
        continue;
      }
      // Literals collected so far lie to the left of this run and must come out before it.
      flush();
      const std::uint8_t value = four ? static_cast<std::uint8_t>(v[x] << 4 | v[x + 1]) : v[x];
      append(rle::Run(static_cast<int>(n), value));
      x += n;
    }
    flush();
    // Row 0 comes last and closes with the end of bitmap alone.
    append(y > 0 ? rle::EndOfLine() : rle::EndOfBitmap());
  }
  return out;
}

// Takes a copy, so the caller's spec stays uncompressed and both forms can be built side by side.
BmpSpec RunLength(BmpSpec spec) {
  spec.rleStream = EncodeRle(spec);
  return spec;
}

namespace {
// Paths are UTF-8, as everywhere in the program; a narrow name on Windows would be taken
// in the ANSI code page.
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
}  // namespace

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state that the write keeps, so this one test
  // covers both.
  if (!out) throw std::runtime_error("cannot write fixture " + path);
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Only 32 selects the 16-colour picture; any other size gets the 48 x 48 one, so pass 32 or 48. At
// 32 there are 4 blocks a row, and pixel (9, 17) has index 1 + 4 * 2 = 9.
BmpSpec BlockPicture(int size) {
  BmpSpec spec = size == 32 ? Bmp16() : Bmp256();
  const int blocksPerRow = size / kBlock;
  spec.pixel = [blocksPerRow](int x, int y) {
    return static_cast<std::uint32_t>(x / kBlock + blocksPerRow * (y / kBlock));
  };
  return spec;
}

}  // namespace gw::test
