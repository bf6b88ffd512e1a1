/*
 * Turns the images of an icon or cursor file into editable palette pictures or untouched bytes,
 * and writes them back as one file. Reading goes from the directory to each image's header, and
 * pixels are decoded only for an image that fits the encoder's own layout. An entry's marks are
 * its transparency: the marking methods change them, and the DIB encoder turns them into the AND
 * mask and into black cells. A separate copy of the marks an image arrived with lets those cells
 * keep their palette index. Writing checks the whole list first, then encodes, then lays out the
 * directory and the image bytes.
 */
#include "core/icon_set.h"

#include <algorithm>
#include <array>

#include "core/icon_layout.h"
#include "platform/bmp_codec.h"
#include "platform/errors.h"
#include "platform/icon_directory.h"
#include "platform/messages.h"

namespace gw {

namespace {

constexpr std::size_t kInfoHeaderSize = bmp::kInfoHeaderSize;

// A side of 256 does not fit the one-byte field and is written as 0; 48 is written as 48. The
// caller has already refused sides below 1 or above the maximum, so the cast loses nothing.
std::uint8_t DirectorySide(int side) {
  return side >= ico::kMaxSide ? 0 : static_cast<std::uint8_t>(side);
}

// bColorCount: the table's size below 8 bits; 0 for 8 bits and up, where the byte cannot
// hold it.
std::uint8_t DirectoryColorCount(unsigned bitCount) {
  // 1 bit gives 2 and 4 bits give 16.
  return bitCount < 8 ? static_cast<std::uint8_t>(1u << bitCount) : 0;
}

// DIB rows are padded to whole 4-byte units: a 48-pixel mask row needs 6 bytes and takes 8. The
// XOR rows and the AND mask rows both get their length here, so their offsets agree.
std::size_t Stride(int width, unsigned bitCount) {
  return static_cast<std::size_t>(bmp::RowStride(static_cast<std::uint64_t>(width), bitCount));
}

// Tells only whether cell i came in transparent, not whether it is marked now; callers test the
// current mark as well. i counts row by row from the top, as in marks.
bool Kept(const SetEntry& e, std::size_t i) {
  return !e.keptMarks.empty() && e.keptMarks[i] != 0;
}

// Picks the palette entry that newly transparent cells are written with. Without such a cell there
// is no choice to make and the table stays as it is.
std::optional<BlackEntry> ChooseBlack(const SetEntry& e) {
  bool needed = false;
  // Cells that came marked keep their own index, so an icon opened and saved without new marks
  // needs no black entry.
  for (std::size_t i = 0; i < e.marks.size() && !needed; ++i) needed = e.marks[i] && !Kept(e, i);
  if (!needed) return std::nullopt;
  const std::vector<TColor>& table = e.picture.ColorTable();
  const int nearest = e.picture.NearestIndex(clBlack);
  // Passing every entry as used leaves none that could be given up. That holds for an icon's
  // table, and for a table that already has exact black there is no need to free one, so the pixel
  // scan is skipped.
  if (e.sourceIsIcon || table[static_cast<std::size_t>(nearest)] == clBlack)
    return ChooseBlackEntry(table, UsedEntries{}.set(), nearest);
  // Marked cells are counted too, so an entry found only under transparent cells still counts as
  // used.
  std::array<bool, 256> seen{};
  for (int y = 0; y < e.height; ++y) {
    const std::uint8_t* row = e.picture.IndexRow(y);
    for (int x = 0; x < e.width; ++x) seen[row[x]] = true;
  }
  UsedEntries used;
  for (std::size_t i = 0; i < seen.size(); ++i) used[i] = seen[i];
  return ChooseBlackEntry(table, used, nearest);
}

}  // namespace

std::string KindText(int width, int height, unsigned bitCount) {
  return std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(bitCount) +
         (bitCount == 1 ? " bit" : " bits");
}

// Size and depth are read before the picture is moved from; moving it earlier would leave them to
// be read from an emptied object.
SetEntry SetEntry::FromPicture(Picture picture, bool sourceIsIcon) {
  SetEntry e;
  e.width = picture.Width();
  e.height = picture.Height();
  e.bitCount = static_cast<unsigned>(picture.BitDepth());
  e.picture = std::move(picture);
  e.marks.assign(static_cast<std::size_t>(e.width) * static_cast<std::size_t>(e.height), 0);
  e.sourceIsIcon = sourceIsIcon;
  return e;
}

// The picture and the marks stay empty, which is what makes the marking methods do nothing on such
// an entry. The bytes must not be empty, since IsStored tells the two kinds apart by them.
SetEntry SetEntry::Stored(std::vector<std::uint8_t> bytes, int width, int height, unsigned bitCount,
                          bool isPng) {
  SetEntry e;
  e.stored = std::move(bytes);
  e.width = width;
  e.height = height;
  e.bitCount = bitCount;
  e.isPng = isPng;
  return e;
}

// False outside the image and for a stored entry. In a 32-pixel-wide image, cell (3, 2) is mark 2
// * 32 + 3 = 67.
bool SetEntry::IsMarked(int x, int y) const {
  return Inside(x, y) && !marks.empty() &&
         marks[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x)] != 0;
}

void SetEntry::Toggle(int x, int y) {
  if (!Inside(x, y) || marks.empty()) return;
  std::uint8_t& m = marks[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)];
  // keptMarks is left alone, so a cell that came transparent, cleared and then marked again, still
  // gets its original index on saving.
  m = m ? 0 : 1;
}

void SetEntry::MarkMatching(int x, int y) {
  // These tests come before the pixel is read: a stored entry has no picture to read, and a
  // transparent cell's colour is hidden, so matching it would mark cells for no visible reason.
  if (!Inside(x, y) || IsMarked(x, y) || marks.empty()) return;
  MarkColor(picture.Pixel(x, y));
}

namespace {

// Marks every pixel whose index is one of entries; returns how many have such an index.
int MarkEntries(SetEntry& e, const std::array<bool, 256>& entries) {
  int count = 0;
  for (int y = 0; y < e.height; ++y) {
    const std::uint8_t* row = e.picture.IndexRow(y);
    std::uint8_t* m =
        e.marks.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(e.width);
    for (int x = 0; x < e.width; ++x)
      if (entries[row[x]]) {
        m[x] = 1;
        // Cells already marked are counted as well, so the result is the number of matching cells,
        // not of changed ones.
        ++count;
      }
  }
  return count;
}

}  // namespace

int SetEntry::MarkColor(TColor color) {
  if (marks.empty()) return 0;
  // Compare by entry: one comparison per table entry, then one pass over the indices.
  std::array<bool, 256> hit{};
  const std::vector<TColor>& table = picture.ColorTable();
  // A table may hold one colour twice; cells of both entries are then marked.
  for (std::size_t i = 0; i < table.size(); ++i) hit[i] = table[i] == color;
  return MarkEntries(*this, hit);
}

// Unlike MarkColor, this leaves alone cells that use another entry of the same colour.
int SetEntry::MarkIndex(int index) {
  if (marks.empty() || index < 0 || index > 255) return 0;
  std::array<bool, 256> hit{};
  hit[static_cast<std::size_t>(index)] = true;
  return MarkEntries(*this, hit);
}

// Needs a picture entry whose marks cover every cell. For 32 x 32 at 4 bits the table takes 64
// bytes, so pixels start at 40 + 64 = 104; 32 rows of 16 bytes put the mask at 616, and 32 mask
// rows of 4 bytes end the DIB at 744.
std::vector<std::uint8_t> EncodeSetDib(const SetEntry& e, std::optional<BlackEntry>* blackOut) {
  const unsigned bits = e.bitCount;
  const std::size_t tableBytes = (std::size_t{1} << bits) * 4;
  const std::size_t stride = Stride(e.width, bits);
  const std::size_t maskStride = Stride(e.width, 1);
  const std::size_t rows = static_cast<std::size_t>(e.height);
  const std::size_t pixelsAt = kInfoHeaderSize + tableBytes;
  const std::size_t maskAt = pixelsAt + stride * rows;
  // The zero fill matters: the packing below only sets bits with |=, and row padding, reserved
  // bytes and skipped table entries are never written.
  std::vector<std::uint8_t> dib(maskAt + maskStride * rows, 0);

  std::uint8_t* h = dib.data();
  // The height covers the XOR image and the AND mask together.
  PutU32(h + bmp::kBiSize, kInfoHeaderSize);
  PutU32(h + bmp::kBiWidth, static_cast<std::uint32_t>(e.width));
  PutU32(h + bmp::kBiHeight, static_cast<std::uint32_t>(2 * e.height));
  PutU16(h + bmp::kBiPlanes, 1);
  PutU16(h + bmp::kBiBitCount, static_cast<std::uint16_t>(bits));
  PutU32(h + bmp::kBiCompression, bmp::kBiRgb);
  // Counts the XOR rows and the mask together: 744 - 104 = 640 in the 32 x 32 case at 4 bits.
  PutU32(h + bmp::kBiSizeImage, static_cast<std::uint32_t>(dib.size() - pixelsAt));
  // As in the one-image icons: 256 spelt out at 8 bits, 0 (the full table) below.
  PutU32(h + bmp::kBiClrUsed, bits == 8 ? 256 : 0);

  const std::optional<BlackEntry> black = ChooseBlack(e);
  const std::vector<TColor>& table = e.picture.ColorTable();
  // A picture's table may be shorter than the full one; the entries left over stay zero, that is
  // black.
  for (std::size_t i = 0; i < table.size() && i < (std::size_t{1} << bits); ++i) {
    std::uint8_t* q = h + kInfoHeaderSize + 4 * i;  // RGBQUAD: blue, green, red, reserved
    const bool freed = black && black->kind == BlackEntry::Kind::FreedEntry &&
                       static_cast<std::size_t>(black->index) == i;
    // Left at zero, the freed entry becomes the black that the marked cells point to.
    if (freed) continue;
    q[0] = GetBValue(table[i]);
    q[1] = GetGValue(table[i]);
    q[2] = GetRValue(table[i]);
  }

  // The fallback 0 is never used: a cell is turned black only under the same condition that makes
  // ChooseBlack return an entry.
  const std::uint8_t blackIndex = black ? static_cast<std::uint8_t>(black->index) : 0;
  // Rows bottom-up; the leftmost pixel in the highest bits of its byte.
  for (int y = 0; y < e.height; ++y) {
    const std::uint8_t* src = e.picture.IndexRow(y);
    const std::uint8_t* m =
        e.marks.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(e.width);
    const std::size_t fromBottom = rows - 1 - static_cast<std::size_t>(y);
    std::uint8_t* out = dib.data() + pixelsAt + fromBottom * stride;
    std::uint8_t* mask = dib.data() + maskAt + fromBottom * maskStride;
    const std::size_t rowAt = static_cast<std::size_t>(y) * static_cast<std::size_t>(e.width);
    for (int x = 0; x < e.width; ++x) {
      // A cell that came transparent keeps its index in the XOR image, yet still gets its mask bit
      // below.
      const bool toBlack = m[x] && !Kept(e, rowAt + static_cast<std::size_t>(x));
      const std::uint8_t v = toBlack ? blackIndex : src[x];
      const std::size_t ux = static_cast<std::size_t>(x);
      switch (bits) {
        case 8:
          out[ux] = v;
          break;
        case 4:
          // Two pixels share a byte, the even one in the high half: x = 5 goes to the low half of
          // byte 2.
          out[ux / 2] |= static_cast<std::uint8_t>((v & 0x0F) << (ux % 2 ? 0 : 4));
          break;
        default:
          // x = 10 lands in byte 1, shifted left by 7 - 2 = 5.
          out[ux / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - ux % 8));
          break;
      }
      if (m[x]) mask[ux / 8] |= static_cast<std::uint8_t>(0x80 >> (ux % 8));
    }
  }
  if (blackOut) *blackOut = black;
  return dib;
}

std::vector<std::uint8_t> EncodeIconSet(std::span<const SetEntry> entries, bool cursor,
                                        std::vector<std::optional<BlackEntry>>* blacks) {
  // All checks run before anything is encoded or blacks is touched, so a refused list leaves the
  // caller's blacks as it was.
  if (entries.empty() || entries.size() > ico::kMaxEntries) throw GlyphError(msg::kIconInvalid);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const SetEntry& e = entries[i];
    // A directory entry holds a side of 1 to 256; a stored image larger than that has no
    // place in one.
    const bool fits = e.IsStored() ? e.width >= 1 && e.height >= 1 && e.width <= ico::kMaxSide &&
                                         e.height <= ico::kMaxSide
                                   : e.picture.IsBitmap() && e.picture.HasColorTable() &&
                                         IsSetKind(e.width, e.height, static_cast<int>(e.bitCount));
    if (!fits)
      throw GlyphError(FormatMessage(msg::kSetNotAKind, KindText(e.width, e.height, e.bitCount)));
    // A hotspot outside its image is what the checker flags: never written.
    if (cursor && (e.hotspotX >= e.width || e.hotspotY >= e.height))
      throw GlyphError(FormatMessage(
          msg::kSetHotspotOutside, std::to_string(e.hotspotX) + "," + std::to_string(e.hotspotY)));
    // Only size and depth are compared, so a PNG and a DIB of the same kind clash too.
    for (std::size_t j = 0; j < i; ++j)
      if (entries[j].width == e.width && entries[j].height == e.height &&
          entries[j].bitCount == e.bitCount)
        throw GlyphError(
            FormatMessage(msg::kSetDuplicate, KindText(e.width, e.height, e.bitCount)));
  }

  std::vector<std::vector<std::uint8_t>> images;
  images.reserve(entries.size());
  if (blacks) blacks->assign(entries.size(), std::nullopt);
  std::size_t total = ico::kIconDirSize + entries.size() * ico::kEntrySize;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const SetEntry& e = entries[i];
    // A stored entry gets an empty placeholder, which keeps images in step with entries without
    // copying its bytes; the write loop then takes them from the entry itself.
    images.push_back(e.IsStored() ? std::vector<std::uint8_t>{}
                                  : EncodeSetDib(e, blacks ? &(*blacks)[i] : nullptr));
    total += e.IsStored() ? e.stored.size() : images.back().size();
  }

  std::vector<std::uint8_t> file;
  file.reserve(total);
  // With the directory's full space taken first, the file's end is where the next image goes: two
  // entries put the first image at 6 + 2 * 16 = 38.
  file.resize(ico::kIconDirSize + entries.size() * ico::kEntrySize, 0);
  PutU16(file.data() + ico::kIdReserved, 0);
  PutU16(file.data() + ico::kIdType, cursor ? ico::kTypeCursor : ico::kTypeIcon);
  PutU16(file.data() + ico::kIdCount, static_cast<std::uint16_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const SetEntry& e = entries[i];
    const std::vector<std::uint8_t>& bytes = e.IsStored() ? e.stored : images[i];
    // Filled in before the image is appended: file's storage may move.
    const std::size_t offset = file.size();
    std::uint8_t* d = file.data() + ico::kIconDirSize + i * ico::kEntrySize;
    d[ico::kBWidth] = DirectorySide(e.width);
    d[ico::kBHeight] = DirectorySide(e.height);
    d[ico::kBColorCount] = e.isPng ? 0 : DirectoryColorCount(e.bitCount);
    d[ico::kBReserved] = 0;
    // A cursor's directory entry holds the hotspot in the two fields an icon uses for planes and
    // bit count.
    PutU16(d + ico::kWPlanes, cursor ? e.hotspotX : 1);
    PutU16(d + ico::kWBitCount, cursor ? e.hotspotY : static_cast<std::uint16_t>(e.bitCount));
    PutU32(d + ico::kDwBytesInRes, static_cast<std::uint32_t>(bytes.size()));
    PutU32(d + ico::kDwImageOffset, static_cast<std::uint32_t>(offset));
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  return file;
}

namespace {

// Decides what may be decoded and so re-encoded on saving; anything else has to stay as bytes,
// because EncodeSetDib writes just this one layout.
bool EditableImage(const ImageHeader& h) {
  const IconDibInfo& d = h.dib;
  return !h.isPng && d.plainHeader && d.fullTable && d.wholeMask &&
         IsSetKind(d.width, d.height, static_cast<int>(d.bitCount));
}

// Looks at size and depth alone, so a PNG can pass; callers pair it with EditableImage.
bool WindowKind(const ImageHeader& h) {
  return std::any_of(std::begin(kIconKinds), std::end(kIconKinds), [&](const IconKind& k) {
    return k.size == h.width && k.size == h.height && k.bitCount == static_cast<int>(h.bitCount);
  });
}

SetEntry EntryOf(Bytes bytes, const ImageHeader& h, bool decode) {
  if (!decode)
    return SetEntry::Stored(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), h.width,
                            h.height, h.bitCount, h.isPng);
  std::vector<std::uint8_t> andMask;
  SetEntry e = SetEntry::FromPicture(DecodeIconDib(bytes, andMask), true);
  // A mask of another size is ignored: the picture then has no marked cell and keptMarks stays
  // empty.
  if (andMask.size() == e.marks.size()) {
    e.marks = std::move(andMask);
    // Copied from e.marks because andMask has just been moved from.
    e.keptMarks = e.marks;
  }
  return e;
}

// The reader leaves the hotspot in the entry's planes and bitCount; for an icon those are not a
// position, so the hotspot stays 0,0.
void TakeHotspot(const IconDirectory& directory, std::size_t i, SetEntry& e) {
  if (!directory.IsCursor()) return;
  e.hotspotX = directory.entries[i].planes;
  e.hotspotY = directory.entries[i].bitCount;
}

}  // namespace

// Decodes any editable set kind, not just those the window edits, and does not compare the image
// with the file's others.
SetEntry TakeIconImage(Bytes file, std::size_t index) {
  const IconDirectory directory = ReadIconDirectory(file);
  if (index >= directory.entries.size())
    throw GlyphError(FormatMessage(msg::kSetNoSuchImage, std::to_string(index)));
  const Bytes bytes = ImageBytes(file, directory, index);
  const ImageHeader h = ReadImageHeader(bytes);
  SetEntry e = EntryOf(bytes, h, EditableImage(h));
  TakeHotspot(directory, index, e);
  return e;
}

OpenedSet OpenIconSet(Bytes file, std::optional<std::size_t> image, bool anySetKind) {
  const IconDirectory directory = ReadIconDirectory(file);
  OpenedSet set;
  set.cursor = directory.IsCursor();
  const std::size_t count = directory.entries.size();
  if (image && *image >= count)
    throw GlyphError(FormatMessage(msg::kSetNoSuchImage, std::to_string(*image)));

  // Headers only: no image but the edited one has its pixels read.
  std::vector<ImageHeader> headers;
  headers.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    headers.push_back(ReadImageHeader(ImageBytes(file, directory, i)));
  // A file whose images share bytes, or that holds two of one kind, could not be written
  // back as it is: it is not opened whole.
  for (std::size_t a = 0; a < count; ++a)
    for (std::size_t b = a + 1; b < count; ++b) {
      const IconEntry &ea = directory.entries[a], &eb = directory.entries[b];
      // Images that merely touch are accepted: one at 38 of 744 bytes ends at 782, where the next
      // may start. The sums are 64-bit, since offset plus size could wrap in 32 bits.
      if (ea.imageOffset < std::uint64_t{eb.imageOffset} + eb.bytesInRes &&
          eb.imageOffset < std::uint64_t{ea.imageOffset} + ea.bytesInRes)
        throw GlyphError(msg::kIconInvalid);
      const ImageHeader &ha = headers[a], &hb = headers[b];
      if (ha.width == hb.width && ha.height == hb.height && ha.bitCount == hb.bitCount)
        throw GlyphError(
            FormatMessage(msg::kSetDuplicate, KindText(ha.width, ha.height, ha.bitCount)));
    }
  std::optional<std::size_t> edited = image;
  // An image asked for by number is edited or refused; no other is put in its place.
  if (edited) {
    if (!EditableImage(headers[*edited]))
      throw GlyphError(FormatMessage(msg::kSetNotEditable, std::to_string(*edited)));
  } else {
    // The window's kinds are tried over the whole file first, so an editable image of another kind
    // is passed over even when it comes earlier.
    for (std::size_t i = 0; i < count && !edited; ++i)
      if (EditableImage(headers[i]) && WindowKind(headers[i])) edited = i;
    for (std::size_t i = 0; i < count && !edited && anySetKind; ++i)
      if (EditableImage(headers[i])) edited = i;
  }
  // count matches no index in the loop below, so without an editable image every entry is kept as
  // bytes.
  set.edited = edited ? *edited : count;

  set.entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    SetEntry e = EntryOf(ImageBytes(file, directory, i), headers[i], i == set.edited);
    TakeHotspot(directory, i, e);
    set.entries.push_back(std::move(e));
  }
  return set;
}

}  // namespace gw
