#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/picture.h"
#include "platform/placed_file.h"

namespace gw {

// Loads a picture, choosing the decoder by the extension: bmp, ico, wmf or emf.
Picture LoadPictureFromFile(const std::string& path);
// The same, and the byte at probeOffset of the bytes decoded (none when the file ends
// before it): a reader that checks one byte of the file needs no second open.
// With held, the file is placed in the folders held there (a batch's).
Picture LoadPictureFromFile(const std::string& path, std::size_t probeOffset,
                            std::optional<std::uint8_t>& probe, HeldFolders* held = nullptr);

}  // namespace gw
