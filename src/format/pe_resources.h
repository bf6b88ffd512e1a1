#pragma once

#include <cstdint>
#include <vector>

#include "format/icon_groups.h"
#include "platform/byte_order.h"

namespace gw {

namespace pe {
// IMAGE_DOS_HEADER: e_magic "MZ" (2 bytes) at 0, e_lfanew (4 bytes) at 0x3C.
inline constexpr std::size_t kEMagic = 0, kELfanew = 0x3C, kDosHeaderSize = 0x40;
// "PE\0\0", then IMAGE_FILE_HEADER (20 bytes).
inline constexpr std::size_t kSignatureSize = 4;
inline constexpr std::size_t kFileHeaderSize = 20;
inline constexpr std::size_t kNumberOfSections = 2;       // 2 bytes, from the file header
inline constexpr std::size_t kSizeOfOptionalHeader = 16;  // 2 bytes
// IMAGE_OPTIONAL_HEADER: Magic (2 bytes) 0x10B for PE32, 0x20B for PE32+; the count of
// data directories and the directories themselves sit 16 bytes further on in PE32+.
inline constexpr std::uint16_t kMagicPe32 = 0x10B, kMagicPe32Plus = 0x20B;
inline constexpr std::size_t kNumberOfRvaAndSizes32 = 92, kNumberOfRvaAndSizes64 = 108;  // 4
inline constexpr std::size_t kDataDirectory32 = 96, kDataDirectory64 = 112;
// SizeOfHeaders (4 bytes), at the same place in both: the headers and the section table.
inline constexpr std::size_t kSizeOfHeaders = 60;
// IMAGE_DATA_DIRECTORY: VirtualAddress and Size, 4 bytes each; resources are entry 2.
inline constexpr std::size_t kDataDirectorySize = 8, kResourceDirectoryIndex = 2;
// IMAGE_SECTION_HEADER, 40 bytes.
inline constexpr std::size_t kSectionHeaderSize = 40;
inline constexpr std::size_t kVirtualSize = 8, kVirtualAddress = 12;       // 4 bytes each
inline constexpr std::size_t kSizeOfRawData = 16, kPointerToRawData = 20;  // 4 bytes each
// Windows loads no image of more sections than this.
inline constexpr std::size_t kMaxSections = 96;

// IMAGE_RESOURCE_DIRECTORY, 16 bytes, then its named entries, then its ID entries.
inline constexpr std::size_t kResDirSize = 16;
inline constexpr std::size_t kNumberOfNamedEntries = 12, kNumberOfIdEntries = 14;  // 2 bytes
// IMAGE_RESOURCE_DIRECTORY_ENTRY, 8 bytes: Name (an ID, or with the top bit the offset of
// a counted UTF-16 string), OffsetToData (with the top bit a subdirectory's offset). Both
// offsets count from the start of the resource directory.
inline constexpr std::size_t kResEntrySize = 8;
inline constexpr std::uint32_t kHighBit = 0x80000000u;
// IMAGE_RESOURCE_DATA_ENTRY, 16 bytes: OffsetToData (an RVA, 4 bytes), Size (4 bytes),
// CodePage, Reserved.
inline constexpr std::size_t kDataEntrySize = 16, kDataRva = 0, kDataSize = 4;
// Type, name and language: the tree Windows reads has three levels.
inline constexpr int kTreeDepth = 3;
// More resources than any program carries, so that counts alone never make us allocate.
inline constexpr std::size_t kMaxResources = 65536;
// The most UTF-16 units of resource names read in all, a name shared by many entries
// counted at each: 64 units for each of kMaxResources entries.
inline constexpr std::size_t kMaxNameUnits = std::size_t{64} * kMaxResources;
}  // namespace pe

namespace msg {
// %s: the reason, as "section table ends past the file".
inline constexpr char kProgramInvalid[] = "Program is not valid: %s";
}  // namespace msg

// Whether the bytes start as a Windows program does ("MZ", then "PE\0\0" where e_lfanew
// points).
bool IsPeFile(Bytes file);

// The icon and cursor resources of a PE32 or PE32+ file (RT_ICON, RT_CURSOR and both
// group types; other types are not walked). Every RVA goes through the section table
// and every range is checked against the file; a directory reached twice, a tree deeper
// than type, name and language, or more than kMaxResources entries is refused. Raises
// IconFileError with the reason.
std::vector<Resource> ReadPeResources(Bytes file);

}  // namespace gw
