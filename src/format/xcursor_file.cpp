/*
 * Reads, writes and checks X cursor files, and converts pixels between the straight alpha of a
 * Picture and the premultiplied words of the file. Reading goes from the header to the table
 * entries, then to the image headers, and takes pixels only once every image has been bounded and
 * found apart from the others. The checker runs that same reading, then goes back to the raw file
 * words through the recorded spans, because the decoded pixels no longer show a colour above its
 * alpha. Writing validates and sizes everything before it allocates, then fills table and chunks
 * in one pass. Refusals specific to the format go through one helper that raises IconFileError.
 */
#include "format/xcursor_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>
#include <set>

#include "format/icon_file.h"
#include "platform/errors.h"
#include "platform/messages.h"

namespace gw {

namespace {

using Kind = IconFileError::Kind;

// Being noreturn, it lets each check below be a plain if, with the code after it relying on the
// condition. The message is the same for all; kind and reason tell the failures apart.
[[noreturn]] void Fail(Kind kind, std::string reason) {
  throw IconFileError(kind, msg::kXcursorInvalid, std::move(reason));
}

std::string S(std::uint64_t v) {
  return std::to_string(v);
}

// Header::Entry fills this by position, so the order of the fields matters.
struct TocEntry {
  std::uint32_t type = 0, subtype = 0, position = 0;
};

// The file's header; the table is read from the file an entry at a time, so that a long one
// costs no copy.
struct Header {
  // header is the size the file gives for its header, and so also the offset where the table
  // starts.
  std::uint32_t header = 0, version = 0, ntoc = 0;
  // Does no bounds check of its own: i must be below ntoc, and the header must come from
  // ReadHeader, which has checked that the whole table fits.
  TocEntry Entry(Bytes file, std::size_t i) const {
    const std::size_t at = header + i * xcur::kTocEntrySize;
    return {U32(file, at + xcur::kTocType), U32(file, at + xcur::kTocSubtype),
            U32(file, at + xcur::kTocPosition)};
  }
};

Header ReadHeader(Bytes file) {
  using namespace xcur;
  // Must come first: the magic and the three fields below are read without further checks.
  if (!Fits(file, 0, kHeaderSize))
    Fail(Kind::Truncated,
         "the file of " + S(file.size()) + " bytes ends inside its 16-byte header");
  if (std::memcmp(file.data(), kMagic, 4) != 0)
    Fail(Kind::Invalid, "it does not open with \"Xcur\"");
  Header h;
  h.header = U32(file, kHeader);
  h.version = U32(file, kVersion);
  h.ntoc = U32(file, kNToc);
  // A smaller size would put the table on top of the header's own fields. A larger one is
  // accepted, and the table is then looked for after it; CheckXcursorFile notes it.
  if (h.header < kHeaderSize)
    Fail(Kind::Invalid, "its header gives its own size as " + S(h.header) + ", under 16 bytes");
  if (h.ntoc > kMaxToc)
    Fail(Kind::Unsupported,
         "ntoc " + S(h.ntoc) + " is more than the " + S(kMaxToc) + " entries libXcursor reads");
  // The product is taken in 64 bits, so a large ntoc cannot wrap round to a size that seems to
  // fit.
  if (!Fits(file, h.header, std::uint64_t{h.ntoc} * kTocEntrySize))
    Fail(Kind::Truncated, "its table of " + S(h.ntoc) + " entries runs past the end of the file");
  return h;
}

// Where an image chunk lies in the file, and the entry that points at it.
struct ImageSpan {
  // end is exclusive. Pixel gives the file offset of a pixel's word: in a chunk at 100, pixel 2
  // lies at 100 + 36 + 2 * 4 = 144.
  std::uint32_t entry = 0, start = 0;
  std::uint64_t end = 0;
  std::uint32_t width = 0, height = 0;
  std::size_t Pixel(std::size_t p) const { return start + xcur::kImageHeaderSize + p * 4; }
};

// An image chunk's header, checked, with no pixels yet; span says where the chunk lies.
XcursorImage ReadImageHeader(Bytes file, const TocEntry& e, std::size_t index, ImageSpan* span) {
  using namespace xcur;
  const std::string where = "image " + S(index) + " at " + S(e.position);
  if (!Fits(file, e.position, kImageHeaderSize))
    Fail(Kind::Truncated, where + " ends inside its 36-byte header");
  const std::size_t at = e.position;
  // The chunk repeats the type and nominal size of its entry; a mismatch means the position leads
  // to something other than what the table promises.
  if (U32(file, at + kChunkType) != e.type || U32(file, at + kChunkSubtype) != e.subtype)
    Fail(Kind::Invalid, where + " has another type or nominal size than its entry gives");
  if (U32(file, at + kChunkHeader) != kImageHeaderSize)
    Fail(Kind::Unsupported,
         where + " has a header of " + S(U32(file, at + kChunkHeader)) + " bytes, not 36");
  if (U32(file, at + kChunkVersion) != kImageVersion)
    Fail(Kind::Unsupported,
         where + " is of version " + S(U32(file, at + kChunkVersion)) + ", not 1");
  XcursorImage image;
  const std::uint32_t width = U32(file, at + kWidth), height = U32(file, at + kHeight);
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
    Fail(Kind::Invalid, where + " is " + S(width) + " x " + S(height) +
                            ", where each side must be 1 to " + S(kMaxSide));
  image.nominalSize = e.subtype;
  image.xhot = U32(file, at + kXHot);
  image.yhot = U32(file, at + kYHot);
  image.delay = U32(file, at + kDelay);
  // Coordinates count from 0, so a 32 x 32 image takes 0 to 31. The values are unsigned, so there
  // is no negative case to test.
  if (image.xhot >= width || image.yhot >= height)
    Fail(Kind::Invalid, where + " has its hotspot at " + S(image.xhot) + "," + S(image.yhot) +
                            ", outside its " + S(width) + " x " + S(height) + " pixels");
  const std::uint64_t pixelBytes = std::uint64_t{width} * height * 4;
  if (!Fits(file, at + kImageHeaderSize, pixelBytes))
    Fail(Kind::Truncated,
         where + "'s " + S(width) + " x " + S(height) + " pixels run past the end of the file");
  // Comes after the checks on the file itself, so a damaged image is reported as invalid or
  // truncated, and Unsupported here means only that it is too large for a Picture. ReadImages
  // relies on this limit when it casts the sides to int.
  if (width > std::uint32_t{Picture::kMaxAlphaSide} ||
      height > std::uint32_t{Picture::kMaxAlphaSide})
    Fail(Kind::Unsupported, where + " is " + S(width) + " x " + S(height) + ", more than the " +
                                S(Picture::kMaxAlphaSide) + " pixels a side this program holds");
  // Filled only when every check has passed. span->entry is left alone, as the caller sets it.
  span->start = e.position;
  span->end = at + kImageHeaderSize + pixelBytes;
  span->width = width;
  span->height = height;
  return image;
}

// Every alpha bitmap fits the file's sides, so the writer need not ask.
static_assert(Picture::kMaxAlphaSide <= xcur::kMaxSide);

// index is the image's place in the caller's list, not its place in the sorted file, so the
// message names the image the caller passed.
void RequireWritable(const XcursorImage& image, std::size_t index) {
  const Picture& p = image.pixels;
  const std::string which = "image " + S(index);
  if (!p.HasAlpha())
    Fail(Kind::Unsupported, which + " is not an alpha bitmap, whose 32-bit pixels a cursor holds");
  if (image.xhot >= static_cast<std::uint32_t>(p.Width()) ||
      image.yhot >= static_cast<std::uint32_t>(p.Height()))
    Fail(Kind::Invalid, which + " has its hotspot at " + S(image.xhot) + "," + S(image.yhot) +
                            ", outside its pixels");
}

// Fills from the last digit back and keeps leading zeros, so 0x1234 gives "0x00001234".
std::string Hex(std::uint32_t v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(8, '0');
  for (int i = 7; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kDigits[v & 15];
  return "0x" + s;
}

// The cast keeps the low 8 bits after the shift: for 0x80402010, shift 24 gives the alpha 0x80 and
// shift 16 the red 0x40.
std::uint8_t Channel(std::uint32_t argb, int shift) {
  return static_cast<std::uint8_t>(argb >> shift);
}

}  // namespace

// Looks at the magic alone, so a file accepted here can still be refused by ReadXcursorFile.
bool IsXcursorFile(Bytes file) {
  return Fits(file, 0, 4) && std::memcmp(file.data(), xcur::kMagic, 4) == 0;
}

namespace {

// The images, and in spans where each lies in the file.
std::vector<XcursorImage> ReadImages(Bytes file, const Header& h, std::vector<ImageSpan>& spans) {
  // First every header, which costs a small record an image; entries may point anywhere,
  // and two at one image would take its pixels twice (a table of thousands at one large
  // image far more memory than the file holds), so the images must not share bytes before
  // any pixel is taken.
  spans.clear();
  for (std::uint32_t i = 0; i < h.ntoc; ++i) {
    const TocEntry e = h.Entry(file, i);
    // Applies to entries of every type, even those skipped below, and asks only for the fields all
    // chunks share; ReadImageHeader asks for the longer image header.
    if (!Fits(file, e.position, xcur::kChunkVersion + 4))
      Fail(Kind::Truncated,
           "entry " + S(i) + " points at " + S(e.position) + ", past the end of the file");
    if (e.type != xcur::kTypeImage) continue;
    ImageSpan span;
    span.entry = i;
    // The index passed counts images, not table entries, so "image 1" may come from entry 3 when
    // other chunks stand between.
    ReadImageHeader(file, e, spans.size(), &span);
    spans.push_back(span);
  }
  // A copy is sorted because spans must stay in table order: the images are built from it, and
  // CheckXcursorFile pairs spans[i] with images[i].
  std::vector<ImageSpan> byStart = spans;
  // Two entries at the same start are ordered by entry number, so the message names them in a
  // fixed order.
  std::sort(byStart.begin(), byStart.end(), [](const ImageSpan& a, const ImageSpan& b) {
    return a.start != b.start ? a.start < b.start : a.entry < b.entry;
  });
  // Once sorted by start, if any two images overlap then some neighbours do, so comparing
  // neighbours is enough. Touching is allowed: a 2 x 2 image at 40 ends at 40 + 36 + 16 = 92, so
  // the next may start at 92 but not at 91.
  for (std::size_t i = 1; i < byStart.size(); ++i)
    if (byStart[i].start < byStart[i - 1].end)
      Fail(Kind::Invalid, "entries " + S(byStart[i - 1].entry) + " and " + S(byStart[i].entry) +
                              " point at images that share bytes");
  std::vector<XcursorImage> images;
  images.reserve(spans.size());
  for (const ImageSpan& span : spans) {
    ImageSpan unused;
    // The header is parsed again rather than kept from the first pass; it passed the same checks
    // there, and its span is already known.
    XcursorImage image = ReadImageHeader(file, h.Entry(file, span.entry), images.size(), &unused);
    image.pixels =
        Picture::AlphaBitmap(static_cast<int>(span.width), static_cast<int>(span.height));
    const std::span<std::uint32_t> pixels = image.pixels.ArgbWords();
    for (std::size_t p = 0; p < pixels.size(); ++p)
      pixels[p] = Unpremultiply(U32(file, span.Pixel(p)));
    images.push_back(std::move(image));
  }
  return images;
}

}  // namespace

std::vector<XcursorImage> ReadXcursorFile(Bytes file) {
  std::vector<ImageSpan> spans;
  return ReadImages(file, ReadHeader(file), spans);
}

std::vector<std::uint8_t> WriteXcursorFile(std::span<const XcursorImage> images) {
  using namespace xcur;
  // Holds indices, so images are not copied to sort them. Nominal sizes 48, 32, 48 give the order
  // 1, 0, 2; the stable sort is what keeps the frames of one size in sequence.
  std::vector<std::size_t> order(images.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return images[a].nominalSize < images[b].nominalSize;
  });
  // The exact size of the file, summed in 64 bits: two 2 x 2 images take 16 + 2 * 12 + 2 * (36 +
  // 16) = 144 bytes.
  std::uint64_t total = kHeaderSize + std::uint64_t{kTocEntrySize} * images.size();
  for (std::size_t i = 0; i < images.size(); ++i) {
    RequireWritable(images[i], i);
    total += kImageHeaderSize + std::uint64_t{4} * images[i].pixels.ArgbWords().size();
  }
  // Must precede the allocation and the casts below: chunk positions are 32-bit fields, and a
  // total within that range keeps each of them exact. An empty list passes and gives a bare header
  // with no entries.
  if (images.size() > kMaxToc || total > std::numeric_limits<std::uint32_t>::max())
    Fail(Kind::Unsupported, S(images.size()) + " images of " + S(total) +
                                " bytes are more than an X cursor file holds");
  std::vector<std::uint8_t> out(static_cast<std::size_t>(total));
  std::memcpy(out.data(), kMagic, 4);
  PutU32(&out[kHeader], kHeaderSize);
  PutU32(&out[kVersion], kFileVersion);
  PutU32(&out[kNToc], static_cast<std::uint32_t>(images.size()));
  // The first chunk follows the table directly, at 40 for two images. From here at moves by the
  // same amounts that were added to total, so the writes end exactly at the end of out.
  std::size_t at = kHeaderSize + kTocEntrySize * images.size();
  for (std::size_t i = 0; i < order.size(); ++i) {
    const XcursorImage& image = images[order[i]];
    std::uint8_t* toc = &out[kHeaderSize + i * kTocEntrySize];
    PutU32(toc + kTocType, kTypeImage);
    PutU32(toc + kTocSubtype, image.nominalSize);
    PutU32(toc + kTocPosition, static_cast<std::uint32_t>(at));
    std::uint8_t* chunk = &out[at];
    PutU32(chunk + kChunkHeader, kImageHeaderSize);
    PutU32(chunk + kChunkType, kTypeImage);
    PutU32(chunk + kChunkSubtype, image.nominalSize);
    PutU32(chunk + kChunkVersion, kImageVersion);
    PutU32(chunk + kWidth, static_cast<std::uint32_t>(image.pixels.Width()));
    PutU32(chunk + kHeight, static_cast<std::uint32_t>(image.pixels.Height()));
    PutU32(chunk + kXHot, image.xhot);
    PutU32(chunk + kYHot, image.yhot);
    PutU32(chunk + kDelay, image.delay);
    // X draws premultiplied pixels; the picture's alpha is straight.
    const std::span<const std::uint32_t> pixels = image.pixels.ArgbWords();
    for (std::size_t p = 0; p < pixels.size(); ++p)
      PutU32(chunk + kImageHeaderSize + p * 4, Premultiply(pixels[p]));
    at += kImageHeaderSize + 4 * pixels.size();
  }
  return out;
}

XcursorReport CheckXcursorFile(Bytes file) {
  XcursorReport report;
  const Header h = ReadHeader(file);
  std::vector<ImageSpan> spans;
  report.images = ReadImages(file, h, spans);
  auto fileNote = [&](std::string rule) {
    report.faults.push_back({Severity::Note, std::move(rule)});
  };
  // The high 16 bits are the major version and the low 16 the minor, so 0x00010002 reads as 1.2.
  if (h.version != xcur::kFileVersion)
    fileNote("its version is " + S(h.version >> 16) + "." + S(h.version & 0xFFFF) + ", not 1.0");
  if (h.header > xcur::kHeaderSize)
    fileNote("its header is " + S(h.header) + " bytes, where readers expect 16");
  // Gives one note a type however many entries have it: insert reports true only the first time.
  // It is tested last, so known types never enter the set.
  std::set<std::uint32_t> strangeTypes;
  for (std::uint32_t i = 0; i < h.ntoc; ++i)
    if (const TocEntry e = h.Entry(file, i); e.type != xcur::kTypeImage &&
                                             e.type != xcur::kTypeComment &&
                                             strangeTypes.insert(e.type).second)
      fileNote("it has chunks of type " + Hex(e.type) + ", which no reader knows");
  if (report.images.empty()) report.faults.push_back({Severity::Error, "it holds no image"});

  // perSize is counted in full before the main loop, since whether an image is a frame of an
  // animation also depends on images after it. firstOfSize is filled as the loop goes.
  std::map<std::uint32_t, std::size_t> perSize, firstOfSize;
  for (const XcursorImage& image : report.images) ++perSize[image.nominalSize];
  // Nominal sizes whose run of images has already been followed by another size.
  std::set<std::uint32_t> ended;
  // Sized once up front, so each image has a list even without faults, and the reference taken in
  // the loop stays valid.
  report.imageFaults.resize(report.images.size());
  for (std::size_t i = 0; i < report.images.size(); ++i) {
    const XcursorImage& image = report.images[i];
    std::vector<ImageFault>& faults = report.imageFaults[i];
    // The file's own words: reading divides the alpha out, and clamps what was above it.
    std::size_t over = 0, firstOver = 0;
    for (std::size_t p = 0, n = image.pixels.ArgbWords().size(); p < n; ++p) {
      const std::uint32_t v = U32(file, spans[i].Pixel(p));
      const std::uint8_t a = Channel(v, 24);
      // A premultiplied colour is at most its alpha, so 0x80900000 counts, its red 0x90 being
      // above 0x80. Equal values are allowed, as for a fully bright colour.
      if (Channel(v, 16) > a || Channel(v, 8) > a || Channel(v, 0) > a) {
        if (over++ == 0) firstOver = p;
      }
    }
    if (over > 0) {
      // Turns the pixel's index into column and row: index 70 in an image 32 wide is 6,2. The
      // reader refuses a width of 0, so the division is defined.
      const std::size_t w = static_cast<std::size_t>(image.pixels.Width());
      faults.push_back(
          {Severity::Error, S(over) + " pixels, the first at " + S(firstOver % w) + "," +
                                S(firstOver / w) +
                                ", have a colour above their alpha: X draws premultiplied pixels, "
                                "and shows these too bright"});
    }
    // emplace leaves an existing entry alone and returns it, so later images of a size are
    // compared with the first, not with the one before.
    const auto first = firstOfSize.emplace(image.nominalSize, i);
    if (!first.second) {
      const XcursorImage& lead = report.images[first.first->second];
      if (lead.pixels.Width() != image.pixels.Width() ||
          lead.pixels.Height() != image.pixels.Height())
        faults.push_back({Severity::Note, "it is " + std::to_string(image.pixels.Width()) + " x " +
                                              std::to_string(image.pixels.Height()) +
                                              ", where the first image of nominal size " +
                                              S(image.nominalSize) + " is " +
                                              std::to_string(lead.pixels.Width()) + " x " +
                                              std::to_string(lead.pixels.Height())});
    }
    if (perSize[image.nominalSize] > 1 && image.delay == 0)
      faults.push_back({Severity::Note, "it is a frame of an animation with a delay of 0 ms"});
    // Only a change of size matters here. With sizes 32, 48, 32, the second image marks 32 as
    // ended and the third is noted; further images of 32 straight after it are not noted again.
    if (i > 0 && report.images[i - 1].nominalSize != image.nominalSize) {
      ended.insert(report.images[i - 1].nominalSize);
      if (ended.count(image.nominalSize))
        faults.push_back({Severity::Note, "the images of nominal size " + S(image.nominalSize) +
                                              " are not together"});
    }
  }
  return report;
}

std::string DescribeXcursorImage(const XcursorImage& image) {
  return std::to_string(image.pixels.Width()) + "x" + std::to_string(image.pixels.Height()) +
         ", nominal " + S(image.nominalSize) + ", hotspot " + S(image.xhot) + "," + S(image.yhot) +
         ", " + S(image.delay) + " ms";
}

// The product needs 64 bits, and the minimum is taken before narrowing so that a huge count does
// not wrap to a short delay. 3 jiffies give 50 ms, 1 gives 16.
std::uint32_t JiffiesToMilliseconds(std::uint32_t jiffies) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(
      std::uint64_t{jiffies} * 1000 / 60, std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t MillisecondsToJiffies(std::uint32_t milliseconds) {
  // Adding 500 before dividing rounds to nearest, which makes up for the fraction lost the other
  // way: 16 ms gives 1460 / 1000 = 1 jiffy. A delay of 8 ms or less gives 0.
  return static_cast<std::uint32_t>((std::uint64_t{milliseconds} * 60 + 500) / 1000);
}

std::uint32_t Premultiply(std::uint32_t argb) {
  const std::uint32_t a = argb >> 24;
  std::uint32_t out = a << 24;
  // Adding 127 rounds to nearest: colour 100 at alpha 128 gives 12927 / 255 = 50. A colour of 255
  // gives the alpha itself, so no result exceeds it or spills into the next channel.
  for (int shift = 0; shift <= 16; shift += 8)
    out |= ((Channel(argb, shift) * a + 127) / 255) << shift;
  return out;
}

std::uint32_t Unpremultiply(std::uint32_t argb) {
  const std::uint32_t a = argb >> 24;
  // Also keeps the division below from dividing by zero.
  if (a == 0) return 0;
  std::uint32_t out = a << 24;
  for (int shift = 0; shift <= 16; shift += 8)
    out |= std::min<std::uint32_t>(255, (Channel(argb, shift) * 255 + a / 2) / a) << shift;
  // Half the alpha is added to round: 50 at alpha 128 gives 12814 / 128 = 100. The minimum keeps a
  // colour above its alpha inside its 8 bits; 200 at alpha 100 would give 510 and run into the
  // next channel.
  return out;
}

Picture XcursorPixelsFromAlpha(const Picture& image) {
  if (!image.IsBitmap()) throw GlyphError(msg::kNotABitmap);
  if (image.HasAlpha()) return image;
  return Picture::AlphaBitmap(image.Width(), image.Height(), image.RenderArgb());
}

Picture XcursorPixelsFromMask(const Picture& image, std::span<const std::uint8_t> andMask) {
  if (!image.IsBitmap()) throw GlyphError(msg::kNotABitmap);
  std::vector<std::uint32_t> argb = image.RenderArgb();
  // The loop indexes the mask by pixel, so the lengths must agree before it starts.
  if (andMask.size() != argb.size())
    Fail(Kind::Invalid, "an image of " + std::to_string(image.Width()) + " x " +
                            std::to_string(image.Height()) + " needs a mask value for each pixel");
  for (std::size_t i = 0; i < argb.size(); ++i) {
    // Dropping the top byte makes the test for black independent of any alpha. Under a set mask,
    // black gives 0 and white gives 0xFF000000; under a clear one, 0x123456 gives 0xFF123456.
    const std::uint32_t rgb = argb[i] & 0xFFFFFF;
    if (!andMask[i])
      argb[i] = 0xFF000000 | rgb;
    else
      argb[i] = rgb == 0 ? 0 : 0xFF000000;
  }
  return Picture::AlphaBitmap(image.Width(), image.Height(), std::move(argb));
}

}  // namespace gw
