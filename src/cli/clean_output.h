#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/icon_document.h"
#include "platform/byte_order.h"

namespace gw::cli {

namespace msg {
// %s: the image ("in.ico: image 0"), then the rule it breaks.
inline constexpr char kBrokenImage[] =
    "%s is broken and cannot be put right: %s; --keep-broken writes it as it came";
// %s: the image, then the reader's words and the rule it breaks.
inline constexpr char kUnreadableImage[] = "%s cannot be read: %s";
}  // namespace msg

// The last step before an icon or cursor file encoded from document is written (or framed in
// a container): what --info would call an error in it is refused, naming the image and the
// rule (GlyphError), or with keepBroken said on stderr, one line each, and let through. A
// file whose every image is encoded here is clean by construction and not checked again.
void RequireClean(Bytes file, const IconDocument& document, bool keepBroken);

// The same for a whole animated cursor about to be written: what --info would call an error
// in it (its header against its frames, a frame kept as it came) refuses it, or with
// keepBroken is said and let through. The frame checked already (every frame without one)
// is not said again.
void RequireCleanAni(Bytes file, bool keepBroken,
                     std::optional<std::size_t> checkedFrame = std::nullopt);

// Runs open, which reads the icon or cursor file named name (its bytes, read again only on
// failure); when it fails on an image that cannot be read at all, which no option can write,
// the error names that image and the rule --info finds in it.
void NamingUnreadableImage(const std::string& name,
                           const std::function<std::vector<std::uint8_t>()>& bytes,
                           const std::function<void()>& open);

}  // namespace gw::cli
