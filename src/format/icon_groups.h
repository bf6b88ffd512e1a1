#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_order.h"

namespace gw {

// A resource's type or name: a 16-bit ID or a string (kept as UTF-16 code units).
struct ResourceName {
  std::optional<std::uint16_t> id;
  std::u16string text;

  static ResourceName Id(std::uint16_t id) { return {id, {}}; }
  // A number (decimal, 0 to 65535) names an ID; anything else a name, upper-cased as
  // resource compilers store it (names are matched without regard to case).
  static ResourceName Parse(std::string_view given);
  bool operator==(const ResourceName& other) const;
  // "1", or a name in double quotes with anything outside printable ASCII as \uXXXX.
  std::string Display() const;
  // "1", or the name itself in UTF-8 (a lone surrogate as U+FFFD).
  std::string Utf8() const;
};

// One resource of a program or a resource file; data points into the bytes read.
struct Resource {
  ResourceName type;
  ResourceName name;
  std::uint16_t language = 0;
  Bytes data;
};

// One image a group names, as its entry stands.
struct GroupImage {
  std::uint16_t id = 0;  // nID
  int width = 0, height = 0;
  std::uint8_t colorCount = 0, reserved = 0;
  std::uint16_t planes = 0, bitCount = 0;
  std::uint32_t bytesInRes = 0;
  const Resource* image = nullptr;  // the RT_ICON or RT_CURSOR it names; null when missing
};

// An icon or cursor group and what is wrong with it: every problem is a reason its icon
// cannot be taken out whole.
struct IconGroup {
  const Resource* group = nullptr;
  bool cursor = false;
  std::vector<GroupImage> images;
  std::vector<std::string> problems;
};

// Every RT_GROUP_ICON, then every RT_GROUP_CURSOR, in the order the resources list them.
// An image is looked for in the group's own language first, then in any. The resources are
// indexed once, so the cost is in proportion to the resources and the entries met; groups
// that name more than rsrc::kMaxGroupEntries images, or more image bytes than the bound
// above, in all raise IconFileError.
std::vector<IconGroup> ListIconGroups(std::span<const Resource> resources);

// The group to take: the first icon group (cursor group when cursor) of the name given,
// with any language, failing that the first group of that name of the other kind; without
// a name the first icon group, the one a file manager shows (the first cursor group when
// cursor), failing that the first group of the other kind. Null when there is none such.
const IconGroup* FindIconGroup(std::span<const IconGroup> groups,
                               const std::optional<ResourceName>& name, bool cursor = false);

// The icon or cursor file the group was compiled from: its directory rebuilt from the
// group's entries, the images laid one after another in the group's order, a cursor's
// hotspot taken from its image's LOCALHEADER and its bColorCount from the image's own
// colour table; a cursor entry's wHeight is taken as doubled, or as the image's own height
// where it is that (as Wine's resource compiler writes it). Raises IconFileError with the
// group's first problem.
std::vector<std::uint8_t> AssembleIconFile(const IconGroup& group);

// An icon or cursor file taken apart into resources: its images as RT_ICON (RT_CURSOR)
// resources firstId, firstId + 1, ..., and the group, named group. Raises IconFileError
// when the file's directory or an image cannot be read.
struct SplitIcon {
  bool cursor = false;
  std::vector<std::vector<std::uint8_t>> images;  // a cursor's with its hotspot first
  std::vector<std::uint8_t> group;
};
SplitIcon SplitIconFile(Bytes iconFile, std::uint16_t firstId);

}  // namespace gw
