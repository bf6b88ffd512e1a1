#pragma once

#include <cstdint>
#include <vector>

#include "format/icon_groups.h"
#include "platform/byte_order.h"

namespace gw {

// A 32-bit resource file (.res) is a run of resources, each a RESOURCEHEADER and its data,
// both padded to 4 bytes. The file opens with an empty resource that marks it as 32-bit:
// a 16-bit file's first byte is 0xFF instead.
namespace res {
inline constexpr std::size_t kDataSize = 0;    // 4 bytes: the data's length, unpadded
inline constexpr std::size_t kHeaderSize = 4;  // 4 bytes: the header's length, padded
inline constexpr std::size_t kTypeAt = 8;      // TYPE, then NAME: each an ordinal or a string
// An ordinal is 0xFFFF and a 16-bit ID; a string is UTF-16 ending in a 0 unit.
inline constexpr std::uint16_t kOrdinalMark = 0xFFFF;
// After the name, at a multiple of 4: DataVersion (4 bytes), MemoryFlags (2 bytes),
// LanguageId (2 bytes), Version (4 bytes), Characteristics (4 bytes).
inline constexpr std::size_t kTailSize = 16;
inline constexpr std::size_t kMemoryFlagsInTail = 4, kLanguageIdInTail = 6;
inline constexpr std::size_t kAlign = 4;
// The empty first resource: sizes 0 and 32, TYPE and NAME ordinal 0, the rest 0.
inline constexpr std::size_t kEmptyEntrySize = 32;
// MemoryFlags as resource compilers set them for icons, cursors and their groups:
// MOVEABLE and DISCARDABLE.
inline constexpr std::uint16_t kFlagsIcon = 0x1010;
// The language resource compilers give a resource by default: English (United States).
// Windows falls back to it for a user of any language.
inline constexpr std::uint16_t kLanguageDefault = 0x0409;
inline constexpr std::uint16_t kFirstImageId = 1;
// A named group's images take IDs from here on, placed by its name: two files written for
// two names meet in one program with a chance of about their images' count in 61,440,
// where both numbered from 1 would always meet ("duplicate leaf").
inline constexpr std::uint32_t kNamedImageIds = 0x1000, kNamedImageIdsEnd = 0x10000;
}  // namespace res

namespace msg {
// %s: the reason.
inline constexpr char kResFileInvalid[] = "Resource file is not valid: %s";
}  // namespace msg

// Whether the bytes start with the empty resource of a 32-bit resource file.
bool IsResFile(Bytes file);

// Every resource of a 32-bit resource file, with no limit on their types. Raises
// IconFileError with the reason when a header or its data leaves the file, or past
// pe::kMaxResources resources.
std::vector<Resource> ReadResFile(Bytes file);

// The ID of a group's first image: 1 for a numbered group, as resource compilers number
// them; for a named one, from its name, so that files written for two names can be linked
// into one program.
std::uint16_t FirstImageIdFor(const ResourceName& group, std::size_t count);

// A resource file holding an icon or cursor file: its images as RT_ICON (RT_CURSOR)
// resources numbered from FirstImageIdFor and its group under the given name, in the given
// language, laid out as resource compilers write them; an icon group's bColorCount, wPlanes
// and wBitCount come from each image's own header where it reads.
std::vector<std::uint8_t> WriteResFile(Bytes iconFile, const ResourceName& group,
                                       std::uint16_t language = res::kLanguageDefault);

}  // namespace gw
