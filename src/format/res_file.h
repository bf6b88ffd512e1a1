#pragma once

#include <cstdint>
#include <vector>

#include "format/icon_groups.h"
#include "platform/byte_order.h"

namespace gw {

// Whether the bytes start with the empty resource of a 32-bit resource file.
bool IsResFile(Bytes file);

// Every resource of a 32-bit resource file, with no limit on their types. Raises
// IconFileError with the reason when a header or its data leaves the file, or past
// pe::kMaxResources resources.
std::vector<Resource> ReadResFile(Bytes file);

// A resource file holding an icon or cursor file: its images as RT_ICON (RT_CURSOR)
// resources 1, 2, ... and its group under the given name, in the default language,
// laid out as resource compilers write them.
std::vector<std::uint8_t> WriteResFile(Bytes iconFile, const ResourceName& group);

}  // namespace gw
