// Containers of icons on arbitrary bytes, one target a container (GLYPHWRIGHT_FUZZ_CONTAINER
// is "program", "res" or "ani"), so each keeps a corpus of its own format. Every input must
// be read or refused with one of our errors, within the reader's own bounds. What reads
// must keep its promises:
// - program and res: a group with no problem assembles into an icon file whose directory
//   reads, and that file put into a .res and taken out again holds the same images, and
//   does not change on a second trip;
// - ani: the checker words every finding, a rewrite reads again with nothing left to put
//   right and the same frames, and a frame replaced by itself changes nothing more.

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/icon_check.h"
#include "format/ani_file.h"
#include "format/icon_file.h"
#include "format/icon_groups.h"
#include "format/pe_resources.h"
#include "format/res_file.h"
#include "platform/errors.h"
#include "promise.h"

namespace {

constexpr char kFuzzTarget[] = "containers";

constexpr std::string_view kContainer = GLYPHWRIGHT_FUZZ_CONTAINER;

// The icon file put into a .res and taken out again.
std::vector<std::uint8_t> ThroughRes(const std::vector<std::uint8_t>& icon,
                                     const gw::ResourceName& name) {
  const std::vector<std::uint8_t> res = gw::WriteResFile(icon, name);
  const std::vector<gw::Resource> back = gw::ReadResFile(res);  // points into res
  const std::vector<gw::IconGroup> again = gw::ListIconGroups(back);
  Require(again.size() == 1 && again[0].problems.empty());
  return gw::AssembleIconFile(again[0]);
}

void Groups(const std::vector<gw::Resource>& resources) {
  for (const gw::IconGroup& g : gw::ListIconGroups(resources)) {
    if (!g.problems.empty()) {
      bool refused = false;
      try {
        gw::AssembleIconFile(g);
      } catch (const gw::IconFileError&) {
        refused = true;
      }
      Require(refused);
      continue;
    }
    const std::vector<std::uint8_t> icon = gw::AssembleIconFile(g);
    const gw::IconDirectory dir = gw::ReadIconDirectory(icon);
    Require(dir.IsCursor() == g.cursor && dir.entries.size() == g.images.size());
    // A .res gives each entry its image's own fields, so the first trip may mend entries;
    // the images come back byte for byte, and a second trip changes nothing.
    const std::vector<std::uint8_t> back = ThroughRes(icon, g.group->name);
    const gw::IconDirectory backDir = gw::ReadIconDirectory(back);
    Require(backDir.entries.size() == dir.entries.size());
    for (std::size_t i = 0; i < dir.entries.size(); ++i) {
      const gw::Bytes was = gw::ImageBytes(icon, dir, i), is = gw::ImageBytes(back, backDir, i);
      Require(std::equal(was.begin(), was.end(), is.begin(), is.end()));
    }
    Require(ThroughRes(back, g.group->name) == back);
  }
}

void Ani(gw::Bytes file) {
  const gw::AniFile ani = gw::ReadAniFile(file);
  for (const gw::CheckFinding& f : gw::CheckAniFile(ani)) Require(!f.text.empty());
  const std::vector<std::uint8_t> out = gw::RewriteAniFile(ani);
  const gw::AniFile again = gw::ReadAniFile(out);
  Require(again.repairs.empty() && again.frames.size() == ani.frames.size());
  for (std::size_t i = 0; i < ani.frames.size(); ++i)
    Require(std::equal(again.frames[i].begin(), again.frames[i].end(), ani.frames[i].begin(),
                       ani.frames[i].end()));
  Require(gw::RewriteAniFile(ani, 0, ani.frames[0]) == out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const gw::Bytes file(data, size);
  try {
    if (kContainer == "program")
      Groups(gw::ReadPeResources(file));
    else if (kContainer == "res")
      Groups(gw::ReadResFile(file));
    else
      Ani(file);
  } catch (const gw::IconFileError&) {
  } catch (const gw::GlyphError&) {
  }
  return 0;
}
