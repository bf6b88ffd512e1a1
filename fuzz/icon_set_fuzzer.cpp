// Whole icon and cursor files: the checker, the one reader and the file encoder on arbitrary
// bytes, driven as the converter drives them (any image named to take the edits) and as the
// window does (its first image of a kind it edits). Every input must be checked or refused
// with one of our errors; a document that reads must save, with the image named taking the
// input's toggles, and the saved file must read again with the same images, the kept ones
// byte for byte, break no rule the checker knows but those its kept images brought, and
// come back byte for byte when converted again with no edit; put right as the converter
// writes it, it has nothing left to put right.
//
// Input: one byte of toggles n (each toggle two more bytes, x and y), one byte naming the
// image (as the converter's --image; past the last, the converter's or the window's own
// choice), then the file.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/icon_check.h"
#include "core/icon_document.h"
#include "core/icon_repair.h"
#include "format/icon_file.h"
#include "platform/errors.h"
#include "promise.h"

namespace {

constexpr char kFuzzTarget[] = "icon set";

constexpr unsigned kMaxToggles = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned toggles = data[0] % (kMaxToggles + 1);
  const std::uint8_t named = data[1];
  if (size < 2 + 2 * toggles) return 0;
  const gw::Bytes cells(data + 2, 2 * toggles);
  const gw::Bytes file(data + 2 + 2 * toggles, size - 2 - 2 * toggles);

  try {
    const gw::CheckReport report = gw::CheckIconFile(file);
    for (const gw::CheckFinding& f : report.findings)
      Require(f.image < static_cast<int>(report.images.size()) && !f.text.empty());
  } catch (const gw::GlyphError&) {
  }

  gw::IconDocument document;
  try {
    document = gw::ReadIconDocument(file);
    document.RequireReadable();
  } catch (const gw::GlyphError&) {
    return 0;
  }
  const std::size_t count = document.Images().size();
  std::optional<std::size_t> target;
  if (named < count)
    target = named;
  else
    target = document.EditTarget(named % 2 == 0);  // the converter's choice, or the window's
  bool edited = false;
  if (target) {
    try {
      document.OpenForEditing(*target);
      edited = true;
    } catch (const gw::GlyphError&) {
      Require(!document.WhyNotEditable(*target).empty());
    }
  }
  if (edited)
    for (unsigned i = 0; i < toggles; ++i)
      document.EditMarks(*target).Toggle(cells[2 * i], cells[2 * i + 1]);

  std::vector<std::uint8_t> saved;
  try {
    saved = gw::EncodeIconDocument(document, document.IsCursor());
  } catch (const gw::GlyphError&) {
    return 0;  // a kept image no entry can name, or a hotspot outside its image
  }
  gw::IconDocument again = gw::ReadIconDocument(saved);
  Require(again.Problems().empty() && again.Notices().empty());
  Require(again.Images().size() == count && again.IsCursor() == document.IsCursor());
  for (std::size_t i = 0; i < count; ++i) {
    const gw::DocumentImage &a = document.Images()[i], &b = again.Images()[i];
    if (document.IsCursor()) Require(a.hotspotX == b.hotspotX && a.hotspotY == b.hotspotY);
    if (!a.NeedsEncoding()) {
      Require(b.bytes == a.bytes);
      continue;
    }
    again.OpenForEditing(i);
    Require(b.marks == a.marks && b.picture.ColorTable().size() == a.picture.ColorTable().size());
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        if (!a.marks.IsMarked(x, y)) Require(a.picture.RawPixel(x, y) == b.picture.RawPixel(x, y));
  }
  // A file we wrote is clean where we wrote it, and converts again to itself.
  const gw::CheckReport check = gw::CheckIconFile(saved);
  for (const gw::CheckFinding& f : check.findings)
    Require(f.image < 0 || !document.Images()[static_cast<std::size_t>(f.image)].NeedsEncoding());
  Require(gw::EncodeIconDocument(gw::ReadIconDocument(saved), document.IsCursor()) == saved);

  // As the converter writes it, its kept images put right: what is put right stays right, so
  // the file written reads whole and has nothing left to put right.
  gw::IconDocument repaired = document;
  gw::RepairKeptImages(repaired, document.IsCursor());
  const std::vector<std::uint8_t> clean = gw::EncodeIconDocument(repaired, document.IsCursor());
  gw::IconDocument back = gw::ReadIconDocument(clean);
  Require(back.Problems().empty() && back.Images().size() == count);
  Require(gw::RepairKeptImages(back, document.IsCursor()).empty());
  return 0;
}
