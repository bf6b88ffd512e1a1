#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/picture.h"

namespace gw {

// Loads a picture, choosing the decoder by the extension: bmp, ico, wmf or emf.
Picture LoadPictureFromFile(const std::string& path);
// The same, and the byte at probeOffset of the bytes decoded (none when the file ends
// before it): a reader that checks one byte of the file needs no second open.
Picture LoadPictureFromFile(const std::string& path, std::size_t probeOffset,
                            std::optional<std::uint8_t>& probe);

}  // namespace gw
