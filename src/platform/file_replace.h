#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace gw {

// Puts finished bytes in place of the file at path, creating it when there is none. A link
// at path is followed: the file it names receives the bytes and the link stays. A failure
// raises the runtime's I/O error and leaves a file already there as it was, with no partial
// file left anywhere.
void ReplaceFileWith(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace gw
