/*
 * Finds the icon and cursor resources of a PE program held in memory and returns them as a flat
 * list. ReadPeResources checks the headers in file order, turns the section table into a list of
 * mapped ranges, cuts out the bytes of the resource tree and hands them to a TreeReader, which
 * walks type, name and language. Two kinds of address meet here: directories, names and data
 * entries are offsets from the tree's start, while the resource bytes are given by RVA and go
 * through the sections. Damage ends the read with an IconFileError and no partial list; a program
 * without a resource directory gives an empty one.
 */
#include "format/pe_resources.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "format/icon_file.h"
#include "platform/errors.h"

namespace gw {

namespace {

using Kind = IconFileError::Kind;

// The kind stays machine-readable beside the text. Being noreturn, it lets a function such as Map
// end in a call to it without a return value.
[[noreturn]] void Fail(Kind kind, const std::string& reason) {
  throw IconFileError(kind, FormatMessage(msg::kProgramInvalid, reason));
}

// One row of the section table, cut down to what turns an RVA into a file offset: offset =
// rawOffset + (rva - virtualAddress), valid while that difference is below backed.
struct Section {
  std::uint32_t virtualAddress = 0;
  std::uint32_t backed = 0;  // bytes of the section the file holds and the loader maps
  std::uint32_t rawOffset = 0;
};

// Both groups and single images are wanted: a group holds only the IDs of its images, whose bytes
// are resources of their own.
bool Walked(std::uint16_t type) {
  return type == rsrc::kTypeCursor || type == rsrc::kTypeIcon || type == rsrc::kTypeGroupCursor ||
         type == rsrc::kTypeGroupIcon;
}

// Walks one resource tree. The file is borrowed, and each resource's data is a view into it, so
// the file's bytes must outlive the result.
class TreeReader {
 public:
  TreeReader(Bytes file, std::vector<Section> sections, Bytes tree)
      : file_(file), sections_(std::move(sections)), tree_(tree) {}

  // Good for one call: the root's offset 0 stays in visited_ and the results are moved out, so a
  // second call would fail as a directory reached twice.
  std::vector<Resource> Read() {
    Walk(0, 0, {});
    return std::move(resources_);
  }

 private:
  // The file's bytes of [rva, rva + size), which must lie inside one section's backed part.
  Bytes Map(std::uint32_t rva, std::uint32_t size, const std::string& what) const {
    // The first test keeps the unsigned subtraction from wrapping. With a section at 0x1000 and
    // 0x200 bytes backed, RVA 0x11F0 is 0x1F0 in and leaves 0x10 bytes, so a size of 0x20 fails
    // while 0x10 passes.
    for (const Section& s : sections_) {
      if (rva < s.virtualAddress || rva - s.virtualAddress >= s.backed) continue;
      const std::uint64_t inSection = rva - s.virtualAddress;
      if (size > s.backed - inSection)
        Fail(Kind::Truncated, what + " at RVA " + N(rva) + " runs " + N(size) +
                                  " bytes, past the end of its section");
      const std::uint64_t at = std::uint64_t{s.rawOffset} + inSection;
      if (!Fits(file_, at, size))
        Fail(Kind::Truncated, what + " at RVA " + N(rva) + " lies past the end of the file");
      return file_.subspan(static_cast<std::size_t>(at), size);
    }
    Fail(Kind::Invalid, what + " at RVA " + N(rva) + " lies in no section");
  }

  ResourceName NameAt(std::uint32_t field) {
    // With the high bit clear the field is an ID, of which the low 16 bits are kept; with it set,
    // the rest is the offset of a length-prefixed UTF-16 string.
    if (!(field & pe::kHighBit)) return ResourceName::Id(static_cast<std::uint16_t>(field));
    const std::uint32_t at = field & ~pe::kHighBit;
    if (!Fits(tree_, at, 2))
      Fail(Kind::Truncated, "resource name at " + N(at) + " lies outside the resources");
    const std::size_t length = U16(tree_, at);
    if (!Fits(tree_, std::uint64_t{at} + 2, length * 2))
      Fail(Kind::Truncated, "resource name at " + N(at) + " runs past the resources");
    // Counted before the copy is made, so the bound also limits what is allocated.
    CountNameUnits(length);
    ResourceName n;
    n.text.reserve(length);
    for (std::size_t i = 0; i < length; ++i) n.text.push_back(U16(tree_, at + 2 + i * 2));
    return n;
  }

  // Entries may share one name's bytes, each copy of it costing its length: bounded in all.
  void CountNameUnits(std::size_t units) {
    nameUnits_ += units;
    if (nameUnits_ > pe::kMaxNameUnits)
      Fail(Kind::Unsupported,
           "resource names of more than " + N(pe::kMaxNameUnits) + " characters in all");
  }

  // path: the type and name above this level.
  void Walk(std::uint32_t at, int depth, const std::vector<ResourceName>& path) {
    // A directory entry may point at any directory, its own or one above it: each is read
    // once, so no loop is followed twice.
    if (!visited_.insert(at).second)
      Fail(Kind::Invalid, "resource directory at " + N(at) + " is reached twice");
    if (!Fits(tree_, at, pe::kResDirSize))
      Fail(Kind::Truncated, "resource directory at " + N(at) + " lies outside the resources");
    // Named entries and ID entries lie in one run, so a single loop covers both. The sum is taken
    // as size_t because two 16-bit counts can pass 65535.
    const std::size_t count = std::size_t{U16(tree_, at + pe::kNumberOfNamedEntries)} +
                              U16(tree_, at + pe::kNumberOfIdEntries);
    if (!Fits(tree_, std::uint64_t{at} + pe::kResDirSize, count * pe::kResEntrySize))
      Fail(Kind::Truncated, "resource directory at " + N(at) + " of " + N(count) +
                                " entries runs past the resources");
    // Entries of types skipped below count too, and the total runs over the whole tree, not one
    // directory.
    entries_ += count;
    if (entries_ > pe::kMaxResources)
      Fail(Kind::Unsupported, "more than " + N(pe::kMaxResources) + " resource entries");
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t e = at + pe::kResDirSize + i * pe::kResEntrySize;
      const std::uint32_t nameField = U32(tree_, e), target = U32(tree_, e + 4);
      const bool isDirectory = (target & pe::kHighBit) != 0;
      if (depth == 0 &&
          ((nameField & pe::kHighBit) || !Walked(static_cast<std::uint16_t>(nameField))))
        continue;  // a type we have no use for: its subtree is never read
      const ResourceName name = NameAt(nameField);
      // Depth 0 is the type, 1 the name, 2 the language. The upper two must lead to directories
      // and the last to a data entry.
      if (depth + 1 < pe::kTreeDepth) {
        if (!isDirectory)
          Fail(Kind::Invalid, "resource data at level " + N(depth + 1) + " of " +
                                  N(pe::kTreeDepth) + " (type, name, language)");
        // Each subtree gets its own copy, so siblings don't see each other's names.
        std::vector<ResourceName> below = path;
        below.push_back(name);
        Walk(target & ~pe::kHighBit, depth + 1, below);
        continue;
      }
      if (isDirectory) Fail(Kind::Invalid, "resource tree deeper than type, name and language");
      if (!Fits(tree_, target, pe::kDataEntrySize))
        Fail(Kind::Truncated,
             "resource data entry at " + N(target) + " lies outside the resources");
      Resource r;
      // At the last level path holds exactly the two names pushed on the way down.
      r.type = path[0];
      r.name = path[1];
      // NameAt counted the name once, but every language below it makes another copy: a 100-unit
      // name with 50 languages adds 5000 more.
      CountNameUnits(r.name.text.size());
      r.language = static_cast<std::uint16_t>(nameField);
      const std::uint32_t rva = U32(tree_, target + pe::kDataRva),
                          size = U32(tree_, target + pe::kDataSize);
      // The data entry gives an RVA, unlike the tree offsets above it, hence the lookup through
      // the sections.
      r.data = Map(rva, size,
                   "resource " + r.type.Display() + "/" + r.name.Display() + "/" + N(r.language));
      resources_.push_back(std::move(r));
    }
  }

  Bytes file_;
  std::vector<Section> sections_;
  Bytes tree_;
  // Kept for the whole walk, not just the current path, so two entries sharing one subdirectory
  // are refused as well as loops.
  std::set<std::uint32_t> visited_;
  std::size_t entries_ = 0;
  std::size_t nameUnits_ = 0;
  std::vector<Resource> resources_;
};

}  // namespace

// A cheap test of the two signatures that answers false instead of throwing. ReadPeResources
// repeats these checks itself and doesn't depend on this being called first.
bool IsPeFile(Bytes file) {
  if (!Fits(file, 0, pe::kDosHeaderSize) || file[0] != 'M' || file[1] != 'Z') return false;
  const std::uint32_t at = U32(file, pe::kELfanew);
  return Fits(file, at, pe::kSignatureSize) && std::memcmp(&file[at], "PE\0\0", 4) == 0;
}

std::vector<Resource> ReadPeResources(Bytes file) {
  using namespace pe;
  if (!Fits(file, 0, kDosHeaderSize)) Fail(Kind::Truncated, "file ends inside the MZ header");
  if (file[0] != 'M' || file[1] != 'Z') Fail(Kind::Invalid, "no MZ header");
  // Held in 64 bits so the offsets added to it below cannot wrap.
  const std::uint64_t peAt = U32(file, kELfanew);
  if (!Fits(file, peAt, kSignatureSize + kFileHeaderSize))
    Fail(Kind::Truncated, "e_lfanew " + N(peAt) + " points past the file's PE header");
  if (std::memcmp(&file[peAt], "PE\0\0", 4) != 0) Fail(Kind::Invalid, "no PE signature");
  const Bytes header = file.subspan(peAt + kSignatureSize, kFileHeaderSize);
  const std::size_t sectionCount = U16(header, kNumberOfSections);
  const std::size_t optionalSize = U16(header, kSizeOfOptionalHeader);
  const std::uint64_t optionalAt = peAt + kSignatureSize + kFileHeaderSize;
  if (!Fits(file, optionalAt, optionalSize))
    Fail(Kind::Truncated, "optional header ends past the file");
  // Later header reads go through this view, so they are held to the size the file header
  // declares.
  const Bytes optional = file.subspan(optionalAt, optionalSize);
  if (optional.size() < 2) Fail(Kind::Invalid, "no optional header");
  const std::uint16_t magic = U16(optional, 0);
  if (magic != kMagicPe32 && magic != kMagicPe32Plus)
    Fail(Kind::Unsupported, "optional header magic " + N(magic) + " is neither PE32 nor PE32+");
  const bool plus = magic == kMagicPe32Plus;
  const std::size_t countAt = plus ? kNumberOfRvaAndSizes64 : kNumberOfRvaAndSizes32;
  const std::size_t dirsAt = plus ? kDataDirectory64 : kDataDirectory32;
  if (!Fits(optional, countAt, 4)) Fail(Kind::Truncated, "optional header too short");
  // The lesser of the declared count and the entries that fit. The inner min gives 0 rather than a
  // wrapped difference when the header ends before the directories.
  const std::uint64_t dirCount = std::min<std::uint64_t>(
      U32(optional, countAt),
      (optional.size() - std::min(optional.size(), dirsAt)) / kDataDirectorySize);
  // The headers are checked whole before anything is looked up in them: a damaged one says
  // so, rather than that the program holds no icon.
  if (!Fits(optional, kSizeOfHeaders, 4)) Fail(Kind::Truncated, "optional header too short");
  if (sectionCount > kMaxSections)
    Fail(Kind::Unsupported, N(sectionCount) + " sections, more than " + N(kMaxSections));
  const std::uint64_t tableAt = optionalAt + optionalSize;
  const std::uint64_t tableEnd = tableAt + sectionCount * kSectionHeaderSize;
  // Windows maps the headers, section table included, as SizeOfHeaders gives them.
  if (tableEnd > U32(optional, kSizeOfHeaders))
    Fail(Kind::Invalid, "SizeOfOptionalHeader " + N(optionalSize) + " puts the section table (" +
                            N(tableAt) + " to " + N(tableEnd) + ") past SizeOfHeaders " +
                            N(U32(optional, kSizeOfHeaders)));
  if (!Fits(file, tableAt, sectionCount * kSectionHeaderSize))
    Fail(Kind::Truncated, "section table ends past the file");
  if (dirCount <= kResourceDirectoryIndex) return {};  // no resource directory at all
  // Within bounds because dirCount, already limited to entries that fit, is above this index.
  const std::size_t resAt = dirsAt + kResourceDirectoryIndex * kDataDirectorySize;
  const std::uint32_t resRva = U32(optional, resAt), resSize = U32(optional, resAt + 4);
  if (resRva == 0 && resSize == 0) return {};

  std::vector<Section> sections;
  for (std::size_t i = 0; i < sectionCount; ++i) {
    const Bytes s = file.subspan(tableAt + i * kSectionHeaderSize, kSectionHeaderSize);
    Section section;
    section.virtualAddress = U32(s, kVirtualAddress);
    // A virtual size of 0x1800 with 0x2000 raw bytes backs 0x1800; 0x3000 with the same raw size
    // backs 0x2000, the rest having no bytes in the file.
    const std::uint32_t virtualSize = U32(s, kVirtualSize), rawSize = U32(s, kSizeOfRawData);
    // What lies past VirtualSize is not mapped; a VirtualSize of 0 means the raw size.
    section.backed = virtualSize == 0 ? rawSize : std::min(virtualSize, rawSize);
    section.rawOffset = U32(s, kPointerToRawData);
    sections.push_back(section);
  }
  // The tree's own offsets count from its start and must stay inside its section.
  Bytes tree;
  for (const Section& s : sections) {
    if (resRva < s.virtualAddress || resRva - s.virtualAddress >= s.backed) continue;
    const std::uint64_t at = std::uint64_t{s.rawOffset} + (resRva - s.virtualAddress);
    const std::uint64_t length = s.backed - (resRva - s.virtualAddress);
    // Must come before the subtraction below, which would wrap if the start lay beyond the file's
    // end.
    if (!Fits(file, at, 0)) Fail(Kind::Truncated, "resource section lies past the end of the file");
    // The tree reaches to the end of the section's backed bytes, or of the file if that is nearer;
    // resSize doesn't limit it.
    tree =
        file.subspan(static_cast<std::size_t>(at),
                     static_cast<std::size_t>(std::min<std::uint64_t>(length, file.size() - at)));
    break;
  }
  if (tree.empty())
    Fail(Kind::Invalid, "resource directory at RVA " + N(resRva) + " lies in no section");
  return TreeReader(file, std::move(sections), tree).Read();
}

}  // namespace gw
