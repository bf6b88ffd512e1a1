#pragma once

#include <cstdint>
#include <vector>

#include "format/icon_groups.h"

namespace gw::test {

// One resource to put in a program: its type, name, language and bytes.
struct PeResource {
  std::uint16_t type = 0;
  ResourceName name;
  std::uint16_t language = 0x0409;
  std::vector<std::uint8_t> data;
};

// Where the builder put things, for tests that then damage them.
struct PeLayout {
  std::size_t sectionHeader = 0;   // file offset of the one section's header
  std::size_t tree = 0;            // file offset of the root resource directory
  std::size_t firstDataEntry = 0;  // file offset of the first IMAGE_RESOURCE_DATA_ENTRY
  std::uint32_t treeRva = 0;
};

// A program of one section, ".rsrc", holding the resources as a linker lays them out:
// the type, name and language directories, the data entries, the names, then the data,
// each on an 8-byte boundary. PE32 for a 32-bit program, PE32+ otherwise. With shareData,
// resources of the same bytes point at one copy of them, as a file built to cost the most
// for its size would have it.
std::vector<std::uint8_t> BuildPe(const std::vector<PeResource>& resources, bool plus = false,
                                  PeLayout* layout = nullptr, bool shareData = false);

// The resources of many icon groups that name the same images: the images of iconFile as
// RT_ICON 1, 2, ..., and groups 1 to groups, each with the same entries.
std::vector<PeResource> ManyGroups(const std::vector<std::uint8_t>& iconFile, std::size_t groups);
// The same as a resource file, laid out as WriteResFile lays out one group.
std::vector<std::uint8_t> ManyGroupsRes(const std::vector<std::uint8_t>& iconFile,
                                        std::size_t groups);

// The resources of an icon or cursor file as a resource compiler makes them: images
// firstId, firstId + 1, ... and the group named group.
std::vector<PeResource> IconResources(const std::vector<std::uint8_t>& iconFile,
                                      const ResourceName& group, std::uint16_t firstId = 1);

}  // namespace gw::test

namespace gw::test {

// A file Windows keeps icons in, as the windows open it: name is the file's name, size the
// side of the image that takes edits.
struct ContainerSample {
  const char* name;
  std::vector<std::uint8_t> bytes;
  int size;
};

// An animated cursor of two 32 x 32 frames (its hotspot on the left column, marked), and
// a 32-bit program and a 64-bit library whose one icon is 48 x 48 (its top row marked).
std::vector<ContainerSample> ContainerSamples();

}  // namespace gw::test
