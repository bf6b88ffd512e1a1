#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/black_entry.h"
#include "core/icon_layout.h"
#include "core/mask.h"
#include "platform/picture.h"

namespace gw {

// The kind's fixed 62-byte header, a constant of the program. Its wPlanes and wBitCount
// are 0, as this program's icons carry them; biClrUsed is 0 for 16 colours
// and 256 for 256 colours, both meaning a full table.
std::array<std::uint8_t, icon::kHeaderSize> IconHeader(const IconKind& k);

// The picture whose rows become the icon's XOR image: source's own indices, each marked
// cell holding black's entry, except the cells marked in kept too, which keep theirs.
// Without black (nothing marked) it is the source unchanged.
Picture IconImage(const Picture& source, const Mask& marks, const Mask& kept,
                  const std::optional<BlackEntry>& black);

// The whole icon file in memory: the fixed header, the colour table and the XOR rows as
// given (k.tableBytes and k.pixelBytes of them), and the AND mask packed from marks. An
// entry freed for black is written pure black in the icon's table.
std::vector<std::uint8_t> EncodeIcon(const IconKind& k, std::span<const std::uint8_t> table,
                                     std::span<const std::uint8_t> pixels, const Mask& marks,
                                     const std::optional<BlackEntry>& black);

}  // namespace gw
