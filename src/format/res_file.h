#pragma once

#include <cstdint>
#include <vector>

#include "format/format_constants.h"
#include "format/icon_groups.h"
#include "platform/byte_order.h"

namespace gw {

// Whether the bytes start with the empty resource of a 32-bit resource file.
bool IsResFile(Bytes file);

// Every resource of a 32-bit resource file, with no limit on their types. Raises
// IconFileError with the reason when a header or its data leaves the file, or past
// pe::kMaxResources resources.
std::vector<Resource> ReadResFile(Bytes file);

// The ID of a group's first image, placed by the group's number or name so that files
// written for two groups can be linked into one program: group 1's images are 1, 2, ..., as
// resource compilers number them, each further number's a block of 16 after (res::
// kNumberedImageIds), a named group's from 4096 on.
std::uint16_t FirstImageIdFor(const ResourceName& group, std::size_t count);

// A resource file holding an icon or cursor file: its images as RT_ICON (RT_CURSOR)
// resources numbered from FirstImageIdFor and its group under the given name, in the given
// language, laid out as resource compilers write them; an icon group's bColorCount, wPlanes
// and wBitCount come from each image's own header where it reads.
std::vector<std::uint8_t> WriteResFile(Bytes iconFile, const ResourceName& group,
                                       std::uint16_t language = res::kLanguageDefault);

}  // namespace gw
