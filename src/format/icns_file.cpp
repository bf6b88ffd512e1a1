/*
 * Reads, writes, encodes, decodes and checks Apple icon families. The table kKinds drives it: type
 * lookups, the pairing of colour elements with masks and the checker take sides and encodings from
 * there. ReadIcnsFile splits a file into elements by their lengths, and WriteIcnsFile joins
 * elements without looking into their data. Legacy colour passes through three planes, one byte a
 * pixel each, with EncodeChannel and DecodeChannels as the two directions of the run-length
 * coding. CheckIcnsFile builds on the reader and DecodeChannels, and collects the faults of single
 * elements instead of stopping at the first.
 */
#include "format/icns_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <set>

#include "format/icon_file.h"

namespace gw {

namespace {

using Kind = IconFileError::Kind;

[[noreturn]] void Fail(Kind kind, std::string reason) {
  throw IconFileError(kind, msg::kIcnsInvalid, std::move(reason));
}

// The array of 5 is four letters and the closing zero, so a name of another length does not
// compile. That is why "TOC " keeps its trailing space.
constexpr IcnsType T(const char (&name)[5]) {
  return MakeIcnsType(name);
}

using E = IcnsEncoding;
// Row order matters to IcnsPngTypesFor, which lists types as they stand here: 32 gives icp5, then
// ic11. Each Rgb row needs a Mask row of the same side, because callers of PairOf use its result
// without a null test. The array's length must follow the number of rows, as a spare slot would
// become a row of type 0.
constexpr std::array<IcnsKind, 23> kKinds = {{
    {T("icp4"), 16, E::Png, 1},     {T("icp5"), 32, E::Png, 1},
    {T("ic11"), 32, E::Png, 2},                                  // 16 at @2x
    {T("icp6"), 64, E::Png, 1},     {T("ic12"), 64, E::Png, 2},  // 32 at @2x
    {T("ic07"), 128, E::Png, 1},    {T("ic08"), 256, E::Png, 1},
    {T("ic13"), 256, E::Png, 2},                                  // 128 at @2x
    {T("ic09"), 512, E::Png, 1},    {T("ic14"), 512, E::Png, 2},  // 256 at @2x
    {T("ic10"), 1024, E::Png, 2},                                 // 512 at @2x
    {T("is32"), 16, E::Rgb, 1},     {T("s8mk"), 16, E::Mask, 1},
    {T("il32"), 32, E::Rgb, 1},     {T("l8mk"), 32, E::Mask, 1},
    {T("ih32"), 48, E::Rgb, 1},     {T("h8mk"), 48, E::Mask, 1},
    {T("it32"), 128, E::Rgb, 1},    {T("t8mk"), 128, E::Mask, 1},
    {T("TOC "), 0, E::Metadata, 1}, {T("icnV"), 0, E::Metadata, 1},
    {T("name"), 0, E::Metadata, 1}, {T("info"), 0, E::Metadata, 1},
}};

constexpr const char* kChannelNames[3] = {"red", "green", "blue"};

std::size_t Pixels(int side) {
  return static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
}

std::string Side(int side) {
  return std::to_string(side) + " x " + std::to_string(side);
}

// The kind of the other half of a legacy pair.
const IcnsKind* PairOf(const IcnsKind& kind) {
  // PNG rows share sides with legacy rows, so the encodings are tested on both sides: il32 finds
  // l8mk, not icp5 or ic11. A PNG or metadata kind gets null.
  for (const IcnsKind& k : kKinds)
    if (k.pixels == kind.pixels && k.encoding != kind.encoding &&
        (k.encoding == E::Rgb || k.encoding == E::Mask) &&
        (kind.encoding == E::Rgb || kind.encoding == E::Mask))
      return &k;
  return nullptr;
}

// Decodes the three run-length channels of a colour element into planes (red, then green,
// then blue, each a byte a pixel); returns how many bytes of data they took. A run may not
// cross from one channel into the next: Pillow refuses that, so no file of ours has it.
std::size_t DecodeChannels(const std::string& name, Bytes data, std::size_t pixels,
                           std::vector<std::uint8_t>& planes) {
  planes.assign(pixels * 3, 0);
  std::size_t at = 0;
  for (std::size_t channel = 0; channel < 3; ++channel) {
    // Each channel fills its own stretch of planes, while the read position runs on through all
    // three: nothing in the data marks where green or blue starts, only the count of pixels
    // produced.
    std::uint8_t* out = planes.data() + channel * pixels;
    std::size_t produced = 0;
    while (produced < pixels) {
      if (at >= data.size())
        Fail(Kind::Truncated, "element " + name + "'s run-length data ends inside its " +
                                  kChannelNames[channel] + " channel");
      const std::uint8_t control = data[at++];
      const bool repeat = control >= icns::kRepeatFlag;
      // For a repeat, 0x80 gives 3 and 0xFF gives 130; for a literal, 0x00 gives 1 and 0x7F gives
      // 128. The count is thus never 0, and each turn of the loop makes progress.
      const std::size_t count =
          repeat ? control - icns::kRepeatFlag + icns::kMinRepeat : std::size_t{control} + 1;
      // A repeat needs one more byte, a literal as many as it copies. This must come before the
      // reads below, just as the next test must come before the writes; the subtraction there
      // cannot wrap, since produced is below pixels inside the loop.
      if (!Fits(data, at, repeat ? 1 : count))
        Fail(Kind::Truncated, "element " + name + "'s run-length data ends inside a run");
      if (count > pixels - produced)
        Fail(Kind::Invalid, "a run of element " + name + " runs past the end of its " +
                                kChannelNames[channel] + " channel");
      if (repeat) {
        std::fill_n(out + produced, count, data[at]);
        at += 1;
      } else {
        std::memcpy(out + produced, data.data() + at, count);
        at += count;
      }
      produced += count;
    }
  }
  // Bytes left over after the blue channel are no error here; CheckIcnsFile compares this count
  // with the data's size to report them.
  return at;
}

// The colour data of kind without its prefix, checked.
Bytes ChannelData(const IcnsKind& kind, Bytes rgb) {
  if (kind.type != T("it32")) return rgb;
  // Fits comes first because any_of would otherwise read past the end of data shorter than four
  // bytes.
  if (!Fits(rgb, 0, icns::kIt32Prefix) ||
      std::any_of(rgb.begin(), rgb.begin() + icns::kIt32Prefix, [](std::uint8_t b) { return b; }))
    Fail(Kind::Invalid, "element it32 does not open with its four zero bytes");
  return rgb.subspan(icns::kIt32Prefix);
}

// Appends one channel of n bytes to out. Bytes from literalFrom up to i are pending: they are
// written only when a repeat or the channel's end closes them. The bytes 7 7 7 7 9 become 0x81 7
// (a repeat of 4), then 0x00 9 (a literal of 1).
void EncodeChannel(const std::uint8_t* c, std::size_t n, bool literalOnly,
                   std::vector<std::uint8_t>& out) {
  std::size_t literalFrom = 0;
  auto flushLiteral = [&](std::size_t end) {
    // A long literal is cut into pieces of at most 128 bytes, each with its own control byte: 300
    // pending bytes go out as 128, 128 and 44, under the controls 127, 127 and 43.
    while (literalFrom < end) {
      const std::size_t k = std::min(icns::kMaxLiteral, end - literalFrom);
      out.push_back(static_cast<std::uint8_t>(k - 1));
      out.insert(out.end(), c + literalFrom, c + literalFrom + k);
      literalFrom += k;
    }
  };
  std::size_t i = 0;
  while (i < n) {
    // The cap keeps the control byte within 0xFF, so 300 equal bytes are taken as runs of 130, 130
    // and 40.
    std::size_t run = 1;
    while (i + run < n && run < icns::kMaxRepeat && c[i + run] == c[i]) ++run;
    // No control byte can state a repeat of 1 or 2, so shorter runs stay pending as literals. With
    // literalOnly every run stays pending, and the whole channel leaves through the last flush.
    if (!literalOnly && run >= icns::kMinRepeat) {
      flushLiteral(i);
      out.push_back(static_cast<std::uint8_t>(icns::kRepeatFlag + run - icns::kMinRepeat));
      out.push_back(c[i]);
      literalFrom = i + run;
    }
    i += run;
  }
  // Without this flush, the bytes after the last repeat would be lost.
  flushLiteral(n);
}

// The pixels of a square alpha bitmap.
std::span<const std::uint32_t> RequireSquare(const Picture& image) {
  if (!image.HasAlpha() || image.Width() != image.Height())
    Fail(Kind::Unsupported, "a legacy element's image must be a square alpha bitmap");
  return image.ArgbWords();
}

// The family's numbers are big-endian.
void AppendBigU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // The vector grows before the address is taken, because resizing may move its storage.
  out.resize(out.size() + 4);
  PutBigU32(&out[out.size() - 4], v);
}

}  // namespace

std::string IcnsTypeName(IcnsType type) {
  std::string name(4, '?');
  for (int i = 0; i < 4; ++i) {
    // The first letter is the highest byte: 0x69633037 reads "ic07". Bytes outside printable ASCII
    // stay '?', so the name can go into messages whatever a file holds.
    const auto c = static_cast<unsigned char>(type >> (24 - 8 * i));
    if (c >= 0x20 && c < 0x7F) name[static_cast<std::size_t>(i)] = static_cast<char>(c);
  }
  return name;
}

std::span<const IcnsKind> IcnsKinds() {
  return kKinds;
}

const IcnsKind* FindIcnsKind(IcnsType type) {
  for (const IcnsKind& k : kKinds)
    if (k.type == type) return &k;
  return nullptr;
}

std::vector<IcnsType> IcnsPngTypesFor(int pixels) {
  std::vector<IcnsType> types;
  for (const IcnsKind& k : kKinds)
    if (k.encoding == E::Png && k.pixels == pixels) types.push_back(k.type);
  return types;
}

// On false, both outputs are left as they were: 64 pixels, for instance, has PNG types but no
// legacy pair.
bool IcnsLegacyTypesFor(int pixels, IcnsType* rgb, IcnsType* mask) {
  for (const IcnsKind& k : kKinds)
    if (k.encoding == E::Rgb && k.pixels == pixels) {
      *rgb = k.type;
      *mask = PairOf(k)->type;
      return true;
    }
  return false;
}

// Tests the magic alone; the length field and the elements are left to ReadIcnsFile.
bool IsIcnsFile(Bytes file) {
  return Fits(file, 0, icns::kHeaderSize) && std::memcmp(file.data(), icns::kMagic, 4) == 0;
}

std::vector<IcnsElement> ReadIcnsFile(Bytes file) {
  using namespace icns;
  if (!Fits(file, 0, kHeaderSize))
    Fail(Kind::Truncated,
         "the file of " + std::to_string(file.size()) + " bytes ends inside its 8-byte header");
  if (!IsIcnsFile(file)) Fail(Kind::Invalid, "it does not open with \"icns\"");
  const std::uint32_t total = BigU32(file, kFileLength);
  // The length must match exactly. A file shorter than it says counts as truncated, one with extra
  // bytes as invalid.
  if (total != file.size())
    Fail(total > file.size() ? Kind::Truncated : Kind::Invalid,
         "its header gives a length of " + std::to_string(total) + " bytes, where the file has " +
             std::to_string(file.size()));
  std::vector<IcnsElement> elements;
  std::size_t at = kHeaderSize;
  while (at < file.size()) {
    if (!Fits(file, at, kElementHeaderSize))
      Fail(Kind::Truncated, "the element at " + std::to_string(at) + " ends inside its header");
    const IcnsType type = BigU32(file, at);
    const std::uint32_t length = BigU32(file, at + kElementLength);
    const std::string where = "element " + IcnsTypeName(type) + " at " + std::to_string(at);
    // A length under the header would never move the walk on, or move it backwards.
    if (length < kElementHeaderSize)
      Fail(Kind::Invalid, where + " gives a length of " + std::to_string(length) +
                              ", under its own 8-byte header");
    if (!Fits(file, at, length))
      Fail(Kind::Truncated,
           where + " of " + std::to_string(length) + " bytes runs past the end of the file");
    // Tested before the element is added, so a family of exactly 1024 elements is read and the
    // next one raises the error.
    if (elements.size() == kMaxElements)
      Fail(Kind::Unsupported, "it has more than " + std::to_string(kMaxElements) + " elements");
    elements.push_back({type, file.subspan(at + kElementHeaderSize, length - kElementHeaderSize)});
    at += length;
  }
  return elements;
}

std::vector<std::uint8_t> WriteIcnsFile(std::span<const IcnsElement> elements) {
  std::uint64_t total = icns::kHeaderSize;
  // The sum is kept in 64 bits so that it can exceed the 32-bit limit and be caught; once it
  // passes, the element lengths cast below fit as well, each being part of it.
  for (const IcnsElement& e : elements) total += icns::kElementHeaderSize + e.data.size();
  if (total > std::numeric_limits<std::uint32_t>::max())
    Fail(Kind::Unsupported,
         "a family of " + std::to_string(total) + " bytes does not fit its 4-byte length");
  std::vector<std::uint8_t> out(icns::kMagic, icns::kMagic + 4);
  out.reserve(static_cast<std::size_t>(total));
  AppendBigU32(out, static_cast<std::uint32_t>(total));
  for (const IcnsElement& e : elements) {
    AppendBigU32(out, e.type);
    AppendBigU32(out, static_cast<std::uint32_t>(icns::kElementHeaderSize + e.data.size()));
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  return out;
}

std::vector<std::uint8_t> EncodeIcnsRgb(const Picture& image) {
  const std::span<const std::uint32_t> argb = RequireSquare(image);
  const std::size_t n = argb.size();
  std::vector<std::uint8_t> planes(n * 3);
  // Splits the 0xAARRGGBB words into planes by shifts of 16, 8 and 0, leaving alpha out;
  // EncodeIcnsMask stores that separately.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t c = 0; c < 3; ++c)
      planes[c * n + i] = static_cast<std::uint8_t>(argb[i] >> (16 - 8 * c));
  std::vector<std::uint8_t> out;
  for (std::size_t c = 0; c < 3; ++c) EncodeChannel(&planes[c * n], n, false, out);
  // Pillow reads colour data of exactly three bytes a pixel as uncoded: data that codes to
  // that length is coded with literal runs alone, which always come out longer.
  if (out.size() == n * 3) {
    out.clear();
    for (std::size_t c = 0; c < 3; ++c) EncodeChannel(&planes[c * n], n, true, out);
  }
  // The prefix goes in after the length comparison above, which concerns the coded channels only.
  // Side 128 is it32, the one type whose prefix ChannelData expects and strips.
  if (image.Width() == 128) out.insert(out.begin(), icns::kIt32Prefix, 0);
  return out;
}

std::vector<std::uint8_t> EncodeIcnsMask(const Picture& image) {
  const std::span<const std::uint32_t> argb = RequireSquare(image);
  std::vector<std::uint8_t> out(argb.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(argb[i] >> 24);
  return out;
}

Picture DecodeIcnsRgb(IcnsType type, Bytes rgb, Bytes mask) {
  const IcnsKind* kind = FindIcnsKind(type);
  if (!kind || kind->encoding != E::Rgb)
    Fail(Kind::Unsupported, "element " + IcnsTypeName(type) + " is no legacy colour element");
  const std::size_t n = Pixels(kind->pixels);
  // An empty mask means there is none, and every pixel becomes opaque. Any other size must be one
  // byte a pixel, or the loop below would read past its end: 256 bytes for is32.
  if (!mask.empty() && mask.size() != n)
    Fail(Kind::Invalid, "element " + IcnsTypeName(PairOf(*kind)->type) + " holds " +
                            std::to_string(mask.size()) + " bytes, where a " + Side(kind->pixels) +
                            " mask has " + std::to_string(n));
  std::vector<std::uint8_t> planes;
  DecodeChannels(IcnsTypeName(type), ChannelData(*kind, rgb), n, planes);
  Picture image = Picture::AlphaBitmap(kind->pixels, kind->pixels);
  const std::span<std::uint32_t> argb = image.ArgbWords();
  for (std::size_t i = 0; i < n; ++i)
    argb[i] = (std::uint32_t{mask.empty() ? std::uint8_t{0xFF} : mask[i]} << 24) |
              (std::uint32_t{planes[i]} << 16) | (std::uint32_t{planes[n + i]} << 8) |
              planes[2 * n + i];
  return image;
}

// Faults in the file's framing still leave as exceptions from ReadIcnsFile; a report is returned
// only when the walk over the elements succeeds.
IcnsReport CheckIcnsFile(Bytes file) {
  const std::vector<IcnsElement> elements = ReadIcnsFile(file);
  IcnsReport report;
  std::set<IcnsType> seen, present;
  // Filled before the main loop, so that a mask and its colour element find each other in either
  // order; seen grows during the loop and so marks only the later duplicates.
  for (const IcnsElement& e : elements) present.insert(e.type);
  bool anImage = false;
  for (const IcnsElement& e : elements) {
    IcnsElementReport r;
    r.type = e.type;
    r.length = static_cast<std::uint32_t>(e.data.size() + icns::kElementHeaderSize);
    r.kind = FindIcnsKind(e.type);
    const std::string name = IcnsTypeName(e.type);
    auto error = [&](std::string rule) { r.faults.push_back({Severity::Error, std::move(rule)}); };
    auto note = [&](std::string rule) { r.faults.push_back({Severity::Note, std::move(rule)}); };
    if (!seen.insert(e.type).second)
      note("it is a second element " + name + ": readers show one of the two");
    if (!r.kind) {
      note("element " + name + " is of a type this program does not read");
    } else if (r.kind->encoding == E::Png) {
      anImage = true;
      if (!IsPng(e.data)) {
        error("element " + name + " does not hold a PNG image");
      } else {
        for (ImageFault& f : CheckPngData(e.data, icns::kMaxSide)) r.faults.push_back(std::move(f));
        if (const std::optional<PngSize> size = PngIhdrSize(e.data)) {
          // The size in the file is an unsigned 32-bit number, so it is clamped before the cast: a
          // width of 0xFFFFFFFF is reported as 2147483647 and still fails the comparison below.
          r.width = static_cast<int>(
              std::min<std::uint32_t>(size->width, std::numeric_limits<int>::max()));
          r.height = static_cast<int>(
              std::min<std::uint32_t>(size->height, std::numeric_limits<int>::max()));
          if (r.width != r.kind->pixels || r.height != r.kind->pixels)
            error("element " + name + " holds a " + std::to_string(r.width) + " x " +
                  std::to_string(r.height) + " PNG, where its type is " + Side(r.kind->pixels));
        }
      }
    } else if (r.kind->encoding == E::Rgb) {
      anImage = true;
      r.width = r.height = r.kind->pixels;
      // The decoder is run only for its errors and its byte count, and the planes are dropped.
      // Catching here turns a broken element into one fault and lets the remaining elements be
      // checked.
      try {
        std::vector<std::uint8_t> planes;
        const Bytes channels = ChannelData(*r.kind, e.data);
        const std::size_t used = DecodeChannels(name, channels, Pixels(r.kind->pixels), planes);
        if (used < channels.size())
          note(std::to_string(channels.size() - used) + " bytes follow element " + name +
               "'s three channels");
      } catch (const IconFileError& fault) {
        error(fault.Rule());
      }
      if (!present.count(PairOf(*r.kind)->type))
        note("element " + name + " has no " + IcnsTypeName(PairOf(*r.kind)->type) +
             " mask beside it: readers show it opaque");
    } else if (r.kind->encoding == E::Mask) {
      r.width = r.height = r.kind->pixels;
      const std::size_t n = Pixels(r.kind->pixels);
      if (e.data.size() != n)
        error("element " + name + " holds " + std::to_string(e.data.size()) + " bytes, where a " +
              Side(r.kind->pixels) + " mask has " + std::to_string(n));
      if (!present.count(PairOf(*r.kind)->type))
        note("element " + name + " is a mask with no " + IcnsTypeName(PairOf(*r.kind)->type) +
             " colour element for it");
    }
    report.elements.push_back(std::move(r));
  }
  // A PNG or colour element counts even when it has faults of its own; masks, metadata and unknown
  // types alone leave the family without an image.
  if (!anImage) report.faults.push_back({Severity::Error, "it holds no image element"});
  return report;
}

std::string DescribeIcnsElement(const IcnsElementReport& element) {
  std::string text = IcnsTypeName(element.type);
  // Metadata and unknown types have no size to show, so they give only type and length. A full
  // line reads like "ic11, 32x32 PNG (@2x), 900 bytes", with the 8-byte header counted.
  if (element.kind && element.kind->encoding != E::Metadata) {
    text += ", " + std::to_string(element.width) + "x" + std::to_string(element.height);
    text += element.kind->encoding == E::Png   ? " PNG"
            : element.kind->encoding == E::Rgb ? " RGB"
                                               : " mask";
    if (element.kind->scale == 2) text += " (@2x)";
  }
  return text + ", " + std::to_string(element.length) + " bytes";
}

}  // namespace gw
