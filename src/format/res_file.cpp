/*
 * Reads 32-bit resource files into a list of resources, and builds one from an icon or cursor
 * file. Reading goes entry by entry: two sizes, a type and a name of varying length, an aligned
 * tail with the language, then the data, whose aligned end is where the next entry starts. Writing
 * picks the image ids from the group's name, splits the icon file, sets the group's depths from
 * the images themselves, and puts out the empty marker entry, the images and last the group.
 */
#include "format/res_file.h"

#include <algorithm>
#include <string>

#include "format/icon_file.h"
#include "format/pe_resources.h"
#include "platform/errors.h"

namespace gw {

namespace {

using Kind = IconFileError::Kind;

[[noreturn]] void Fail(Kind kind, const std::string& reason) {
  throw IconFileError(kind, FormatMessage(msg::kResFileInvalid, reason));
}

// Rounds up to a multiple of kAlign, which must be a power of two for the mask to work: with 4, 13
// becomes 16 and 16 stays.
constexpr std::size_t Align(std::size_t n) {
  return (n + res::kAlign - 1) & ~(res::kAlign - 1);
}

// Reads a TYPE or NAME field of header h at at; returns where the next field starts.
std::size_t ReadName(Bytes h, std::size_t at, ResourceName& out) {
  if (!Fits(h, at, 2)) Fail(Kind::Truncated, "resource header ends inside a name");
  if (U16(h, at) == res::kOrdinalMark) {
    if (!Fits(h, at, 4)) Fail(Kind::Truncated, "resource header ends inside an ordinal");
    out = ResourceName::Id(U16(h, at + 2));
    return at + 4;
  }
  // Characters are appended, so out has to come in empty. The closing zero is stepped over but not
  // stored.
  for (;; at += 2) {
    if (!Fits(h, at, 2)) Fail(Kind::Truncated, "resource name runs past its header");
    const std::uint16_t c = U16(h, at);
    if (c == 0) return at + 2;
    out.text.push_back(c);
  }
}

void PutName(std::vector<std::uint8_t>& out, const ResourceName& name) {
  const std::size_t at = out.size();
  if (name.id) {
    out.resize(at + 4);
    PutU16(&out[at], res::kOrdinalMark);
    PutU16(&out[at + 2], *name.id);
    return;
  }
  // The one unit more than the text is left zero by resize and ends the name.
  out.resize(at + (name.text.size() + 1) * 2);
  for (std::size_t i = 0; i < name.text.size(); ++i) PutU16(&out[at + i * 2], name.text[i]);
}

// out must end on an aligned offset when this is called. The alignment is taken on the whole
// buffer, while ReadResFile takes it from the header's start, and the two agree only then.
void PutResource(std::vector<std::uint8_t>& out, std::uint16_t type, const ResourceName& name,
                 Bytes data, std::uint16_t language) {
  const std::size_t start = out.size();
  out.resize(start + res::kTypeAt);
  PutName(out, ResourceName::Id(type));
  PutName(out, name);
  out.resize(Align(out.size()));
  const std::size_t tail = out.size();
  out.resize(tail + res::kTailSize);
  PutU16(&out[tail + res::kMemoryFlagsInTail], res::kFlagsIcon);
  PutU16(&out[tail + res::kLanguageIdInTail], language);
  // Both sizes are filled in once the header is complete, as its length depends on the name. The
  // padding after the data is in neither of them.
  PutU32(&out[start + res::kDataSize], static_cast<std::uint32_t>(data.size()));
  PutU32(&out[start + res::kHeaderSize], static_cast<std::uint32_t>(out.size() - start));
  out.insert(out.end(), data.begin(), data.end());
  out.resize(Align(out.size()));
}

}  // namespace

bool IsResFile(Bytes file) {
  static constexpr std::uint8_t kEmpty[16] = {0,    0,    0, 0, 0x20, 0,    0, 0,
                                              0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
  return Fits(file, 0, res::kEmptyEntrySize) && std::equal(kEmpty, kEmpty + 16, file.begin());
}

std::vector<Resource> ReadResFile(Bytes file) {
  if (!Fits(file, 0, res::kEmptyEntrySize))
    Fail(Kind::Truncated, "file ends inside its first header");
  if (!IsResFile(file)) Fail(Kind::Unsupported, "not a 32-bit resource file");
  std::vector<Resource> resources;
  std::size_t at = 0;
  while (at < file.size()) {
    if (!Fits(file, at, res::kTypeAt))
      Fail(Kind::Truncated, "resource at " + N(at) + " ends inside its header");
    const std::uint32_t dataSize = U32(file, at + res::kDataSize);
    const std::uint32_t headerSize = U32(file, at + res::kHeaderSize);
    // Room for the two sizes, a type and a name as ordinals of four bytes each, and the tail. The
    // minimum also makes sure that each turn of the loop moves forward.
    if (headerSize < res::kTypeAt + 8 + res::kTailSize)
      Fail(Kind::Invalid, "resource at " + N(at) + " has a header of " + N(headerSize) + " bytes");
    if (!Fits(file, at, headerSize))
      Fail(Kind::Truncated, "resource header at " + N(at) + " runs past the file");
    const Bytes h = file.subspan(at, headerSize);
    Resource r;
    std::size_t next = ReadName(h, res::kTypeAt, r.type);
    next = Align(ReadName(h, next, r.name));
    if (!Fits(h, next, res::kTailSize))
      Fail(Kind::Truncated, "resource header at " + N(at) + " ends before its language");
    r.language = U16(h, next + res::kLanguageIdInTail);
    // The sum is made in 64 bits, so a large header size cannot wrap it back into the file.
    if (!Fits(file, std::uint64_t{at} + headerSize, dataSize))
      Fail(Kind::Truncated, "resource at " + N(at) + " promises " + N(dataSize) +
                                " bytes of data past the end of the file");
    r.data = file.subspan(at + headerSize, dataSize);
    // The empty first resource only marks the file; resource compilers skip it too.
    if (at != 0) resources.push_back(std::move(r));
    if (resources.size() > pe::kMaxResources)
      Fail(Kind::Unsupported, "more than " + N(pe::kMaxResources) + " resources");
    // If the last entry lacks its padding, at lands past the end and the loop simply stops.
    at = Align(at + std::size_t{headerSize} + dataSize);
  }
  return resources;
}

// Gives numbered groups separate blocks of image ids: group 3 has block 2 and starts at
// kFirstImageId + 2 * kNumberedImageIds. Groups 0 and 1 share block 0. When the images outnumber a
// block, or the block would reach the ids kept for named groups, the start is kFirstImageId.
std::uint16_t FirstImageIdFor(const ResourceName& group, std::size_t count) {
  if (group.id) {
    const std::uint32_t block = *group.id == 0 ? 0 : *group.id - 1u;
    if (count > res::kNumberedImageIds ||
        (block + 1) * res::kNumberedImageIds >= res::kNamedImageIds)
      return res::kFirstImageId;
    return static_cast<std::uint16_t>(res::kFirstImageId + block * res::kNumberedImageIds);
  }
  // Keeps room below at 1 or more, so the modulo never divides by zero.
  if (count >= res::kNamedImageIdsEnd - res::kNamedImageIds) return res::kFirstImageId;
  // FNV-1a over the name as Windows matches it, upper-cased.
  std::uint32_t hash = 2166136261u;
  // Only a to z are folded, so "Main" and "MAIN" get the same ids. Each character goes in as two
  // bytes, low one first.
  for (char16_t c : group.text) {
    const char16_t upper = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
    hash = (hash ^ (upper & 0xFF)) * 16777619u;
    hash = (hash ^ (upper >> 8)) * 16777619u;
  }
  // Taking count off keeps the whole run in range: the highest start is kNamedImageIdsEnd - count
  // - 1, and its last image then has kNamedImageIdsEnd - 2.
  const std::uint32_t room =
      res::kNamedImageIdsEnd - res::kNamedImageIds - static_cast<std::uint32_t>(count);
  return static_cast<std::uint16_t>(res::kNamedImageIds + hash % room);
}

std::vector<std::uint8_t> WriteResFile(Bytes iconFile, const ResourceName& group,
                                       std::uint16_t language) {
  // The images are counted before the split, because the split already needs the first id. The
  // loop that writes them counts up from the same firstId.
  const std::uint16_t firstId = FirstImageIdFor(group, ReadIconDirectory(iconFile).entries.size());
  SplitIcon split = SplitIconFile(iconFile, firstId);
  // Windows reads a program's depths from the group alone and picks among the images of one
  // size by them: the group says what each image is, whatever the file's entry said.
  for (std::size_t i = 0; i < split.images.size() && !split.cursor; ++i) {
    std::uint8_t* g = &split.group[rsrc::kGroupDirSize + i * rsrc::kGroupEntrySize];
    // ReadImageHeader comes before the first write to g, so an image it refuses leaves the entry
    // untouched.
    try {
      const ImageHeader h = ReadImageHeader(split.images[i]);
      // The count is given only below 8 bits: 4 bits make 1 << 4 = 16, while 8 bits, more, or a
      // PNG make 0.
      g[ico::kBColorCount] =
          !h.isPng && h.bitCount < 8 ? static_cast<std::uint8_t>(1u << h.bitCount) : 0;
      PutU16(g + ico::kWPlanes, 1);
      PutU16(g + ico::kWBitCount, static_cast<std::uint16_t>(h.bitCount));
    } catch (const IconFileError&) {
      // Kept bytes we cannot read keep their entry's fields.
    }
  }
  // The rest of the marker entry stays zero, its data size included, which gives the opening bytes
  // IsResFile compares.
  std::vector<std::uint8_t> out(res::kEmptyEntrySize);
  PutU32(&out[res::kHeaderSize], res::kEmptyEntrySize);
  PutU16(&out[res::kTypeAt], res::kOrdinalMark);
  PutU16(&out[res::kTypeAt + 4], res::kOrdinalMark);
  const std::uint16_t imageType = split.cursor ? rsrc::kTypeCursor : rsrc::kTypeIcon;
  for (std::size_t i = 0; i < split.images.size(); ++i)
    PutResource(out, imageType, ResourceName::Id(static_cast<std::uint16_t>(firstId + i)),
                split.images[i], language);
  PutResource(out, split.cursor ? rsrc::kTypeGroupCursor : rsrc::kTypeGroupIcon, group, split.group,
              language);
  return out;
}

}  // namespace gw
