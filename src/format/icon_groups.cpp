#include "format/icon_groups.h"

#include <algorithm>
#include <unordered_map>

#include "format/icon_file.h"
#include "format/png_check.h"
#include "platform/utf8.h"

namespace gw {

namespace {

using Kind = IconFileError::Kind;

char16_t Upper(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// The images groups name, found by type, ID and language, indexed once for every group's
// every entry: a lookup costs the same however many resources the file has.
class ImageIndex {
 public:
  explicit ImageIndex(std::span<const Resource> resources) {
    for (const Resource& r : resources) {
      if (!r.type.id || !r.name.id) continue;
      if (*r.type.id != rsrc::kTypeIcon && *r.type.id != rsrc::kTypeCursor) continue;
      // The first of each key, as a walk through the resources in order would meet it.
      anyLanguage_.try_emplace(Key(*r.type.id, *r.name.id), &r);
      inLanguage_.try_emplace(Key(*r.type.id, *r.name.id, r.language), &r);
      bytes_ += r.data.size();
    }
  }

  // What the images hold, each counted once.
  std::uint64_t Bytes() const { return bytes_; }

  // The image an entry names: in the group's language when it has one there, else in any.
  const Resource* Find(std::uint16_t type, std::uint16_t id, std::uint16_t language) const {
    if (const auto it = inLanguage_.find(Key(type, id, language)); it != inLanguage_.end())
      return it->second;
    const auto it = anyLanguage_.find(Key(type, id));
    return it != anyLanguage_.end() ? it->second : nullptr;
  }

 private:
  static std::uint64_t Key(std::uint16_t type, std::uint16_t id, std::uint32_t language = 0) {
    return (std::uint64_t{type} << 32) | (std::uint64_t{id} << 16) | language;
  }
  std::unordered_map<std::uint64_t, const Resource*> anyLanguage_, inLanguage_;
  std::uint64_t bytes_ = 0;
};

IconGroup ReadGroup(const ImageIndex& index, const Resource& group, bool cursor) {
  using namespace rsrc;
  IconGroup g;
  g.group = &group;
  g.cursor = cursor;
  const Bytes d = group.data;
  if (!Fits(d, 0, kGroupDirSize)) {
    g.problems.push_back("group ends inside its header");
    return g;
  }
  const std::uint16_t type = U16(d, ico::kIdType);
  if (U16(d, ico::kIdReserved) != 0 || type != (cursor ? ico::kTypeCursor : ico::kTypeIcon))
    g.problems.push_back("group header is not an " + std::string(cursor ? "cursor" : "icon") +
                         " directory (idReserved " + N(U16(d, ico::kIdReserved)) + ", idType " +
                         N(type) + ")");
  const std::size_t count = U16(d, ico::kIdCount);
  if (count == 0) g.problems.push_back("group names no image");
  if (count > ico::kMaxEntries) {
    g.problems.push_back("group names " + N(count) + " images, more than " + N(ico::kMaxEntries));
    return g;
  }
  if (!Fits(d, kGroupDirSize, count * kGroupEntrySize)) {
    g.problems.push_back("group of " + N(count) + " entries ends after " + N(d.size()) + " bytes");
    return g;
  }
  const std::uint16_t imageType = cursor ? kTypeCursor : kTypeIcon;
  for (std::size_t i = 0; i < count; ++i) {
    const Bytes e = d.subspan(kGroupDirSize + i * kGroupEntrySize, kGroupEntrySize);
    const IconEntry shared = ReadIconEntry(e);
    GroupImage im{U16(e, kGrpNId),   shared.width,      shared.height,
                  shared.colorCount, shared.reserved,   shared.planes,
                  shared.bitCount,   shared.bytesInRes, nullptr};
    if (cursor) {
      im.width = U16(e, kGrpWWidth);
      im.height = U16(e, kGrpWHeight) / 2;
      im.colorCount = im.reserved = 0;
    }
    im.image = index.Find(imageType, im.id, group.language);
    const std::string which = "image " + N(i) + " (ID " + N(im.id) + ")";
    if (!im.image) {
      g.problems.push_back(which + ": no " + std::string(cursor ? "RT_CURSOR" : "RT_ICON") +
                           " resource of that ID");
    } else if (cursor && im.image->data.size() <= kHotspotSize) {
      g.problems.push_back(which + ": cursor image of " + N(im.image->data.size()) +
                           " bytes holds no more than its hotspot");
    } else if (im.image->data.empty()) {
      g.problems.push_back(which + ": image is empty");
    } else if (im.bytesInRes != im.image->data.size()) {
      g.problems.push_back(which + ": dwBytesInRes " + N(im.bytesInRes) + ", but the image " +
                           "holds " + N(im.image->data.size()) + " bytes");
    }
    g.images.push_back(im);
  }
  return g;
}

}  // namespace

ResourceName ResourceName::Parse(std::string_view given) {
  if (!given.empty() && given.size() <= 5 &&
      std::all_of(given.begin(), given.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    unsigned v = 0;
    for (char c : given) v = v * 10 + static_cast<unsigned>(c - '0');
    if (v <= 0xFFFF) return Id(static_cast<std::uint16_t>(v));
  }
  ResourceName n;
  // Names come from the command line as UTF-8; resource names are UTF-16.
  for (std::size_t i = 0; i < given.size();) {
    const auto b = static_cast<unsigned char>(given[i]);
    char32_t cp = b;
    std::size_t len = 1;
    if (b >= 0xF0 && i + 3 < given.size()) {
      cp = ((b & 0x07u) << 18) | ((given[i + 1] & 0x3Fu) << 12) | ((given[i + 2] & 0x3Fu) << 6) |
           (given[i + 3] & 0x3Fu);
      len = 4;
    } else if (b >= 0xE0 && i + 2 < given.size()) {
      cp = ((b & 0x0Fu) << 12) | ((given[i + 1] & 0x3Fu) << 6) | (given[i + 2] & 0x3Fu);
      len = 3;
    } else if (b >= 0xC0 && i + 1 < given.size()) {
      cp = ((b & 0x1Fu) << 6) | (given[i + 1] & 0x3Fu);
      len = 2;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      n.text.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      n.text.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      n.text.push_back(Upper(static_cast<char16_t>(cp)));
    }
    i += len;
  }
  return n;
}

bool ResourceName::operator==(const ResourceName& other) const {
  if (id || other.id) return id == other.id;
  return text.size() == other.text.size() &&
         std::equal(text.begin(), text.end(), other.text.begin(),
                    [](char16_t a, char16_t b) { return Upper(a) == Upper(b); });
}

std::string ResourceName::Display() const {
  if (id) return N(*id);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s = "\"";
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\') {
      s.push_back(static_cast<char>(c));
    } else {
      s += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) s.push_back(kHex[(c >> shift) & 0xF]);
    }
  }
  return s + "\"";
}

std::string ResourceName::Utf8() const {
  if (id) return N(*id);
  std::string s;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;
    AppendUtf8(s, c);
  }
  return s;
}

std::vector<IconGroup> ListIconGroups(std::span<const Resource> resources) {
  const ImageIndex index(resources);
  // Groups may share their entries' bytes and name one image many times over: what taking
  // every group out would cost is bounded by what the file holds, not by how often it is
  // named. Every entry of every group is counted once.
  const std::uint64_t maxNamed =
      std::max<std::uint64_t>(rsrc::kMinNamedBytes, index.Bytes() * rsrc::kNamedBytesPerByte);
  std::size_t entries = 0;
  std::uint64_t named = 0;
  std::vector<IconGroup> groups;
  const ImageIndex images(resources);
  for (const bool cursor : {false, true})
    for (const Resource& r : resources)
      if (r.type.id == (cursor ? rsrc::kTypeGroupCursor : rsrc::kTypeGroupIcon)) {
        groups.push_back(ReadGroup(index, r, cursor));
        entries += groups.back().images.size();
        for (const GroupImage& im : groups.back().images)
          if (im.image) named += im.image->data.size();
        if (entries > rsrc::kMaxGroupEntries)
          throw IconFileError(Kind::Unsupported, "its groups name more than " +
                                                     N(rsrc::kMaxGroupEntries) + " images in all");
        if (named > maxNamed)
          throw IconFileError(Kind::Unsupported, "its groups name more than " + N(maxNamed >> 20) +
                                                     " MiB of images in all");
      }
  return groups;
}

const IconGroup* FindIconGroup(std::span<const IconGroup> groups,
                               const std::optional<ResourceName>& name, bool cursor) {
  // Programs number their icon and cursor groups apart, so one number may name one of
  // each (Windows' own cursors share 32512 on with its icons): the kind asked for first.
  for (const IconGroup& g : groups)
    if ((!name || g.group->name == *name) && g.cursor == cursor) return &g;
  for (const IconGroup& g : groups)
    if (!name || g.group->name == *name) return &g;
  return nullptr;
}

std::vector<std::uint8_t> AssembleIconFile(const IconGroup& group) {
  if (!group.problems.empty())
    throw IconFileError(Kind::Invalid,
                        "Group " + group.group->name.Display() + ": " + group.problems.front());
  using namespace ico;
  const std::size_t count = group.images.size();
  std::uint64_t total = kIconDirSize + count * kEntrySize;
  for (const GroupImage& im : group.images)
    total += im.image->data.size() - (group.cursor ? rsrc::kHotspotSize : 0);
  if (total > kMaxFileSize)
    throw IconFileError(Kind::Unsupported, "Group " + group.group->name.Display() +
                                               ": its images come to more than " +
                                               N(kMaxFileSize >> 20) + " MiB");
  // The group's entries as the file's: its images in the group's order.
  std::vector<IconFileImage> images(count);
  for (std::size_t i = 0; i < count; ++i) {
    const GroupImage& im = group.images[i];
    IconFileImage& out = images[i];
    IconEntry& e = out.entry;
    Bytes image = im.image->data;
    e.width = im.width;
    e.height = im.height;
    if (group.cursor) {
      // The group entry has no room for bColorCount: a cursor file gives the table's size
      // below 8 bits, as its image's own header tells it.
      e.planes = U16(image, 0);  // the hotspot
      e.bitCount = U16(image, 2);
      image = image.subspan(rsrc::kHotspotSize);
      try {
        const ImageHeader h = ReadImageHeader(image);
        if (!h.isPng && h.bitCount < 8) e.colorCount = static_cast<std::uint8_t>(1u << h.bitCount);
        // Windows' resource compiler doubles wHeight; Wine's copies the file's bHeight as it
        // stands, and Wine draws its own cursors from such groups: a wHeight that is the
        // image's own height is that file's.
        if (im.height * 2 == h.height && h.height <= kMaxSide) e.height = h.height;
      } catch (const IconFileError&) {
        // An image we cannot read keeps its bytes; only its colour count is unknown.
      }
    } else {
      e.colorCount = im.colorCount;
      e.reserved = im.reserved;
      e.planes = im.planes;
      e.bitCount = im.bitCount;
    }
    out.bytes = image;
  }
  return WriteIconFile(group.cursor, images);
}

SplitIcon SplitIconFile(Bytes iconFile, std::uint16_t firstId) {
  using namespace ico;
  const IconDirectory dir = ReadIconDirectory(iconFile);
  if (dir.entries.size() > 0xFFFFu - firstId)
    throw IconFileError(Kind::Unsupported, "Too many images for resource IDs from " + N(firstId));
  SplitIcon split;
  split.cursor = dir.IsCursor();
  split.group.resize(rsrc::kGroupDirSize + dir.entries.size() * rsrc::kGroupEntrySize);
  PutU16(&split.group[kIdType], dir.type);
  PutU16(&split.group[kIdCount], static_cast<std::uint16_t>(dir.entries.size()));
  for (std::size_t i = 0; i < dir.entries.size(); ++i) {
    const IconEntry& entry = dir.entries[i];
    const Bytes image = ImageBytes(iconFile, dir, i);
    std::vector<std::uint8_t> data;
    std::uint8_t* g = &split.group[rsrc::kGroupDirSize + i * rsrc::kGroupEntrySize];
    if (split.cursor) {
      // The group keeps the picture's size, its height doubled as a DIB's biHeight is, and
      // the image's planes and depth; the hotspot moves into the image's LOCALHEADER.
      data.resize(rsrc::kHotspotSize);
      PutU16(&data[0], entry.planes);
      PutU16(&data[2], entry.bitCount);
      unsigned bits = 1;
      try {
        bits = ReadImageHeader(image).bitCount;
      } catch (const IconFileError&) {
        // Kept bytes we cannot read: Windows reads the depth from the image itself.
      }
      PutU16(g + rsrc::kGrpWWidth, static_cast<std::uint16_t>(entry.width));
      PutU16(g + rsrc::kGrpWHeight, static_cast<std::uint16_t>(entry.height * 2));
      PutU16(g + kWPlanes, 1);
      PutU16(g + kWBitCount, static_cast<std::uint16_t>(bits));
    } else {
      const Bytes e = iconFile.subspan(kIconDirSize + i * kEntrySize, kEntrySize);
      std::copy(e.begin(), e.begin() + kDwBytesInRes, g);
    }
    data.insert(data.end(), image.begin(), image.end());
    PutU32(g + kDwBytesInRes, static_cast<std::uint32_t>(data.size()));
    PutU16(g + rsrc::kGrpNId, static_cast<std::uint16_t>(firstId + i));
    split.images.push_back(std::move(data));
  }
  return split;
}

}  // namespace gw
