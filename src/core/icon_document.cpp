#include "core/icon_document.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>
#include <tuple>

#include "core/icon_layout.h"
#include "format/bmp_codec.h"
#include "format/png_check.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/placed_file.h"
#include "platform/record_file.h"

namespace gw {

namespace {

std::uint8_t DirectorySide(int side) {
  return side >= ico::kMaxSide ? 0 : static_cast<std::uint8_t>(side);
}

// bColorCount: the table's size below 8 bits; 0 for 8 bits and up, where the byte cannot
// hold it.
std::uint8_t DirectoryColorCount(unsigned bitCount) {
  return bitCount < 8 ? static_cast<std::uint8_t>(1u << bitCount) : 0;
}

bool WindowKind(const DocumentImage& image) {
  return !image.isPng &&
         IsEditableKind(image.width, image.height, static_cast<int>(image.bitCount), false);
}

bool SetKind(const DocumentImage& image) {
  return !image.isPng &&
         IsEditableKind(image.width, image.height, static_cast<int>(image.bitCount), true);
}

// Reads one image's header and finds how long it is by its own account; the entry is
// corrected where it contradicts the image. Returns the correction's words, "" for none.
// The image's bytes are the stretch of shared, which holds file.
std::string ReadImage(const std::shared_ptr<const std::vector<std::uint8_t>>& shared, Bytes file,
                      std::uint64_t directoryEnd, DocumentImage& image) {
  const IconEntry& e = image.entry;
  if (e.bytesInRes == 0)
    throw IconFileError(IconFileError::Kind::Invalid, msg::kIconInvalid, "dwBytesInRes is 0");
  if (e.imageOffset < directoryEnd)
    throw IconFileError(IconFileError::Kind::Invalid, msg::kIconInvalid,
                        "starts inside the directory (offset " + N(e.imageOffset) +
                            ", the directory ends at " + N(directoryEnd) + ")");
  if (e.imageOffset >= file.size())
    throw IconFileError(IconFileError::Kind::Truncated, msg::kStreamReadError,
                        "starts past the end of the file (offset " + N(e.imageOffset) + ", file " +
                            N(file.size()) + ")");
  // The image's header is read from all the file holds behind the offset: an entry whose
  // byte count is short of the image, or runs past the file, is judged by the image.
  const Bytes rest = file.subspan(e.imageOffset);
  const ImageHeader h = ReadImageHeader(rest);
  std::uint64_t own = 0;
  if (h.isPng) {
    own = PngLength(rest);
  } else {
    // The mask as the entry's bytes hold it, padded or not; failing that, as the file does.
    const Bytes stated = Fits(file, e.imageOffset, e.bytesInRes)
                             ? file.subspan(e.imageOffset, e.bytesInRes)
                             : Bytes{};
    const DibGeometry info = ReadDibGeometry(stated, true);
    own = info.fault == DibFault::None ? info.length : h.dib.length;
  }
  image.width = h.width;
  image.height = h.height;
  image.bitCount = h.bitCount;
  image.isPng = h.isPng;
  std::string fixed;
  std::uint64_t length = e.bytesInRes;
  if (!Fits(file, e.imageOffset, e.bytesInRes) || (own != 0 && e.bytesInRes < own)) {
    // More bytes than the entry names are kept as they are; fewer than the image needs, or
    // more than the file holds, are not.
    if (own == 0 || !Fits(file, e.imageOffset, own))
      throw IconFileError(IconFileError::Kind::Truncated, msg::kStreamReadError,
                          own == 0 ? "the PNG's chunks run past the end of the file"
                                   : "leaves the file (offset " + N(e.imageOffset) + ", " + N(own) +
                                         " bytes, file " + N(file.size()) + ")");
    fixed += "byte count " + N(e.bytesInRes) + " to " + N(own);
    length = own;
  }
  if (h.width != e.width || h.height != e.height) {
    fixed += std::string(fixed.empty() ? "" : ", ") + "size " + N(static_cast<unsigned>(e.width)) +
             "x" + N(static_cast<unsigned>(e.height)) + " to " + N(static_cast<unsigned>(h.width)) +
             "x" + N(static_cast<unsigned>(h.height));
  }
  image.bytes =
      KeptBytes(shared, static_cast<std::size_t>(e.imageOffset), static_cast<std::size_t>(length));
  return fixed;
}

// The groups of images that share a key, each in file order, found by sorting once.
template <class Key>
std::vector<std::vector<std::size_t>> GroupsOf(std::size_t count, Key key) {
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  // Ties in file order; std::sort takes no buffer of its own, as stable_sort would.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto ka = key(a), kb = key(b);
    return ka < kb || (ka == kb && a < b);
  });
  std::vector<std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i + 1;
    while (j < order.size() && key(order[j]) == key(order[i])) ++j;
    if (j - i > 1)
      groups.emplace_back(order.begin() + static_cast<std::ptrdiff_t>(i),
                          order.begin() + static_cast<std::ptrdiff_t>(j));
    i = j;
  }
  std::sort(groups.begin(), groups.end());
  return groups;
}

}  // namespace

std::string KindText(int width, int height, unsigned bitCount) {
  return std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(bitCount) +
         (bitCount == 1 ? " bit" : " bits");
}

DocumentImage DocumentImage::FromPicture(Picture picture, std::string source) {
  DocumentImage image;
  image.width = picture.Width();
  image.height = picture.Height();
  image.bitCount = static_cast<unsigned>(picture.BitDepth());
  image.source = std::move(source);
  image.editable = true;
  image.marks = gw::Mask(image.width, image.height);
  // No marks came with it: keptMarks stays a mask of no cells.
  image.picture = std::move(picture);
  return image;
}

DocumentImage DocumentImage::FromPng(std::vector<std::uint8_t> png, std::string source) {
  const PngHeader h = CheckPng(png);
  const std::size_t length = PngLength(png);
  if (length == 0)
    throw IconFileError(IconFileError::Kind::Truncated, msg::kStreamReadError,
                        "the PNG's chunks run past its end before an IEND");
  // Kept byte for byte, so a fault in its data would reach every reader of the icon.
  RequireSoundPng(Bytes(png.data(), length));
  DocumentImage image;
  image.width = image.entry.width = h.width;
  image.height = image.entry.height = h.height;
  image.bitCount = h.bitCount;
  image.isPng = true;
  image.entry.planes = 1;
  image.entry.bitCount = static_cast<std::uint16_t>(h.bitCount);
  image.bytes = std::move(png);
  image.source = std::move(source);
  return image;
}

std::vector<std::uint8_t> ReadSourceFile(const std::string& path, HeldFolders* held) {
  // Read straight into the bytes kept: a copy from a string would hold a large program
  // twice.
  try {
    return ReadWholeFileBytes(path, ico::kMaxFileSize, held);
  } catch (const InOutError&) {
    throw GlyphError(FormatMessage(msg::kCannotOpenFile, path));
  }
}

IconDocument ReadIconDocument(Bytes file) {
  return ReadIconDocument(
      std::make_shared<const std::vector<std::uint8_t>>(file.begin(), file.end()));
}

IconDocument ReadIconDocument(std::shared_ptr<const std::vector<std::uint8_t>> shared) {
  const Bytes file = shared ? Bytes(*shared) : Bytes{};
  const IconDirectory directory = ReadIconDirectory(file);
  IconDocument document;
  document.cursor_ = directory.IsCursor();
  const std::size_t count = directory.entries.size();
  const std::uint64_t directoryEnd = ico::kIconDirSize + count * ico::kEntrySize;
  document.images_.resize(count);
  std::vector<std::string> corrected;
  for (std::size_t i = 0; i < count; ++i) {
    DocumentImage& image = document.images_[i];
    image.entry = directory.entries[i];
    image.width = image.entry.width;
    image.height = image.entry.height;
    if (document.cursor_) {
      image.hotspotX = image.entry.planes;
      image.hotspotY = image.entry.bitCount;
    }
    try {
      const std::string fixed = ReadImage(shared, file, directoryEnd, image);
      if (!fixed.empty()) corrected.push_back("image " + N(i) + " (" + fixed + ")");
    } catch (const IconFileError& e) {
      document.problems_.push_back(
          {i, e.GetKind(), e.what(), "image " + N(i) + (e.Rule().empty() ? "" : ": " + e.Rule())});
    }
  }
  if (!corrected.empty()) {
    std::string line = "directory entries corrected to their images: ";
    for (std::size_t i = 0; i < corrected.size(); ++i) line += (i ? ", " : "") + corrected[i];
    document.notices_.push_back(line);
  }

  // Spans sorted by offset: overlaps and the bytes no image holds in one walk.
  // An image that cannot be read still takes the bytes its entry names, where the file has them.
  std::vector<std::uint64_t> spans(count, 0);
  std::vector<std::size_t> byOffset;
  for (std::size_t i = 0; i < count; ++i) {
    const DocumentImage& m = document.images_[i];
    spans[i] =
        !m.bytes.empty() ? m.bytes.size()
        : m.entry.imageOffset >= directoryEnd && Fits(file, m.entry.imageOffset, m.entry.bytesInRes)
            ? m.entry.bytesInRes
            : 0;
    if (spans[i] != 0) byOffset.push_back(i);
  }
  std::sort(byOffset.begin(), byOffset.end(), [&](std::size_t a, std::size_t b) {
    return std::tie(document.images_[a].entry.imageOffset, a) <
           std::tie(document.images_[b].entry.imageOffset, b);
  });
  std::uint64_t covered = 0, reach = directoryEnd;
  std::vector<std::size_t> group;
  const auto closeGroup = [&] {
    if (group.size() > 1) {
      std::sort(group.begin(), group.end());
      document.overlaps_.push_back(group);
    }
    group.clear();
  };
  for (std::size_t i : byOffset) {
    const std::uint64_t at = document.images_[i].entry.imageOffset;
    const std::uint64_t end = at + spans[i];
    if (at >= reach) {
      closeGroup();
      covered += end - at;
    } else if (end > reach) {
      covered += end - reach;
    }
    group.push_back(i);
    reach = std::max(reach, end);
  }
  closeGroup();
  std::sort(document.overlaps_.begin(), document.overlaps_.end());
  const std::uint64_t outside = file.size() - directoryEnd - covered;
  if (document.problems_.empty() && outside != 0)
    document.notices_.push_back(N(outside) + " bytes outside any image dropped");

  document.twins_ = GroupsOf(count, [&](std::size_t i) {
    const DocumentImage& m = document.images_[i];
    // Unreadable images have no kind to share.
    const bool readable = !m.bytes.empty();
    return std::tuple(!readable, readable ? m.width : static_cast<int>(i), readable ? m.height : 0,
                      readable ? m.bitCount : 0u);
  });
  std::erase_if(document.twins_, [&](const std::vector<std::size_t>& g) {
    return document.images_[g.front()].bytes.empty();
  });
  return document;
}

void IconDocument::RequireReadable() const {
  if (!problems_.empty())
    throw IconFileError(problems_.front().kind, problems_.front().message, problems_.front().rule);
}

std::optional<std::size_t> IconDocument::EditTarget(bool anySetKind) const {
  for (std::size_t i = 0; i < images_.size(); ++i)
    if (!images_[i].bytes.empty() && WindowKind(images_[i])) return i;
  for (std::size_t i = 0; i < images_.size() && anySetKind; ++i)
    if (!images_[i].bytes.empty() && SetKind(images_[i])) return i;
  return std::nullopt;
}

std::string IconDocument::WhyNotEditable(std::size_t i) const {
  const DocumentImage& image = images_.at(i);
  if (image.editable) return {};
  if (image.bytes.empty()) return "it cannot be read";
  if (image.isPng) return "it is a PNG, kept byte for byte";
  if (!SetKind(image))
    return "it is " + KindText(image.width, image.height, image.bitCount) +
           ", no kind of icon image this program writes";
  const DibGeometry d = MeasureIconDib(image.bytes);
  if (!d.plainHeader) return "its header is not the plain 40-byte one, uncompressed";
  if (!d.fullTable) return "its colour table is not full";
  if (!d.wholeMask && !d.tightMask) return "it has no AND mask";
  return {};
}

void IconDocument::OpenForEditing(std::size_t i) {
  if (i >= images_.size()) throw GlyphError(FormatMessage(msg::kSetNoSuchImage, N(i)));
  DocumentImage& image = images_[i];
  if (image.editable) return;
  const std::string why = WhyNotEditable(i);
  if (!why.empty()) throw GlyphError(FormatMessage(FormatMessage(msg::kSetNotEditable, N(i)), why));
  std::vector<std::uint8_t> andMask;
  image.picture = DecodeIconDib(image.bytes, andMask);
  image.otherLayout = MeasureIconDib(image.bytes).tightMask;
  image.marks = gw::Mask::FromAndMask(andMask, static_cast<std::size_t>(image.width), image.width,
                                      image.height);
  image.keptMarks = image.marks;
  image.editable = true;
}

gw::Mask& IconDocument::EditMarks(std::size_t i) {
  DocumentImage& image = images_.at(i);
  if (!image.editable)
    throw GlyphError(FormatMessage(FormatMessage(msg::kSetNotEditable, N(i)), WhyNotEditable(i)));
  return image.marks;
}

void IconDocument::SetHotspot(std::size_t i, int x, int y) {
  DocumentImage& image = images_.at(i);
  if (x < 0 || y < 0 || x >= image.width || y >= image.height)
    throw GlyphError(
        FormatMessage(msg::kSetHotspotOutside, std::to_string(x) + "," + std::to_string(y)));
  image.hotspotX = static_cast<std::uint16_t>(x);
  image.hotspotY = static_cast<std::uint16_t>(y);
}

void IconDocument::CameFrom(const std::string& path) {
  for (DocumentImage& image : images_) image.source = path;
  for (std::string& notice : notices_) notice = path + ": " + notice;
}

void IconDocument::Append(IconDocument added, const std::string& path) {
  // Twins that come in from the command line are refused; twins one file holds stay.
  std::set<std::tuple<int, int, unsigned>> kinds;
  for (const DocumentImage& m : images_) kinds.emplace(m.width, m.height, m.bitCount);
  for (const DocumentImage& m : added.images_)
    if (kinds.contains({m.width, m.height, m.bitCount}))
      throw GlyphError(FormatMessage(msg::kSetDuplicate, KindText(m.width, m.height, m.bitCount)));
  for (DocumentImage& image : added.images_) {
    image.source = path;
    // A cursor's hotspots stay with its images; an icon's images have none.
    if (!added.cursor_) image.hotspotX = image.hotspotY = 0;
    // A cursor's wPlanes and wBitCount hold its hotspot: in an icon its entry names the
    // image, as a cursor written into an icon has it.
    if (added.cursor_) {
      image.entry.planes = 1;
      image.entry.bitCount = static_cast<std::uint16_t>(image.bitCount);
    }
    images_.push_back(std::move(image));
  }
  for (const std::string& notice : added.notices_) notices_.push_back(path + ": " + notice);
}

std::optional<BlackEntry> ChooseBlack(const DocumentImage& image) {
  const Picture& picture = image.picture;
  if (!image.marks.Any()) return std::nullopt;  // most saves
  bool needed = !image.keptMarks.Any();
  if (!needed)
    image.marks.ForEachMarked(picture.Width(), picture.Height(), [&](int x, int y) {
      needed = needed || !image.keptMarks.IsMarked(x, y);
    });
  if (!needed) return std::nullopt;
  const std::vector<TColor>& table = picture.ColorTable();
  // With a pure black in the table, or no table to spare an entry of, no pixel need be read.
  if (image.CameFromFile() || !picture.IsBitmap() || !picture.HasColorTable() ||
      std::find(table.begin(), table.end(), clBlack) != table.end())
    return ChooseBlackEntry(table, UsedEntries{}.set(), picture.NearestIndex(clBlack));
  // The saved image keeps the source's own index in every opaque cell, so an entry that only
  // marked cells use is as free as one no cell uses. The rows of a palette bitmap lie one
  // after the other.
  const std::uint8_t* indices = picture.IndexRow(0);
  const std::size_t width = static_cast<std::size_t>(picture.Width());
  const std::size_t count = width * static_cast<std::size_t>(picture.Height());
  UsedEntries used;
  // The lowest free entry is most often among the first few, and a drawn picture uses its
  // entries early: each candidate in turn is searched for among the indices (as memchr
  // does), each marked cell found passed over. Past a few candidates or marked cells found,
  // one count of every pixel costs less.
  constexpr std::size_t kCandidates = 8, kMarkedFound = 64;
  std::size_t markedFound = 0;
  const auto opaqueUses = [&](std::size_t entry) -> std::optional<bool> {
    const std::uint8_t* end = indices + count;
    for (const std::uint8_t* at = indices;
         (at = static_cast<const std::uint8_t*>(std::memchr(
              at, static_cast<int>(entry), static_cast<std::size_t>(end - at)))) != nullptr;
         ++at) {
      const std::size_t i = static_cast<std::size_t>(at - indices);
      if (!image.marks.IsMarked(static_cast<int>(i % width), static_cast<int>(i / width)))
        return true;
      if (++markedFound > kMarkedFound) return std::nullopt;
    }
    return false;
  };
  std::size_t entry = 0;
  bool searched = true;
  for (; entry < table.size(); ++entry) {
    const std::optional<bool> uses = entry < kCandidates ? opaqueUses(entry) : std::nullopt;
    if (!uses) {
      searched = false;
      break;
    }
    if (!*uses) break;
    used.set(entry);
  }
  if (!searched) {
    // Plain counts per entry: every pixel is counted, then the marked ones are taken off
    // again.
    std::array<int, 256> uses{};
    for (std::size_t i = 0; i < count; ++i) ++uses[indices[i]];
    image.marks.ForEachMarked(picture.Width(), picture.Height(), [&](int x, int y) {
      --uses[indices[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)]];
    });
    used.reset();
    for (std::size_t i = 0; i < uses.size(); ++i)
      if (uses[i] > 0) used.set(i);
  }
  bool anyFree = false;
  for (std::size_t i = 0; i < table.size() && !anyFree; ++i) anyFree = !used[i];
  // The entry nearest to black, a search of the whole table, only when none is free.
  return ChooseBlackEntry(table, used, anyFree ? 0 : picture.NearestIndex(clBlack));
}

Picture PictureWithBlack(const DocumentImage& image, const std::optional<BlackEntry>& black) {
  Picture out = image.picture;
  if (!black) return out;
  const auto index = static_cast<std::uint32_t>(black->index);
  image.marks.ForEachMarked(out.Width(), out.Height(), [&](int x, int y) {
    if (!image.keptMarks.IsMarked(x, y)) out.SetRawPixel(x, y, index);
  });
  return out;
}

std::vector<std::uint8_t> EncodeIconDocument(const IconDocument& document, bool asCursor,
                                             const DibSink& sink, EncodeReport* report) {
  const std::vector<DocumentImage>& images = document.Images();
  if (images.empty() || images.size() > ico::kMaxEntries) throw GlyphError(msg::kIconInvalid);
  for (const DocumentImage& m : images) {
    const bool fits = m.NeedsEncoding()
                          ? m.picture.IsBitmap() && m.picture.HasColorTable() &&
                                IsSetKind(m.width, m.height, static_cast<int>(m.bitCount))
                          : m.width >= 1 && m.height >= 1 && m.width <= ico::kMaxSide &&
                                m.height <= ico::kMaxSide;
    if (!fits)
      throw GlyphError(FormatMessage(msg::kSetNotAKind, KindText(m.width, m.height, m.bitCount)));
    // A hotspot outside its image is what the checker flags: never written.
    if (asCursor && (m.hotspotX >= m.width || m.hotspotY >= m.height))
      throw GlyphError(FormatMessage(msg::kSetHotspotOutside, N(m.hotspotX) + "," + N(m.hotspotY)));
  }
  if (report) {
    report->blacks.assign(images.size(), std::nullopt);
    report->relaidOut.clear();
  }

  // What each image to encode is made of; then the one icon-file writer lays out every byte
  // once.
  struct Encoded {
    std::optional<BlackEntry> black;
    std::optional<Picture> withBlack;  // the XOR image, when it is not the picture itself
    std::optional<DibImage> dib;
    ScratchBytes throughSink;
  };
  std::vector<Encoded> encoded(images.size());
  std::vector<IconFileImage> parts(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const DocumentImage& m = images[i];
    Encoded& x = encoded[i];
    IconFileImage& part = parts[i];
    const bool ours = m.NeedsEncoding();
    if (ours) {
      x.black = ChooseBlack(m);
      // With nothing to black out the picture is its own XOR image: no copy of it is made.
      if (x.black) x.withBlack = PictureWithBlack(m, x.black);
      x.dib.emplace(DibImage{x.withBlack ? *x.withBlack : m.picture, true, std::nullopt, {}});
      // Only the freed entry leaves the source's table: no opaque pixel uses it.
      if (x.black && x.black->kind == BlackEntry::Kind::FreedEntry)
        x.dib->blackEntry = static_cast<std::size_t>(x.black->index);
      x.dib->andMask = [&m](std::span<std::uint8_t> out) { m.marks.PackAndMask(out); };
      if (sink) {
        x.throughSink = sink(*x.dib, m);
        part.bytes = x.throughSink;
      } else {
        part.dib = &*x.dib;
      }
      if (report) {
        report->blacks[i] = x.black;
        if (m.otherLayout) report->relaidOut.push_back(i);
      }
    } else {
      part.bytes = m.bytes;
    }
    const IconEntry& e = m.entry;
    IconEntry& d = part.entry;
    d.width = DirectorySide(m.width);
    d.height = DirectorySide(m.height);
    d.colorCount = ours ? DirectoryColorCount(m.bitCount) : e.colorCount;
    d.reserved = ours ? 0 : e.reserved;
    if (asCursor) {
      d.planes = m.hotspotX;
      d.bitCount = m.hotspotY;
    } else if (ours && images.size() > 1) {
      // Windows picks a program's image of a size by the group's wBitCount, and resource
      // compilers copy it from the file: 0 for two images of one size makes it take the
      // first, whatever its depth.
      d.planes = 1;
      d.bitCount = static_cast<std::uint16_t>(m.bitCount);
    } else if (m.CameFromFile() && !document.IsCursor() &&
               (!ours || (e.planes <= 1 && (e.bitCount == 0 || e.bitCount == m.bitCount)))) {
      // An icon's own wPlanes and wBitCount stay, edited or not, unless an edited image's
      // contradict it.
      d.planes = e.planes;
      d.bitCount = e.bitCount;
    } else if (m.CameFromFile() && document.IsCursor()) {
      // A cursor's image written into an icon: the fields the hotspot held name the image.
      d.planes = 1;
      d.bitCount = static_cast<std::uint16_t>(m.bitCount);
    }
    // The one-image icon of ours carries wPlanes and wBitCount 0, as it always has.
  }
  return WriteIconFile(asCursor, parts);
}

}  // namespace gw
