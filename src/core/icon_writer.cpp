#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/icon_core.h"
#include "core/icon_layout.h"
#include "platform/bmp_codec.h"
#include "platform/byte_order.h"
#include "platform/errors.h"
#include "platform/file_replace.h"
#include "platform/messages.h"
#include "platform/temp_copy.h"

namespace gw {

std::array<std::uint8_t, icon::kHeaderSize> IconHeader(const IconKind& v) {
  std::array<std::uint8_t, icon::kHeaderSize> h{};
  std::uint8_t* p = h.data();
  // ICONDIR
  PutU16(p + 0, 0);  // idReserved
  PutU16(p + 2, 1);  // idType: icon
  PutU16(p + 4, 1);  // idCount
  // ICONDIRENTRY
  p[6] = static_cast<std::uint8_t>(v.size);  // bWidth
  p[7] = static_cast<std::uint8_t>(v.size);  // bHeight
  p[8] = v.bitCount == 4 ? 16 : 0;           // bColorCount: 0 = 256
  p[9] = 0;                                  // bReserved
  PutU16(p + 10, 0);                         // wPlanes
  PutU16(p + 12, 0);                         // wBitCount
  const std::size_t bytesInRes = icon::kInfoHeaderSize + v.tableBytes + v.pixelBytes + v.maskBytes;
  PutU32(p + 14, static_cast<std::uint32_t>(bytesInRes));  // dwBytesInRes
  PutU32(p + 18, icon::kImageOffset);                      // dwImageOffset
  // BITMAPINFOHEADER; the height covers the XOR image and the AND mask together.
  std::uint8_t* b = p + icon::kImageOffset;
  PutU32(b + bmp::kBiSize, icon::kInfoHeaderSize);
  PutU32(b + bmp::kBiWidth, static_cast<std::uint32_t>(v.size));
  PutU32(b + bmp::kBiHeight, static_cast<std::uint32_t>(2 * v.size));
  PutU16(b + bmp::kBiPlanes, 1);
  PutU16(b + bmp::kBiBitCount, static_cast<std::uint16_t>(v.bitCount));
  PutU32(b + bmp::kBiCompression, bmp::kBiRgb);
  PutU32(b + bmp::kBiSizeImage, static_cast<std::uint32_t>(v.pixelBytes + v.maskBytes));
  PutU32(b + bmp::kBiClrUsed, v.bitCount == 4 ? 0 : 256);
  return h;
}

void PackAndMask(const MaskGrid& mask, const IconKind& v, std::span<std::uint8_t> out) {
  const std::size_t rowBytes = v.maskRowBytes + v.maskRowPadding;
  std::fill_n(out.begin(), v.maskBytes, std::uint8_t{0});
  // Column by column, as the marks are laid out; only marked cells set a bit.
  for (int x = 0; x < v.size; ++x) {
    const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
    const std::size_t byte = static_cast<std::size_t>(x >> 3);
    const auto& column = mask[static_cast<std::size_t>(x)];
    for (int y = 0; y < v.size; ++y)
      if (column[static_cast<std::size_t>(y)])
        out[static_cast<std::size_t>(v.size - 1 - y) * rowBytes + byte] |= bit;
  }
}

std::vector<std::uint8_t> EncodeIcon(const IconKind& k, std::span<const std::uint8_t> table,
                                     std::span<const std::uint8_t> pixels, const MaskGrid& mask) {
  std::vector<std::uint8_t> file(k.fileSize);
  const auto header = IconHeader(k);
  std::copy(header.begin(), header.end(), file.begin());
  std::copy_n(table.begin(), k.tableBytes, file.begin() + static_cast<std::ptrdiff_t>(k.tableAt));
  std::copy_n(pixels.begin(), k.pixelBytes, file.begin() + static_cast<std::ptrdiff_t>(k.pixelsAt));
  PackAndMask(mask, k, std::span(file).subspan(k.maskAt, k.maskBytes));
  return file;
}

std::optional<BlackEntry> IconCore::EntryForTransparentCells() const {
  const int w = CellColumns(), h = CellRows();
  bool anyMarked = false;
  for (int x = 0; x < w && !anyMarked; ++x)
    for (int y = 0; y < h && !anyMarked; ++y) anyMarked = Mask[x][y] != 0;
  if (!anyMarked) return std::nullopt;
  const std::vector<TColor>& table = workingCopy_.ColorTable();
  const int nearest = workingCopy_.NearestIndex(clBlack);
  // With a pure black in the table, or no table to spare an entry of, no pixel need be read.
  // An icon's table is kept as it came: another tool's icon saves with its own colours, and
  // in a reopened icon of ours the entries only its transparent cells used look free, so
  // each save would give up one more.
  if (sourceIsIcon_ || !source_.HasColorTable() || !workingCopy_.HasColorTable() ||
      table[static_cast<std::size_t>(nearest)] == clBlack)
    return ChooseBlackEntry(table, UsedEntries{}.set(), nearest);

  // Plain flags per entry while walking the pixels: the bitset's checked set() costs more
  // than the walk itself.
  std::array<bool, 256> seen{};
  // The rows of a palette bitmap lie one after the other.
  const std::uint8_t* indices = source_.IndexRow(0);
  const std::size_t count =
      static_cast<std::size_t>(source_.Width()) * static_cast<std::size_t>(source_.Height());
  for (std::size_t i = 0; i < count; ++i) seen[indices[i]] = true;
  // An opaque cell is saved as the working copy holds it, which need not be the source's own
  // entry until the next rebuild (a toggle back picks the first entry of its colour); right
  // after a rebuild it is the source's, seen above.
  if (!workingCopyIsRebuilt_) {
    const std::uint8_t* copy = workingCopy_.IndexRow(0);
    const std::size_t stride = static_cast<std::size_t>(workingCopy_.Width());
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y)
        if (!Mask[x][y])
          seen[copy[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)]] = true;
  }
  UsedEntries used;
  for (std::size_t i = 0; i < seen.size(); ++i) used[i] = seen[i];
  return ChooseBlackEntry(table, used, nearest);
}

void IconCore::DoSaveIcon(const std::string& path, const std::string& tempFolder) {
  const IconKind& v = VariantFor(BitCount);

  // The saved copy has every transparent cell black. It is blacked out in a duplicate, so
  // the working copy on screen never changes, whatever fails below.
  Picture blackedOut = workingCopy_;
  const int w = CellColumns(), h = CellRows();
  const std::optional<BlackEntry> black = EntryForTransparentCells();
  if (black) {
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y)
        if (Mask[x][y]) blackedOut.SetRawPixel(x, y, static_cast<std::uint32_t>(black->index));
  }

  TempCopyContents buffers =
      MakeTempCopy(blackedOut, tempFolder, SourceFileName, v.tableBytes, v.pixelBytes);
  // Only the freed entry leaves the source's table: no pixel but the transparent ones uses it.
  if (black && black->kind == BlackEntry::Kind::FreedEntry) {
    const std::size_t at = static_cast<std::size_t>(black->index) * icon::kRgbQuadSize;
    if (at + icon::kRgbQuadSize <= v.tableBytes)
      std::fill_n(buffers.table.begin() + static_cast<std::ptrdiff_t>(at), icon::kRgbQuadSize, 0);
  }
  ReplaceFileWith(path, EncodeIcon(v, buffers.table, buffers.pixels, Mask));
  lastSaveBlackEntry_ = black;
}

}  // namespace gw
