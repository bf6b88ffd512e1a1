#include "core/icon_repair.h"

#include <algorithm>
#include <cstdint>

#include "core/icon_check.h"
#include "format/bmp_codec.h"
#include "format/icon_file.h"
#include "format/png_check.h"
#include "platform/errors.h"

namespace gw {

namespace {

// What a palette or direct-colour image's entry must say: bColorCount the table's size below
// 8 bits, 0 from 8 (and for a PNG).
std::uint8_t ExactColorCount(const DocumentImage& m) {
  return !m.isPng && m.bitCount < 8 ? static_cast<std::uint8_t>(1u << m.bitCount) : 0;
}

// The image's bytes put right, each repair's words added to fixed.
void RepairDib(DocumentImage& m, std::vector<std::string>& fixed) {
  const DibGeometry g = ReadDibGeometry(m.bytes, true);
  // What the checker will name; and only the plain layout has one right form, any other is
  // the checker's to refuse.
  if (g.fault != DibFault::None || !g.plainHeader) return;
  // Read where they lie; only a repair that rewrites them takes a copy of its own.
  const KeptBytes& b = m.bytes;
  if ((g.wholeMask || g.tightMask) && b.size() > g.length) {
    fixed.push_back("dwBytesInRes " + N(b.size()) + " is not the image's length " + N(g.length) +
                    ": the " + N(b.size() - g.length) + " bytes past its end dropped");
    m.bytes.Shorten(static_cast<std::size_t>(g.length));
  }
  if (g.tightMask) {
    // Rows of whole bytes under a padded mask come to the same length when the XOR rows pad
    // as much as the mask rows do: which of the two is unpadded cannot be told.
    if (g.TightXorBytes() != g.XorBytes() &&
        g.TightXorBytes() + g.MaskBytes() == g.XorBytes() + g.TightMaskBytes())
      return;
    const std::size_t tight = static_cast<std::size_t>(g.tightMaskRowBytes);
    const std::size_t padded = static_cast<std::size_t>(g.maskRowBytes);
    const std::size_t at = static_cast<std::size_t>(g.maskAt);
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(g.MaskBytes()), 0);
    for (std::size_t row = 0; row < static_cast<std::size_t>(g.height); ++row)
      std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(at + row * tight), tight,
                  mask.begin() + static_cast<std::ptrdiff_t>(row * padded));
    m.bytes.Shorten(at);
    std::vector<std::uint8_t>& own = m.bytes.Edit();
    own.insert(own.end(), mask.begin(), mask.end());
    fixed.push_back("AND mask rows not padded to 4 bytes");
  } else if (!g.wholeMask && g.bitCount == 32 && b.size() == g.maskAt) {
    // A 32-bit image says its transparency in its alpha: the mask readers without alpha
    // draw by is the cells of alpha 0. Rows bottom-up in both, each pixel B, G, R, A.
    const std::size_t width = static_cast<std::size_t>(g.width);
    const std::size_t stride = static_cast<std::size_t>(g.maskRowBytes);
    const std::size_t rowsAt = static_cast<std::size_t>(g.pixelsAt);
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(g.MaskBytes()), 0);
    for (std::size_t row = 0; row < static_cast<std::size_t>(g.height); ++row)
      for (std::size_t x = 0; x < width; ++x)
        if (b[rowsAt + (row * width + x) * 4 + 3] == 0)
          mask[row * stride + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    std::vector<std::uint8_t>& own = m.bytes.Edit();
    own.insert(own.end(), mask.begin(), mask.end());
    fixed.push_back("AND mask missing, made from its alpha");
  }
}

void RepairPng(DocumentImage& m, std::vector<std::string>& fixed) {
  const std::size_t length = PngLength(m.bytes);
  if (length != 0 && m.bytes.size() > length) {
    fixed.push_back("dwBytesInRes " + N(m.bytes.size()) + " is not the image's length " +
                    N(length) + ": the " + N(m.bytes.size() - length) +
                    " bytes past its IEND dropped");
    m.bytes.Shorten(length);
  }
}

}  // namespace

std::string ImageName(const IconDocument& document, std::size_t i) {
  const std::string& source = document.Images().at(i).source;
  // A file's images lie together in the document, in its own order.
  std::size_t first = i;
  while (first > 0 && document.Images()[first - 1].source == source) --first;
  const std::string image = "image " + N(i - first);
  return source.empty() ? image : source + ": " + image;
}

std::vector<std::string> RepairKeptImages(IconDocument& document, bool cursor) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < document.Images().size(); ++i) {
    DocumentImage& m = document.images_[i];
    if (m.NeedsEncoding()) continue;
    std::vector<std::string> fixed;
    if (m.isPng)
      RepairPng(m, fixed);
    else
      RepairDib(m, fixed);
    IconEntry& e = m.entry;
    // A cursor is read by its image's header alone, so its bColorCount is a DIB's own
    // business; a PNG's must be 0 in either kind.
    // Nor does Windows look at an icon file's bColorCount when its wBitCount is right.
    const bool depthGiven = !m.isPng && !document.IsCursor() && e.bitCount == m.bitCount;
    if (e.colorCount != ExactColorCount(m) && (m.isPng || !cursor || !document.IsCursor()) &&
        !(depthGiven && !cursor)) {
      fixed.push_back("bColorCount " + N(e.colorCount) + ", not " + N(ExactColorCount(m)));
      e.colorCount = ExactColorCount(m);
    }
    // An icon's wPlanes and wBitCount; a cursor's hold its hotspot, and a cursor's image
    // written into an icon gets them from its image in the encoder. 0 says "the image's".
    if (!cursor && !document.IsCursor() && !m.isPng) {
      if (e.planes > 1) {
        fixed.push_back("wPlanes " + N(e.planes) + ", not 1");
        e.planes = 1;
      }
      if (e.bitCount != 0 && e.bitCount != m.bitCount) {
        fixed.push_back("wBitCount " + N(e.bitCount) + ", not " + N(m.bitCount));
        e.bitCount = static_cast<std::uint16_t>(m.bitCount);
      }
    }
    for (const std::string& f : fixed) lines.push_back(ImageName(document, i) + ": " + f);
  }
  // The reader's groups are of the file it read first, whose images lead the document; the
  // encoder lays every image out on its own.
  for (const std::vector<std::size_t>& group : document.Overlaps()) {
    if (group.back() >= document.Images().size()) continue;
    const std::string& source = document.Images()[group.front()].source;
    std::string line = source.empty() ? "images " : source + ": images ";
    for (std::size_t k = 0; k < group.size(); ++k)
      line += (k == 0 ? "" : k + 1 == group.size() ? " and " : ", ") + N(group[k]);
    lines.push_back(line + " overlap, each written whole on its own");
  }
  return lines;
}

bool EncodedWhole(const IconDocument& document) {
  return std::all_of(document.Images().begin(), document.Images().end(),
                     [](const DocumentImage& m) { return m.NeedsEncoding(); });
}

std::vector<BrokenImage> FindBrokenImages(Bytes file, const IconDocument& document) {
  std::vector<BrokenImage> broken;
  for (const CheckFinding& f : CheckIconFile(file).findings) {
    if (f.severity != Severity::Error) continue;
    const std::size_t i = static_cast<std::size_t>(f.image);
    broken.push_back(
        {f.image >= 0 && i < document.Images().size() ? ImageName(document, i) : "", f.text});
  }
  return broken;
}

}  // namespace gw
