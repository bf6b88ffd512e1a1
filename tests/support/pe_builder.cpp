/*
 * Assembles executables and .res files in memory around resources, mostly ones split from an icon
 * file. BuildPe grows the resource tree in one buffer from offset 0, patches links as their
 * targets get a place, and only then wraps the finished tree in headers as the single section.
 * IconResources supplies its input from an icon or cursor file, and ManyGroups multiplies the
 * group in that list. ManyGroupsRes does the same to the bytes of a .res file, and
 * ContainerSamples combines the builders into ready files. Links inside the tree count from its
 * start, while data entries hold RVAs.
 */
#include "support/pe_builder.h"

#include <cstring>
#include <map>

#include "format/ani_file.h"
#include "format/pe_resources.h"
#include "format/res_file.h"
#include "platform/byte_order.h"
#include "support/bmp_builder.h"
#include "support/icon_builder.h"
#include "support/icon_set_builder.h"

namespace gw::test {

namespace {

// The section's address and its file offset differ, so a reader has to translate between them:
// tree offset 0x100 has RVA 0x1100 but lies at 0x300 in the file. The headers have to end before
// kSectionOffset.
constexpr std::uint32_t kSectionRva = 0x1000;
constexpr std::size_t kSectionOffset = 0x200;

// Rounds n up to a multiple of a and leaves exact multiples alone: with a = 0x200, 0x200 stays and
// 0x201 becomes 0x400.
std::size_t Align(std::size_t n, std::size_t a) {
  return (n + a - 1) / a * a;
}

// Names before IDs, as the format asks; the order within each is the list's.
std::vector<ResourceName> Ordered(std::vector<ResourceName> names) {
  std::vector<ResourceName> out;
  for (const ResourceName& n : names)
    if (!n.id) out.push_back(n);
  for (const ResourceName& n : names)
    if (n.id) out.push_back(n);
  return out;
}

// Keeps the order of first appearance. Both id and text are compared, so the ID 1 and the name "1"
// stay two entries.
void AddUnique(std::vector<ResourceName>& names, const ResourceName& n) {
  for (const ResourceName& m : names)
    if (m.id == n.id && m.text == n.text) return;
  names.push_back(n);
}

}  // namespace

// Writes three levels of directories (type, name, language), then the data entries, the name
// strings and the data. Types and languages keep the order in which resources lists them, and
// names do too once text names are moved ahead of IDs; nothing is sorted by value, so a test that
// needs ascending entries must pass them that way.
std::vector<std::uint8_t> BuildPe(const std::vector<PeResource>& resources, bool plus,
                                  PeLayout* layout, bool shareData) {
  // The tree, laid out in the section from offset 0.
  std::vector<ResourceName> types;
  for (const PeResource& r : resources) AddUnique(types, ResourceName::Id(r.type));
  std::vector<std::uint8_t> tree;
  // Appends a directory with zeroed entries and returns its offset. An offset is needed because
  // every later resize may move the buffer, which would leave a pointer dangling.
  auto dir = [&](std::size_t named, std::size_t ids) {
    const std::size_t at = tree.size();
    tree.resize(at + pe::kResDirSize + (named + ids) * pe::kResEntrySize);
    PutU16(&tree[at + pe::kNumberOfNamedEntries], static_cast<std::uint16_t>(named));
    PutU16(&tree[at + pe::kNumberOfIdEntries], static_cast<std::uint16_t>(ids));
    return at;
  };
  // A language entry whose target is not placed yet; the data entries can only follow once all
  // directories exist.
  struct Pending {
    std::size_t entry;  // the directory entry to point at the data entry
    const PeResource* resource;
  };
  std::vector<Pending> leaves;
  struct NamePatch {
    std::size_t entry;
    std::u16string text;
  };
  std::vector<NamePatch> names;
  // An ID is written at once. A text name waits in names, since its string goes behind the data
  // entries and has no offset yet.
  auto setName = [&](std::size_t entry, const ResourceName& n) {
    if (n.id)
      PutU32(&tree[entry], *n.id);
    else
      names.push_back({entry, n.text});
  };
  const std::size_t root = dir(0, types.size());
  for (std::size_t t = 0; t < types.size(); ++t) {
    std::vector<ResourceName> ofType;
    for (const PeResource& r : resources)
      if (r.type == *types[t].id) AddUnique(ofType, r.name);
    ofType = Ordered(ofType);
    std::size_t named = 0;
    for (const ResourceName& n : ofType) named += n.id ? 0 : 1;
    const std::size_t typeDir = dir(named, ofType.size() - named);
    const std::size_t typeEntry = root + pe::kResDirSize + t * pe::kResEntrySize;
    PutU32(&tree[typeEntry], *types[t].id);
    // The high bit marks the target as another directory; without it a reader would take the
    // offset for a data entry.
    PutU32(&tree[typeEntry + 4], pe::kHighBit | static_cast<std::uint32_t>(typeDir));
    for (std::size_t n = 0; n < ofType.size(); ++n) {
      std::vector<const PeResource*> langs;
      // Every resource of this type and name becomes one language entry, even when two share a
      // language.
      for (const PeResource& r : resources)
        if (r.type == *types[t].id && r.name.id == ofType[n].id && r.name.text == ofType[n].text)
          langs.push_back(&r);
      const std::size_t nameDir = dir(0, langs.size());
      const std::size_t nameEntry = typeDir + pe::kResDirSize + n * pe::kResEntrySize;
      setName(nameEntry, ofType[n]);
      PutU32(&tree[nameEntry + 4], pe::kHighBit | static_cast<std::uint32_t>(nameDir));
      for (std::size_t l = 0; l < langs.size(); ++l) {
        const std::size_t langEntry = nameDir + pe::kResDirSize + l * pe::kResEntrySize;
        PutU32(&tree[langEntry], langs[l]->language);
        leaves.push_back({langEntry, langs[l]});
      }
    }
  }
  // All data entries form one block in the order of leaves, so entry i belongs to leaves[i].
  const std::size_t dataEntries = tree.size();
  tree.resize(dataEntries + leaves.size() * pe::kDataEntrySize);
  // A string is a 16-bit length in code units and then the text, with no terminator: "ICON" takes
  // 2 + 4 * 2 = 10 bytes. The high bit in the entry tells a name offset from an ID.
  for (const NamePatch& p : names) {
    const std::size_t at = tree.size();
    tree.resize(at + 2 + p.text.size() * 2);
    PutU16(&tree[at], static_cast<std::uint16_t>(p.text.size()));
    for (std::size_t i = 0; i < p.text.size(); ++i) PutU16(&tree[at + 2 + i * 2], p.text[i]);
    PutU32(&tree[p.entry], pe::kHighBit | static_cast<std::uint32_t>(at));
  }
  // Maps data already written to its offset. It is filled only with shareData, when resources with
  // equal bytes get data entries of their own that point to one copy.
  std::map<std::vector<std::uint8_t>, std::size_t> stored;
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    const std::size_t entry = dataEntries + i * pe::kDataEntrySize;
    PutU32(&tree[leaves[i].entry + 4], static_cast<std::uint32_t>(entry));
    const std::vector<std::uint8_t>& data = leaves[i].resource->data;
    const auto copy = shareData ? stored.find(data) : stored.end();
    std::size_t at = copy != stored.end() ? copy->second : 0;
    if (copy == stored.end()) {
      // Strings and earlier data can end anywhere, so each blob is moved up to a multiple of 8: a
      // tree of 21 bytes continues at 24.
      tree.resize(Align(tree.size(), 8));
      at = tree.size();
      tree.insert(tree.end(), data.begin(), data.end());
      if (shareData) stored.emplace(data, at);
    }
    // Unlike the other offsets in the tree this is an RVA, so the section's address is added.
    PutU32(&tree[entry + pe::kDataRva], kSectionRva + static_cast<std::uint32_t>(at));
    PutU32(&tree[entry + pe::kDataSize], static_cast<std::uint32_t>(data.size()));
  }

  const std::size_t peAt = 0x40;
  // The 16 data directories take 128 bytes, after 96 bytes of fields in PE32 and 112 in PE32+.
  const std::size_t optionalSize = plus ? 240 : 224;
  const std::size_t optionalAt = peAt + pe::kSignatureSize + pe::kFileHeaderSize;
  const std::size_t sectionAt = optionalAt + optionalSize;
  // The raw data is padded to 0x200 bytes, while the virtual size and the directory keep the
  // tree's true length.
  const std::size_t rawSize = Align(tree.size(), 0x200);
  std::vector<std::uint8_t> file(kSectionOffset + rawSize);
  file[0] = 'M';
  file[1] = 'Z';
  PutU32(&file[pe::kELfanew], static_cast<std::uint32_t>(peAt));
  std::memcpy(&file[peAt], "PE\0\0", 4);
  std::uint8_t* header = &file[peAt + pe::kSignatureSize];
  PutU16(header, plus ? 0x8664 : 0x14C);  // Machine
  PutU16(header + pe::kNumberOfSections, 1);
  PutU16(header + pe::kSizeOfOptionalHeader, static_cast<std::uint16_t>(optionalSize));
  std::uint8_t* optional = &file[optionalAt];
  PutU16(optional, plus ? pe::kMagicPe32Plus : pe::kMagicPe32);
  PutU32(optional + (plus ? pe::kNumberOfRvaAndSizes64 : pe::kNumberOfRvaAndSizes32), 16);
  // The headers and the section table, up to where the section's raw data starts.
  PutU32(optional + pe::kSizeOfHeaders, kSectionOffset);
  std::uint8_t* resDir = optional + (plus ? pe::kDataDirectory64 : pe::kDataDirectory32) +
                         pe::kResourceDirectoryIndex * pe::kDataDirectorySize;
  PutU32(resDir, kSectionRva);
  PutU32(resDir + 4, static_cast<std::uint32_t>(tree.size()));
  std::uint8_t* s = &file[sectionAt];
  std::memcpy(s, ".rsrc", 5);
  PutU32(s + pe::kVirtualSize, static_cast<std::uint32_t>(tree.size()));
  PutU32(s + pe::kVirtualAddress, kSectionRva);
  PutU32(s + pe::kSizeOfRawData, static_cast<std::uint32_t>(rawSize));
  PutU32(s + pe::kPointerToRawData, kSectionOffset);
  std::copy(tree.begin(), tree.end(), file.begin() + kSectionOffset);
  // The first three are file offsets, ready for a test to overwrite bytes in the result; treeRva
  // is an address.
  if (layout) {
    layout->sectionHeader = sectionAt;
    layout->tree = kSectionOffset + root;
    layout->firstDataEntry = kSectionOffset + dataEntries;
    layout->treeRva = kSectionRva;
  }
  return file;
}

// Images get consecutive IDs: three of them with firstId 5 become 5, 6 and 7. The same firstId
// goes to SplitIconFile, so that the group and the images agree. The group comes last, which
// ManyGroups relies on.
std::vector<PeResource> IconResources(const std::vector<std::uint8_t>& iconFile,
                                      const ResourceName& group, std::uint16_t firstId) {
  const SplitIcon split = SplitIconFile(iconFile, firstId);
  std::vector<PeResource> out;
  const std::uint16_t type = split.cursor ? rsrc::kTypeCursor : rsrc::kTypeIcon;
  for (std::size_t i = 0; i < split.images.size(); ++i)
    out.push_back(
        {type, ResourceName::Id(static_cast<std::uint16_t>(firstId + i)), 0x0409, split.images[i]});
  out.push_back(
      {split.cursor ? rsrc::kTypeGroupCursor : rsrc::kTypeGroupIcon, group, 0x0409, split.group});
  return out;
}

// All groups name the same images, so the list grows by one small resource per group. Numbers are
// stored in 16 bits and stay distinct up to 65535 groups; 0 leaves the images alone.
std::vector<PeResource> ManyGroups(const std::vector<std::uint8_t>& iconFile, std::size_t groups) {
  std::vector<PeResource> out = IconResources(iconFile, ResourceName::Id(1));
  const PeResource group = out.back();
  out.pop_back();
  for (std::size_t g = 1; g <= groups; ++g) {
    out.push_back(group);
    out.back().name = ResourceName::Id(static_cast<std::uint16_t>(g));
  }
  return out;
}

std::vector<std::uint8_t> ManyGroupsRes(const std::vector<std::uint8_t>& iconFile,
                                        std::size_t groups) {
  // Group 1 last, as WriteResFile puts it: its record is copied for every other number.
  std::vector<std::uint8_t> out = WriteResFile(iconFile, ResourceName::Id(1));
  // Steps over the leading empty entry, then from record to record by header size plus data size,
  // rounded up. When the loop ends, last is the start of the final record, the group.
  std::size_t at = res::kEmptyEntrySize, last = at;
  while (at < out.size()) {
    last = at;
    at = Align(at + U32(out, at + res::kHeaderSize) + U32(out, at + res::kDataSize), res::kAlign);
  }
  const std::vector<std::uint8_t> record(out.begin() + static_cast<std::ptrdiff_t>(last),
                                         out.end());
  // TYPE is an ordinal (4 bytes); NAME's ID follows its 0xFFFF mark.
  constexpr std::size_t kNameId = res::kTypeAt + 4 + 2;
  // Copies are appended without padding, so the record has to end on a res::kAlign boundary for
  // the next one to start where a reader looks. Group 1 is already there; with groups at 0 or 1
  // nothing is added.
  for (std::size_t g = 2; g <= groups; ++g) {
    const std::size_t start = out.size();
    out.insert(out.end(), record.begin(), record.end());
    PutU16(&out[start + kNameId], static_cast<std::uint16_t>(g));
  }
  return out;
}

}  // namespace gw::test

namespace gw::test {

// One small file of each container kind, with the side length in pixels of the picture inside: an
// animation of two equal cursor frames, a PE32 program and a PE32+ library.
std::vector<ContainerSample> ContainerSamples() {
  DirImage frame = DirImageOf(BuildIcoFrom(Bmp16(), [](int x, int) { return x == 0; }));
  // In a cursor this field is the hotspot's x; its y is the bitCount carried over from the icon's
  // entry.
  frame.planes = 2;  // the hotspot
  const std::vector<std::uint8_t> cursor = BuildIconFile(2, {frame});
  const std::vector<std::uint8_t> icon = BuildIcoFrom(Bmp256(), [](int, int y) { return y == 0; });
  std::vector<ContainerSample> samples;
  samples.push_back({"walk.ani", BuildAniFile(std::vector{cursor, cursor}), 32});
  samples.push_back({"app.exe", BuildPe(IconResources(icon, ResourceName::Id(1))), 48});
  samples.push_back({"app.dll", BuildPe(IconResources(icon, ResourceName::Id(1)), true), 48});
  return samples;
}

}  // namespace gw::test
