/*
 * Reads, checks, rewrites and builds animated cursors, which are RIFF files of type "ACON" holding
 * whole icon or cursor files as frames. Reading cuts the bytes into chunks, then checks the header
 * against the frames and steps found, collecting forgivable faults as text and throwing on the
 * rest. The result holds views into the caller's bytes, and both the layout check and the rewrite
 * work from it. Writing appends to one growing buffer, whose sizes are filled in once the content
 * after them is known.
 */
#include "format/ani_file.h"

#include <array>
#include <cstring>
#include <string_view>

#include "format/icon_file.h"
#include "platform/errors.h"

namespace gw {

namespace {

using Kind = IconFileError::Kind;

// Being noreturn, it lets the code after a failed check use the checked value without an else
// branch.
[[noreturn]] void Fail(Kind kind, const std::string& reason) {
  throw IconFileError(kind, FormatMessage(msg::kAniInvalid, reason));
}

// The array of 5 is four characters and the terminator, which is not compared. Too few bytes at
// that place give false, not an error, so a LIST with under 4 bytes of data is simply not a
// "fram".
bool IdIs(Bytes d, std::size_t at, const char (&id)[5]) {
  return Fits(d, at, 4) && std::memcmp(&d[at], id, 4) == 0;
}

// Whether a chunk could start at: an id of four printable ASCII characters (spaces pad
// short ones) and a size that stays inside d.
bool PlausibleChunk(Bytes d, std::size_t at) {
  if (!Fits(d, at, ani::kChunkHeaderSize)) return false;
  for (std::size_t i = 0; i < 4; ++i)
    if (d[at + i] < 0x20 || d[at + i] > 0x7E) return false;
  // The size can be read here because the first check found the whole chunk header inside d.
  return Fits(d, at + ani::kChunkHeaderSize, U32(d, at + ani::kChunkSize));
}

// The chunk must hold at least 4 bytes; callers pass one whose header has been found to fit.
std::string IdText(Bytes chunk) {
  return std::string(reinterpret_cast<const char*>(chunk.data()), 4);
}

// Both spans view the bytes being read and own nothing.
struct Chunk {
  Bytes whole;  // header and data, no padding
  Bytes data;
};

// The chunks of d[from, d.size()), each checked to lie inside; where an odd-sized chunk
// has no padding byte (the next chunk starts right after it), says so in repairs.
std::vector<Chunk> ReadChunks(Bytes d, std::size_t from, const std::string& where,
                              std::vector<std::string>& repairs) {
  std::vector<Chunk> chunks;
  std::size_t at = from;
  while (at < d.size()) {
    if (!Fits(d, at, ani::kChunkHeaderSize)) {
      // Fewer bytes than a chunk header cannot be a chunk. They enter no Chunk, so a rewrite,
      // which copies chunks, leaves them out.
      repairs.push_back(N(d.size() - at) + " stray bytes at the end of " + where + " dropped");
      break;
    }
    const std::uint64_t size = U32(d, at + ani::kChunkSize);
    // Once this passes, size is no larger than d, so narrowing it to size_t below loses nothing.
    if (!Fits(d, at + ani::kChunkHeaderSize, size))
      Fail(Kind::Truncated, "chunk \"" + IdText(d.subspan(at)) + "\" at " + N(at) + " of " +
                                N(size) + " bytes runs past the end of " + where);
    const std::size_t whole = ani::kChunkHeaderSize + static_cast<std::size_t>(size);
    chunks.push_back({d.subspan(at, whole), d.subspan(at + ani::kChunkHeaderSize, size)});
    std::size_t next = at + whole;
    // Padding is assumed unless only the unpadded place looks like a chunk. Data of 5 bytes in a
    // chunk at 12 ends at 25: the next chunk is sought at 26, and taken at 25 only if 26 is
    // implausible and 25 plausible. When both or neither look right, the padded place wins, as
    // RIFF prescribes.
    if (size % 2 != 0) {
      if (next == d.size()) {
        repairs.push_back("chunk \"" + IdText(chunks.back().whole) +
                          "\" of odd size at the end of " + where + " has no padding byte");
      } else if (!PlausibleChunk(d, next + 1) && PlausibleChunk(d, next)) {
        repairs.push_back("chunk \"" + IdText(chunks.back().whole) + "\" of odd size in " + where +
                          " has no padding byte");
      } else {
        ++next;
      }
    }
    at = next;
  }
  return chunks;
}

std::vector<std::uint32_t> Steps(Bytes data, const AniHeader& h, const char* name) {
  // Multiplied in 64 bits, since 0x40000001 steps would wrap to 4 bytes in 32. Checking before the
  // vector is made also keeps its size within what the chunk really holds.
  if (data.size() != std::uint64_t{h.steps} * ani::kStepSize)
    Fail(Kind::Invalid, std::string("\"") + name + "\" holds " + N(data.size()) + " bytes, not " +
                            N(h.steps) + " steps of 4");
  std::vector<std::uint32_t> v(h.steps);
  for (std::size_t i = 0; i < h.steps; ++i) v[i] = U32(data, i * ani::kStepSize);
  return v;
}

// The size is that of the data alone; a padding byte is never counted in it.
void PutChunkHeader(std::vector<std::uint8_t>& out, const char (&id)[5], std::size_t size) {
  const std::size_t at = out.size();
  out.resize(at + ani::kChunkHeaderSize);
  std::memcpy(&out[at], id, 4);
  PutU32(&out[at + ani::kChunkSize], static_cast<std::uint32_t>(size));
}

// Tests the length of the whole buffer, not of the chunk, which works because each chunk starts at
// an even offset.
void PadEven(std::vector<std::uint8_t>& out) {
  if (out.size() % 2 != 0) out.push_back(0);
}

// The header's fields in the order "anih" holds them, 4 bytes each from cbSize on.
template <class Header>
auto AnihFields(Header& h) {
  // The array's order is the file's order, for reading and writing alike. The pointers lead into
  // h, so h must outlive the array.
  static_assert(ani::kCbSize == 0 && ani::kBfAttributes == 8 * 4 && ani::kAnihSize == 9 * 4);
  return std::array{&h.cbSize,   &h.frames, &h.steps, &h.width, &h.height,
                    &h.bitCount, &h.planes, &h.rate,  &h.flags};
}

void PutAnih(std::vector<std::uint8_t>& out, const AniHeader& h) {
  PutChunkHeader(out, "anih", ani::kAnihSize);
  const std::size_t at = out.size();
  out.resize(at + ani::kAnihSize);
  const auto fields = AnihFields(h);
  for (std::size_t i = 0; i < fields.size(); ++i) PutU32(&out[at + i * 4], *fields[i]);
}

// The RIFF header, its size left for FinishRiff.
std::vector<std::uint8_t> StartRiff() {
  std::vector<std::uint8_t> out(ani::kRiffHeaderSize);
  std::memcpy(&out[0], "RIFF", 4);
  std::memcpy(&out[ani::kForm], "ACON", 4);
  return out;
}
// The RIFF size leaves out its own id and size field but counts "ACON": a file of 100 bytes stores
// 92.
std::vector<std::uint8_t> FinishRiff(std::vector<std::uint8_t> out) {
  PutU32(&out[ani::kRiffSize], static_cast<std::uint32_t>(out.size() - ani::kChunkHeaderSize));
  return out;
}

// Takes views or owned vectors of bytes, as rewriting passes the one and building the other.
template <typename Frames>
void PutFrames(std::vector<std::uint8_t>& out, const Frames& frames) {
  // An offset, not a pointer, because the appends below may move the buffer.
  const std::size_t listAt = out.size();
  PutChunkHeader(out, "LIST", 0);
  out.insert(out.end(), {'f', 'r', 'a', 'm'});
  for (const auto& f : frames) {
    PutChunkHeader(out, "icon", f.size());
    out.insert(out.end(), f.begin(), f.end());
    PadEven(out);
  }
  // The list's size counts "fram", the inner headers and their padding: one frame of 5 bytes gives
  // 4 + 8 + 5 + 1 = 18.
  PutU32(&out[listAt + ani::kChunkSize],
         static_cast<std::uint32_t>(out.size() - listAt - ani::kChunkHeaderSize));
}

}  // namespace

FrameSize SizeOfFrame(Bytes frame) {
  const IconDirectory dir = ReadIconDirectory(frame);
  return {dir.entries[0].width, dir.entries[0].height, dir.IsCursor()};
}

AniFile ReadAniFile(Bytes file) {
  using namespace ani;
  if (!Fits(file, 0, kRiffHeaderSize)) Fail(Kind::Truncated, "file ends inside its RIFF header");
  if (!IdIs(file, 0, "RIFF") || !IdIs(file, kForm, "ACON")) Fail(Kind::Invalid, "no RIFF \"ACON\"");
  AniFile ani;
  const std::uint64_t riffSize = U32(file, kRiffSize);
  // The stored size is only compared, in 64 bits so that adding 8 cannot wrap. The walk below goes
  // by the file's real end.
  if (riffSize + kChunkHeaderSize != file.size())
    ani.repairs.push_back("RIFF size " + N(riffSize) + ", but " +
                          N(file.size() - kChunkHeaderSize) + " bytes follow it");
  const std::vector<Chunk> chunks = ReadChunks(file, kRiffHeaderSize, "the file", ani.repairs);
  std::optional<std::size_t> anih, fram, rate, seq;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const Bytes w = chunks[i].whole;
    // Unknown chunks are kept too, so an index into chunks is also one into ani.chunks.
    ani.chunks.push_back(w);
    if (IdIs(w, 0, "anih")) {
      if (anih) Fail(Kind::Invalid, "two \"anih\" chunks");
      anih = i;
    } else if (IdIs(w, 0, "rate")) {
      // A later "rate" or "seq " takes the place of an earlier one, where a second "anih" or
      // "fram" is refused.
      rate = i;
    } else if (IdIs(w, 0, "seq ")) {
      seq = i;
    } else if (IdIs(w, 0, "LIST") && IdIs(chunks[i].data, 0, "fram")) {
      if (fram) Fail(Kind::Invalid, "two LIST \"fram\" chunks");
      fram = i;
    }
    // A LIST "INFO" before "anih" is the usual layout, and every reader takes it.
  }
  if (!anih) Fail(Kind::Invalid, "no \"anih\" chunk");
  if (!fram) Fail(Kind::Invalid, "no LIST \"fram\" chunk");
  ani.anihChunk = *anih;
  ani.framChunk = *fram;
  if (*anih > *fram) ani.repairs.push_back(kAnihMoved);

  const Bytes h = chunks[*anih].data;
  // The exact size is needed before the nine fields are read from it.
  if (h.size() != kAnihSize) Fail(Kind::Invalid, "\"anih\" of " + N(h.size()) + " bytes, not 36");
  AniHeader& hd = ani.header;
  const auto fields = AnihFields(hd);
  for (std::size_t i = 0; i < fields.size(); ++i) *fields[i] = U32(h, i * 4);
  if (!(hd.flags & kFlagIcon))
    Fail(Kind::Unsupported, "frames are raw bitmaps, not icons or cursors (flag 1 clear)");
  if (hd.cbSize != kAnihSize) ani.repairs.push_back("\"anih\" cbSize " + N(hd.cbSize) + ", not 36");

  std::vector<std::string> inner;
  // The walk starts after the list type, and offsets in its messages count from the start of the
  // LIST's data, not of the file.
  for (const Chunk& c : ReadChunks(chunks[*fram].data, kListType, "LIST \"fram\"", inner)) {
    if (!IdIs(c.whole, 0, "icon"))
      Fail(Kind::Invalid, "LIST \"fram\" holds a \"" + IdText(c.whole) + "\" chunk");
    ani.frames.push_back(c.data);
  }
  ani.repairs.insert(ani.repairs.end(), inner.begin(), inner.end());
  if (ani.frames.empty()) Fail(Kind::Invalid, "no frame");
  if (hd.frames != ani.frames.size())
    Fail(Kind::Invalid,
         "header counts " + N(hd.frames) + " frames, the file holds " + N(ani.frames.size()));
  // With at least one step, a "seq " that passes Steps is never empty, so an empty sequence later
  // means there was none.
  if (hd.steps == 0) Fail(Kind::Invalid, "header counts no step");
  if (rate) ani.rates = Steps(chunks[*rate].data, hd, "rate");
  if (((hd.flags & kFlagSequence) != 0) != seq.has_value())
    ani.repairs.push_back(seq ? "\"seq \" present, but flag 2 is clear"
                              : "flag 2 set, but there is no \"seq \"");
  if (seq) {
    ani.sequence = Steps(chunks[*seq].data, hd, "seq ");
    for (std::size_t i = 0; i < ani.sequence.size(); ++i)
      if (ani.sequence[i] >= ani.frames.size())
        Fail(Kind::Invalid,
             "step " + N(i) + " shows frame " + N(ani.sequence[i]) + " of " + N(ani.frames.size()));
  } else if (hd.steps > ani.frames.size()) {
    // Without a "seq ", step i shows frame i: 5 steps of 3 frames would leave steps 3 and 4 with
    // nothing to show. Fewer steps than frames are accepted.
    Fail(Kind::Invalid, "header counts " + N(hd.steps) + " steps of " + N(ani.frames.size()) +
                            " frames and no \"seq \"");
  }
  for (std::size_t i = 0; i < ani.frames.size(); ++i) {
    try {
      // Called only for its checks; the failure keeps its kind and gains the frame's number.
      ReadIconDirectory(ani.frames[i]);
    } catch (const IconFileError& e) {
      Fail(e.GetKind(), "frame " + N(i) + ": " + MessageWithRule(e));
    }
  }
  return ani;
}

// Needs at least one frame, which ReadAniFile guarantees.
AniFaults CheckAniLayout(const AniFile& file) {
  AniFaults faults;
  // Among them the header's cbSize and flag 2 against its "seq ". Wine looks for "anih"
  // wherever it is: one after the frames is a note.
  for (const std::string& r : file.repairs)
    faults.file.push_back({r == kAnihMoved ? Severity::Note : Severity::Error, r});
  const AniHeader& h = file.header;
  const auto fault = [](std::string rule) { return ImageFault{Severity::Error, std::move(rule)}; };
  const FrameSize first = SizeOfFrame(file.frames[0]);
  // A width or height of 0 states nothing, so it is not compared.
  if ((h.width != 0 && h.width != static_cast<std::uint32_t>(first.width)) ||
      (h.height != 0 && h.height != static_cast<std::uint32_t>(first.height)))
    faults.file.push_back(fault("header gives " + N(h.width) + "x" + N(h.height) +
                                ", the frames are " + N(first.width) + "x" + N(first.height)));
  for (std::size_t i = 0; i < file.frames.size(); ++i) {
    const std::string frame = "frame " + N(i) + ": ";
    // Added even when nothing is found, so that list i belongs to frame i.
    std::vector<ImageFault>& of = faults.frames.emplace_back();
    const FrameSize s = SizeOfFrame(file.frames[i]);
    if (s.width != first.width || s.height != first.height)
      of.push_back(fault(frame + N(s.width) + "x" + N(s.height) + ", not " + N(first.width) + "x" +
                         N(first.height) + " as frame 0"));
    if (s.cursor != first.cursor)
      of.push_back(fault(frame + (s.cursor ? "a cursor" : "an icon") + ", not " +
                         (first.cursor ? "a cursor" : "an icon") + " as frame 0"));
  }
  return faults;
}

std::vector<std::uint8_t> RewriteAniFile(const AniFile& file, std::size_t index,
                                         std::optional<Bytes> newFrame) {
  std::vector<std::uint8_t> body = StartRiff();
  auto putChunk = [&](Bytes whole) {
    body.insert(body.end(), whole.begin(), whole.end());
    PadEven(body);
  };
  // The header as it came, but for what it says wrongly of itself and of its "seq ".
  std::vector<std::uint8_t> anih(file.chunks[file.anihChunk].begin(),
                                 file.chunks[file.anihChunk].end());
  const std::size_t fields = ani::kChunkHeaderSize;
  PutU32(&anih[fields + ani::kCbSize], ani::kAnihSize);
  // The flag follows the sequence as read, whatever the header said; the other flags stay.
  std::uint32_t flags = file.header.flags & ~ani::kFlagSequence;
  if (!file.sequence.empty()) flags |= ani::kFlagSequence;
  PutU32(&anih[fields + ani::kBfAttributes], flags);
  // Every chunk in its own order, "anih" before the frames where it came after them.
  const bool moved = file.anihChunk > file.framChunk;
  // With the order "fram", "rate", "anih", index 0 writes "anih" and then the frames, index 1
  // copies "rate", and index 2 is skipped as already written.
  for (std::size_t i = 0; i < file.chunks.size(); ++i) {
    if (i == file.anihChunk && !moved) putChunk(anih);
    if (i == file.anihChunk) continue;
    if (i != file.framChunk) {
      putChunk(file.chunks[i]);
      continue;
    }
    if (moved) putChunk(anih);
    // Copies the views, not the frames' bytes, so file stays as it was. An index out of range
    // throws std::out_of_range, but only when a new frame is given.
    std::vector<Bytes> frames = file.frames;
    if (newFrame) frames.at(index) = *newFrame;
    PutFrames(body, frames);
  }
  return FinishRiff(std::move(body));
}

std::vector<std::uint8_t> BuildAniFile(std::span<const std::vector<std::uint8_t>> frames,
                                       std::uint32_t rate) {
  if (frames.empty()) Fail(Kind::Invalid, "no frame");
  // Reading each frame's directory for its size also rejects one that is no icon or cursor file.
  const FrameSize first = SizeOfFrame(frames[0]);
  for (std::size_t i = 1; i < frames.size(); ++i) {
    const FrameSize s = SizeOfFrame(frames[i]);
    if (s.width != first.width || s.height != first.height)
      Fail(Kind::Invalid, "frame " + N(i) + " is " + N(s.width) + "x" + N(s.height) +
                              ", frame 0 is " + N(first.width) + "x" + N(first.height));
  }
  AniHeader h;
  // As many steps as frames shows them in order, so no "seq " is written and flag 2 stays clear;
  // the header's one rate serves every step without a "rate" chunk.
  h.frames = h.steps = static_cast<std::uint32_t>(frames.size());
  h.rate = rate;
  // With flag 1 set, the frames' own headers give their size and depth: the header's
  // fields for them stay 0, as Windows' own cursors have them.
  std::vector<std::uint8_t> body = StartRiff();
  PutAnih(body, h);
  PutFrames(body, frames);
  return FinishRiff(std::move(body));
}

}  // namespace gw
