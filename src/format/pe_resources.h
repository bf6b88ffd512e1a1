#pragma once

#include <cstdint>
#include <vector>

#include "format/format_constants.h"
#include "format/icon_groups.h"
#include "platform/byte_order.h"

namespace gw {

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
