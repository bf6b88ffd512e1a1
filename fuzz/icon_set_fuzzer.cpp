// Whole icon and cursor files: the checker, the reader and the set encoder on arbitrary
// bytes. Every input must be checked or refused with one of our errors; a file that opens
// whole must save, with its edited image taking the input's toggles, and the saved file
// must open again with the same images, the stored ones byte for byte, and break no rule
// the checker knows but those its stored images brought.
//
// Input: one byte of toggles n (each toggle two more bytes, x and y), then the file.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "core/icon_check.h"
#include "core/icon_set.h"
#include "platform/errors.h"
#include "platform/icon_directory.h"

namespace {

void RequireAt(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "icon set: the promise at line %d is broken\n", line);
  std::abort();
}
#define Require(condition) RequireAt((condition), __LINE__)

constexpr unsigned kMaxToggles = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned toggles = data[0] % (kMaxToggles + 1);
  if (size < 1 + 2 * toggles) return 0;
  const gw::Bytes cells(data + 1, 2 * toggles);
  const gw::Bytes file(data + 1 + 2 * toggles, size - 1 - 2 * toggles);

  try {
    const gw::CheckReport report = gw::CheckIconFile(file);
    for (const gw::CheckFinding& f : report.findings)
      Require(f.image < static_cast<int>(report.images.size()) && !f.text.empty());
  } catch (const gw::GlyphError&) {
  }

  gw::OpenedSet set;
  try {
    set = gw::OpenIconSet(file, std::nullopt);
  } catch (const gw::GlyphError&) {
    return 0;
  }
  if (set.edited >= set.entries.size()) return 0;
  gw::SetEntry& edited = set.entries[set.edited];
  for (unsigned i = 0; i < toggles; ++i) edited.Toggle(cells[2 * i], cells[2 * i + 1]);

  std::vector<std::uint8_t> saved;
  try {
    saved = gw::EncodeIconSet(set.entries, set.cursor);
  } catch (const gw::GlyphError&) {
    return 0;  // two images of one kind, or a stored one no entry can name
  }
  const gw::OpenedSet again = gw::OpenIconSet(saved, set.edited);
  Require(again.entries.size() == set.entries.size() && again.cursor == set.cursor);
  for (std::size_t i = 0; i < set.entries.size(); ++i) {
    const gw::SetEntry &a = set.entries[i], &b = again.entries[i];
    Require(a.hotspotX == b.hotspotX && a.hotspotY == b.hotspotY);
    if (i == set.edited) {
      Require(b.marks == a.marks && b.picture.ColorTable().size() == a.picture.ColorTable().size());
      for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
          if (!a.IsMarked(x, y)) Require(a.picture.RawPixel(x, y) == b.picture.RawPixel(x, y));
    } else {
      Require(b.stored == a.stored);
    }
  }
  const gw::CheckReport check = gw::CheckIconFile(saved);
  for (const gw::CheckFinding& f : check.findings)
    Require(f.image >= 0 && static_cast<std::size_t>(f.image) != set.edited);
  return 0;
}
