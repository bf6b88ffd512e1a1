#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/icon_core.h"
#include "core/icon_encoder.h"
#include "core/icon_layout.h"
#include "core/icon_set.h"
#include "platform/bmp_codec.h"
#include "platform/byte_order.h"
#include "platform/file_replace.h"
#include "platform/picture_file.h"
#include "platform/temp_copy.h"

namespace gw {

std::array<std::uint8_t, icon::kHeaderSize> IconHeader(const IconKind& v) {
  std::array<std::uint8_t, icon::kHeaderSize> h{};
  std::uint8_t* p = h.data();
  PutU16(p + ico::kIdReserved, 0);
  PutU16(p + ico::kIdType, ico::kTypeIcon);
  PutU16(p + ico::kIdCount, 1);
  std::uint8_t* e = p + icon::kEntryAt;
  e[ico::kBWidth] = static_cast<std::uint8_t>(v.size);
  e[ico::kBHeight] = static_cast<std::uint8_t>(v.size);
  e[ico::kBColorCount] = v.bitCount == 4 ? 16 : 0;  // 0 means 256
  e[ico::kBReserved] = 0;
  PutU16(e + ico::kWPlanes, 0);
  PutU16(e + ico::kWBitCount, 0);
  const std::size_t bytesInRes = bmp::kInfoHeaderSize + v.tableBytes + v.pixelBytes + v.maskBytes;
  PutU32(e + ico::kDwBytesInRes, static_cast<std::uint32_t>(bytesInRes));
  PutU32(e + ico::kDwImageOffset, icon::kImageOffset);
  // The height covers the XOR image and the AND mask together.
  std::uint8_t* b = p + icon::kImageOffset;
  PutU32(b + bmp::kBiSize, bmp::kInfoHeaderSize);
  PutU32(b + bmp::kBiWidth, static_cast<std::uint32_t>(v.size));
  PutU32(b + bmp::kBiHeight, static_cast<std::uint32_t>(2 * v.size));
  PutU16(b + bmp::kBiPlanes, 1);
  PutU16(b + bmp::kBiBitCount, static_cast<std::uint16_t>(v.bitCount));
  PutU32(b + bmp::kBiCompression, bmp::kBiRgb);
  PutU32(b + bmp::kBiSizeImage, static_cast<std::uint32_t>(v.pixelBytes + v.maskBytes));
  PutU32(b + bmp::kBiClrUsed, v.bitCount == 4 ? 0 : 256);
  return h;
}

Picture IconImage(const Picture& source, const Mask& marks, const Mask& kept,
                  const std::optional<BlackEntry>& black) {
  Picture image = source;
  if (!black) return image;
  const auto index = static_cast<std::uint32_t>(black->index);
  marks.ForEachMarked(source.Width(), source.Height(), [&](int x, int y) {
    if (!kept.IsMarked(x, y)) image.SetRawPixel(x, y, index);
  });
  return image;
}

std::vector<std::uint8_t> EncodeIcon(const IconKind& k, std::span<const std::uint8_t> table,
                                     std::span<const std::uint8_t> pixels, const Mask& marks,
                                     const std::optional<BlackEntry>& black) {
  if (table.size() < k.tableBytes || pixels.size() < k.pixelBytes)
    throw std::invalid_argument("EncodeIcon: the table or the rows are short of the kind's");
  std::vector<std::uint8_t> file(k.fileSize);
  const auto header = IconHeader(k);
  std::copy(header.begin(), header.end(), file.begin());
  const auto tableAt = file.begin() + static_cast<std::ptrdiff_t>(k.tableAt);
  std::copy_n(table.begin(), k.tableBytes, tableAt);
  // Only the freed entry leaves the source's table: no opaque pixel uses it.
  if (black && black->kind == BlackEntry::Kind::FreedEntry) {
    const std::size_t at = static_cast<std::size_t>(black->index) * icon::kRgbQuadSize;
    if (at + icon::kRgbQuadSize <= k.tableBytes)
      std::fill_n(tableAt + static_cast<std::ptrdiff_t>(at), icon::kRgbQuadSize, 0);
  }
  std::copy_n(pixels.begin(), k.pixelBytes, file.begin() + static_cast<std::ptrdiff_t>(k.pixelsAt));
  marks.PackAndMask(k, std::span(file).subspan(k.maskAt, k.maskBytes));
  return file;
}

std::optional<BlackEntry> IconCore::EntryForTransparentCells() const {
  if (!NeedsBlackEntry()) return std::nullopt;
  const std::vector<TColor>& table = source_.ColorTable();
  const int nearest = source_.NearestIndex(clBlack);
  // With a pure black in the table, or no table to spare an entry of, no pixel need be read.
  // An icon's table is kept as it came: another tool's icon saves with its own colours, and
  // in a reopened icon of ours the entries only its transparent cells used look free, so
  // each save would give up one more.
  if (sourceIsIcon_ || !source_.IsBitmap() || !source_.HasColorTable() ||
      table[static_cast<std::size_t>(nearest)] == clBlack)
    return ChooseBlackEntry(table, UsedEntries{}.set(), nearest);

  // The saved image keeps the source's own index in every opaque cell, so an entry that only
  // marked cells use is as free as one no cell uses: every pixel is counted, then the marked
  // ones are taken off again. Plain counts per entry: the bitset's checked set() costs more
  // than the walk itself.
  std::array<int, 256> uses{};
  // The rows of a palette bitmap lie one after the other.
  const std::uint8_t* indices = source_.IndexRow(0);
  const std::size_t count =
      static_cast<std::size_t>(source_.Width()) * static_cast<std::size_t>(source_.Height());
  for (std::size_t i = 0; i < count; ++i) ++uses[indices[i]];
  mask_.ForEachMarked(source_.Width(), source_.Height(),
                      [&](int x, int y) { --uses[source_.IndexRow(y)[x]]; });
  UsedEntries used;
  for (std::size_t i = 0; i < uses.size(); ++i) used[i] = uses[i] > 0;
  return ChooseBlackEntry(table, used, nearest);
}

bool IconCore::NeedsBlackEntry() const {
  if (!sourceIsIcon_) return mask_.Any();
  bool needs = false;
  mask_.ForEachMarked(CellColumns(), CellRows(),
                      [&](int x, int y) { needs = needs || !keptMarks_.IsMarked(x, y); });
  return needs;
}

void IconCore::DoSaveIcon(const std::string& path) {
  // The icon's folder first, before any other step: the copy is made there and the icon put
  // in place relative to it, so a folder of the path swapped meanwhile changes nothing.
  const PlacedFile target = PlaceFile(path, true);
  const IconKind& v = VariantFor(bitCount_);
  const std::optional<BlackEntry> black = EntryForTransparentCells();
  // The working copy is what the view shows; the icon is made from the source and the marks
  // alone, so it never depends on whether the view was rebuilt since the last edit.
  const TempCopyContents copy = MakeTempCopy(IconImage(source_, mask_, keptMarks_, black), target,
                                             sourceFileName_, v.tableBytes, v.pixelBytes);
  std::vector<std::uint8_t> icon = EncodeIcon(v, copy.table, copy.pixels, mask_, black);
  const bool cursor = ExtensionOf(path) == "cur";
  if (cursor || !wholeFile_.empty()) {
    // The one-image icon's image, behind its directory, is the edited image of the set.
    std::vector<SetEntry> entries = wholeFile_.empty() ? std::vector<SetEntry>(1) : wholeFile_;
    SetEntry& edited = entries[wholeFile_.empty() ? 0 : editedAt_];
    const std::uint16_t hotspotX = edited.hotspotX, hotspotY = edited.hotspotY;
    edited = SetEntry::Stored(
        std::vector<std::uint8_t>(icon.begin() + static_cast<std::ptrdiff_t>(icon::kImageOffset),
                                  icon.end()),
        v.size, v.size, static_cast<unsigned>(v.bitCount), false);
    edited.hotspotX = hotspotX;
    edited.hotspotY = hotspotY;
    icon = EncodeIconSet(entries, cursor);
  }
  ReplaceFileWith(target, icon);
  lastSaveBlackEntry_ = black;
}

}  // namespace gw
