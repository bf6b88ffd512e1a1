/*
 * Judges an icon or cursor file image by image and then as a whole, and an animated cursor frame
 * by frame. CheckIconFile walks the directory and hands each image that lies inside the file to
 * the PNG or DIB half of a Checker, which compares what the image says of itself with what its
 * entry says. Findings collect in the Checker's report beside one CheckedImage an entry, in
 * directory order; the depth comparison indexes that list, so it has to follow the loop. A broken
 * image becomes a finding, while an unreadable directory is thrown to the caller. CheckAniFile
 * reuses CheckIconFile for its frames.
 */
#include "core/icon_check.h"

#include <algorithm>
#include <map>
#include <optional>

#include "core/icon_document.h"
#include "format/bmp_codec.h"
#include "format/icon_file.h"
#include "format/png_check.h"

namespace gw {

namespace {

// Carries the report through the walk. cursor and inGroup are fixed before the first image, since
// they decide which rules apply and how severe a breach is. CheckIconFile initialises it by
// position, so the order of the fields matters.
struct Checker {
  bool cursor = false;
  bool inGroup = false;
  CheckReport report;

  void Find(int image, std::string text) {
    report.findings.push_back({image, std::move(text), Severity::Error});
  }
  void Note(int image, std::string text) {
    report.findings.push_back({image, std::move(text), Severity::Note});
  }

  // Fills c only once the header has passed. After a failed header c keeps the directory's size
  // and readable stays false, which makes the caller skip its size and hotspot comparisons.
  void CheckPngImage(int i, Bytes image, const IconEntry& entry, CheckedImage& c) {
    PngHeader h;
    try {
      h = CheckPng(image);
    } catch (const IconFileError& e) {
      Find(i, "PNG header not valid: " + (e.Rule().empty() ? std::string(e.what()) : e.Rule()));
      return;
    }
    c.readable = true;
    c.isPng = true;
    c.width = h.width;
    c.height = h.height;
    c.bitCount = h.bitCount;
    // Up to its IEND: bytes past it are dwBytesInRes's to answer for.
    const std::size_t length = PngLength(image);
    // A length of 0 means there is no end to cut at: the whole image is checked then, and the
    // comparison with dwBytesInRes is left out.
    for (const ImageFault& f : CheckPngData(length == 0 ? image : image.first(length))) {
      if (f.severity == Severity::Error)
        Find(i, "PNG image: " + f.rule);
      else
        Note(i, "PNG image: " + f.rule);
    }
    if (length != 0 && length != entry.bytesInRes)
      Find(i, "dwBytesInRes " + N(entry.bytesInRes) + " is not the image's length " + N(length));
    // A PNG has to give 0 here whatever its depth, unlike a DIB, whose expected count follows from
    // its bits.
    if (entry.colorCount != 0) Find(i, "bColorCount " + N(entry.colorCount) + ", not 0");
  }

  // Works from the header outwards: its size, then its dimensions and depth, then the colour
  // table, the total length and last the directory entry. Each stage uses numbers the one before
  // has vetted, so a header that fails ends the check at once.
  void CheckDib(int i, Bytes image, const IconEntry& entry, CheckedImage& c) {
    const DibGeometry g = ReadDibHeader(image, true);
    // The header's size field must itself be present before headerSize can be compared with
    // anything.
    if (!Fits(image, bmp::kBiSize, 4)) {
      Find(i, "image ends inside its header");
      return;
    }
    // A longer header is reported, but the check goes on with its real size; a shorter one lacks
    // fields needed below and stops at the next test.
    if (g.headerSize != bmp::kInfoHeaderSize)
      Find(i, "header is " + N(g.headerSize) + " bytes, not 40");
    // A header under 40 bytes has its finding already, so only one cut off by the end of the image
    // gets another here.
    if (g.headerSize < bmp::kInfoHeaderSize || !Fits(image, 0, g.headerSize)) {
      if (g.headerSize >= bmp::kInfoHeaderSize) Find(i, "image ends inside its header");
      return;
    }
    const unsigned bits = g.bitCount;
    // The stored height counts the XOR rows and the AND mask rows together: a 32 x 32 image stores
    // 64. Hence the limit of twice kMaxSide and the halving in the message.
    const std::int32_t width = g.width, doubled = g.storedHeight;
    const bool depth =
        bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (depth && width > 0 && doubled > 0 &&
        (width > ico::kMaxSide || doubled > 2 * ico::kMaxSide)) {
      // As a PNG's: no directory entry can give such a size.
      Find(i, "the DIB is " + N(static_cast<unsigned>(width)) + "x" +
                  N(static_cast<unsigned>(doubled / 2)) + ", over " + N(ico::kMaxSide) +
                  " pixels a side");
      return;
    }
    if (width <= 0 || doubled <= 0 || !depth) {
      Find(i, "header not valid (" + std::to_string(width) + " x " + std::to_string(doubled) +
                  " at " + N(bits) + " bits)");
      return;
    }
    // From here the image counts as readable and its own size replaces the directory's; whatever
    // is found below no longer changes that.
    c.readable = true;
    c.width = g.width;
    c.height = static_cast<int>(g.height);
    c.bitCount = bits;
    if (g.compression != bmp::kBiRgb)
      Find(i, "compressed DIB (biCompression " + N(g.compression) + ")");

    // Direct colour's optimisation palette is no part of the image's length here.
    const std::uint64_t tableEntries = bits <= 8 ? g.tableEntries : 0;
    // At 4 bits a full table has 1 << 4 = 16 entries, so 10 are too few and 20 too many. Direct
    // colour has no table to measure.
    if (bits <= 8) {
      const std::uint64_t full = std::uint64_t{1} << bits;
      if (tableEntries < full)
        Find(i, "short colour table: " + N(tableEntries) + " of " + N(full) + " entries");
      else if (tableEntries > full)
        Find(i, "biClrUsed " + N(g.clrUsed) + " is more than " + N(full) + " entries");
    }
    // The count comes from the file and may be huge, so it is capped while still 64 bits wide,
    // before it is narrowed.
    c.colors = static_cast<unsigned>(std::min<std::uint64_t>(tableEntries, 256));

    // For 32 x 32 at 4 bits: head 40 + 16 * 4 = 104, rows 32 * 16 = 512, mask 32 * 4 = 128,
    // together 744. The sums are 64-bit, as the table's size is the file's own claim.
    const std::uint64_t head = g.headerSize + tableEntries * 4;
    const std::uint64_t rows = g.XorBytes(), rowsTight = g.TightXorBytes();
    const std::uint64_t mask = g.MaskBytes(), maskTight = g.TightMaskBytes();
    const std::uint64_t length = head + rows + mask;
    const std::uint64_t have = entry.bytesInRes;
    // A wrong length is matched against known ways of writing an image before the general message
    // is used. For 48 x 48 at 4 bits the mask needs 6 bytes a row, padded to 8, so 1544 bytes
    // instead of 1640 means unpadded mask rows. A compressed DIB is skipped, because its length
    // does not follow from its dimensions.
    if (g.compression == bmp::kBiRgb && have != length) {
      if (rowsTight != rows && have == head + rowsTight + mask)
        Find(i, "XOR rows not padded to 4 bytes");
      else if (maskTight != mask && have == head + rows + maskTight)
        Find(i, "AND mask rows not padded to 4 bytes");
      else if (rowsTight != rows && maskTight != mask && have == head + rowsTight + maskTight)
        Find(i, "XOR rows and AND mask rows not padded to 4 bytes");
      else if (have == head + rows)
        Find(i, "AND mask missing");
      else
        Find(i, "dwBytesInRes " + N(have) + " is not the image's length " + N(length));
    }
    // 1 bit gives 2 and 4 bits give 16. From 8 bits up the entry holds 0, since 256 does not fit
    // its single byte.
    const unsigned expectColors = bits < 8 ? 1u << bits : 0;
    // Cursors are read by their image's header alone: a tested reader never looks at it.
    // Nor does Windows in an icon file whose wBitCount is right: it reads the depth from the
    // image. In a program's group the entry is all it reads.
    if (entry.colorCount != expectColors) {
      std::string text = "bColorCount " + N(entry.colorCount) + ", not " + N(expectColors);
      if (cursor || (!inGroup && entry.bitCount == bits))
        Note(i, std::move(text));
      else
        Find(i, std::move(text));
    }
    // In an icon's entry 0 is allowed for both: readers then take them from the image.
    if (!cursor) {
      if (entry.planes > 1) Find(i, "wPlanes " + N(entry.planes) + ", not 1");
      if (entry.bitCount != 0 && entry.bitCount != bits)
        Find(i, "wBitCount " + N(entry.bitCount) + ", not " + N(bits));
    }
  }
};

}  // namespace

// Parts that do not apply are left out. An image whose header failed shows the directory's size
// and 0 bits, as in "16x16, 0 bits, DIB, 1128 bytes (unreadable)".
std::string DescribeImage(const CheckedImage& c) {
  std::string s = std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
                  std::to_string(c.bitCount) + (c.bitCount == 1 ? " bit" : " bits");
  if (c.colors) s += ", " + std::to_string(c.colors) + " colours";
  s += c.isPng ? ", PNG, " : ", DIB, ";
  s += std::to_string(c.bytes) + " bytes";
  if (c.cursor) s += ", hotspot " + std::to_string(c.hotspotX) + "," + std::to_string(c.hotspotY);
  if (!c.readable) s += " (unreadable)";
  return s;
}

// Images are judged one at a time first, then in groups. An image that fails still gets its place
// in the report, so that index n means the same image in the report and in the document.
CheckReport CheckIconFile(Bytes file, bool inGroup) {
  const IconDocument document = ReadIconDocument(file);
  Checker k{document.IsCursor(), inGroup, {}};
  const std::size_t count = document.Images().size();
  // The first byte an image may occupy: with two entries, 6 + 2 * 16 = 38.
  const std::uint64_t directoryEnd = ico::kIconDirSize + count * ico::kEntrySize;
  std::vector<bool> inside(count, false);
  for (std::size_t n = 0; n < count; ++n) {
    const int i = static_cast<int>(n);
    const IconEntry& e = document.Images()[n].entry;
    CheckedImage c;
    // The directory's values stand in until the image's own header has been read.
    c.width = e.width;
    c.height = e.height;
    c.bytes = e.bytesInRes;
    c.cursor = document.IsCursor();
    // A cursor's entry keeps its hotspot in the two fields where an icon's keeps planes and depth.
    // That is why CheckDib and the depth comparison below leave those fields alone for cursors.
    if (c.cursor) {
      c.hotspotX = e.planes;
      c.hotspotY = e.bitCount;
    }
    // Only the first failing test is reported. The last one guards the subspan below, which is
    // undefined for a range that leaves the file.
    if (e.bytesInRes == 0)
      k.Find(i, "dwBytesInRes is 0");
    else if (e.imageOffset < directoryEnd)
      k.Find(i, "image starts inside the directory");
    else if (!Fits(file, e.imageOffset, e.bytesInRes))
      k.Find(i, "image leaves the file (offset " + N(e.imageOffset) + ", " + N(e.bytesInRes) +
                    " bytes, file " + N(file.size()) + ")");
    else
      inside[n] = true;
    if (inside[n]) {
      const Bytes image = file.subspan(e.imageOffset, e.bytesInRes);
      if (IsPng(image))
        k.CheckPngImage(i, image, e, c);
      else
        k.CheckDib(i, image, e, c);
      // An unreadable image still carries the directory's size, so comparing it would prove
      // nothing.
      if (c.readable && (c.width != e.width || c.height != e.height))
        k.Find(i, "directory says " + N(static_cast<unsigned>(e.width)) + "x" +
                      N(static_cast<unsigned>(e.height)) + ", the image is " +
                      N(static_cast<unsigned>(c.width)) + "x" + N(static_cast<unsigned>(c.height)));
    }
    if (e.reserved != 0) k.Note(i, "bReserved " + N(e.reserved) + ", not 0");
    // Hotspots count from 0: in an image 32 wide, 31 is the last column and 32 lies outside.
    if (c.cursor && c.readable && (c.hotspotX >= c.width || c.hotspotY >= c.height))
      k.Find(i, "hotspot " + N(c.hotspotX) + "," + N(c.hotspotY) + " lies outside the image");
    k.report.images.push_back(c);
  }
  // One line a group, from the reader's groups: found by sorting, never pair by pair.
  const auto list = [](const std::vector<std::size_t>& group) {
    // Three indices read "images 0, 2 and 5", two read "images 0 and 2".
    std::string text = "images ";
    for (std::size_t i = 0; i < group.size(); ++i)
      text += (i == 0 ? "" : i + 1 == group.size() ? " and " : ", ") + N(group[i]);
    return text;
  };
  for (const std::vector<std::size_t>& group : document.Overlaps())
    k.Find(-1, list(group) + " overlap");
  // Windows picks among the images of one size by wBitCount, in a program from its group
  // alone: one of 0, or a wrong one, makes it take another image than the deepest.
  if (!document.IsCursor()) {
    // Unreadable images stay out: their bitCount of 0 would pass for a further depth. The map also
    // puts the findings in order of width, then height.
    std::map<std::pair<int, int>, std::vector<std::size_t>> bySize;
    for (std::size_t n = 0; n < count; ++n)
      if (k.report.images[n].readable)
        bySize[{k.report.images[n].width, k.report.images[n].height}].push_back(n);
    // Not a structured binding: clang before 16 lets no lambda capture one.
    for (const auto& sized : bySize) {
      const std::pair<int, int>& size = sized.first;
      const std::vector<std::size_t>& group = sized.second;
      // Images of one depth are twins, said below: whichever is picked looks the same.
      // The first's depth named outside the lambda: clang 14 captures no structured binding.
      const unsigned first = k.report.images[group.front()].bitCount;
      const bool depths = std::any_of(group.begin(), group.end(), [&](std::size_t n) {
        return k.report.images[n].bitCount != first;
      });
      if (!depths) continue;
      for (std::size_t n : group) {
        // What remains to report is an entry of 0, for either kind of image, and a wrong depth for
        // a PNG, which CheckPngImage does not compare.
        const std::uint16_t given = document.Images()[n].entry.bitCount;
        const unsigned bits = k.report.images[n].bitCount;
        // A DIB's wrong one is an error of its own, said above.
        if (given == bits || (given != 0 && !k.report.images[n].isPng)) continue;
        std::string text = "wBitCount " + N(given) + ", not " + N(bits) + ", beside another " +
                           N(static_cast<unsigned>(size.first)) + "x" +
                           N(static_cast<unsigned>(size.second)) +
                           " image: Windows may pick either";
        if (inGroup)
          k.Find(static_cast<int>(n), std::move(text));
        else
          k.Note(static_cast<int>(n), std::move(text));
      }
    }
  }
  // The members of a group share size and depth, so the first one describes them all.
  for (const std::vector<std::size_t>& group : document.Twins()) {
    const DocumentImage& m = document.Images()[group.front()];
    k.Note(-1, list(group) + (group.size() == 2 ? " are both " : " are all ") +
                   N(static_cast<unsigned>(m.width)) + "x" + N(static_cast<unsigned>(m.height)) +
                   " at " + N(m.bitCount) + " bits");
  }
  return k.report;
}

// Every finding is given image -1, as an index would not say which frame it belongs to; frame and
// image are named in the text instead, as in "frame 2: image 0: bReserved 1, not 0". The layout's
// faults in a frame come before its faults as an icon.
std::vector<CheckFinding> CheckAniFile(const AniFile& file) {
  const AniFaults faults = CheckAniLayout(file);
  std::vector<CheckFinding> findings;
  for (const ImageFault& f : faults.file) findings.push_back({-1, f.rule, f.severity});
  for (std::size_t i = 0; i < file.frames.size(); ++i) {
    for (const ImageFault& f : faults.frames[i]) findings.push_back({-1, f.rule, f.severity});
    const std::string frame = "frame " + N(i) + ": ";
    try {
      const CheckReport report = CheckIconFile(file.frames[i]);
      // A frame's note stays a note: the frame is read as any cursor is.
      for (const CheckFinding& f : report.findings)
        findings.push_back(
            {-1, frame + (f.image >= 0 ? "image " + N(f.image) + ": " : "") + f.text, f.severity});
    } catch (const std::exception& e) {
      // A frame whose directory cannot be read becomes one error, and the frames after it are
      // still checked.
      findings.push_back({-1, frame + MessageWithRule(e)});
    }
  }
  return findings;
}

}  // namespace gw
