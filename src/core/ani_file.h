#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/icon_check.h"
#include "platform/byte_order.h"

namespace gw {

// An animated cursor is a RIFF file of form "ACON": an "anih" header, optional "rate" and
// "seq " chunks of one 4-byte value a step, a LIST "fram" of one "icon" chunk a frame (each
// a whole icon or cursor file), and optionally a LIST "INFO" with its title and author.
// Every chunk is padded to an even length; the padding is not counted in its size.
namespace ani {
inline constexpr std::size_t kRiffHeaderSize = 12;  // "RIFF", its size (4 bytes), "ACON"
inline constexpr std::size_t kRiffSize = 4;
inline constexpr std::size_t kForm = 8;
inline constexpr std::size_t kChunkHeaderSize = 8;  // its id (4 bytes), its size (4 bytes)
inline constexpr std::size_t kChunkSize = 4;
inline constexpr std::size_t kListType = 4;  // a LIST's own 4-byte type, after its header
// "anih", 36 bytes of 4-byte fields.
inline constexpr std::size_t kAnihSize = 36;
inline constexpr std::size_t kCbSize = 0, kNFrames = 4, kNSteps = 8, kIWidth = 12, kIHeight = 16,
                             kIBitCount = 20, kNPlanes = 24, kIDispRate = 28, kBfAttributes = 32;
inline constexpr std::uint32_t kFlagIcon = 1;      // AF_ICON: the frames are icons or cursors
inline constexpr std::uint32_t kFlagSequence = 2;  // AF_SEQUENCE: a "seq " chunk is present
inline constexpr std::size_t kStepSize = 4;        // one "rate" or "seq " value
// Jiffies of 1/60 s a step, when nothing else is said.
inline constexpr std::uint32_t kDefaultRate = 10;
}  // namespace ani

namespace msg {
// %s: the reason.
inline constexpr char kAniInvalid[] = "Animated cursor is not valid: %s";
}  // namespace msg

// What a rewrite says of an "anih" it moves before the frames.
inline constexpr char kAnihMoved[] = "\"anih\" after LIST \"fram\", moved before it";

struct AniHeader {
  std::uint32_t cbSize = ani::kAnihSize;
  std::uint32_t frames = 0, steps = 0;
  std::uint32_t width = 0, height = 0, bitCount = 0, planes = 0;
  std::uint32_t rate = ani::kDefaultRate;  // iDispRate, jiffies a step
  std::uint32_t flags = ani::kFlagIcon;
};

// An animated cursor as read: its header, steps and frames, and each chunk's bytes so
// that a rewrite keeps every chunk it does not change byte for byte.
struct AniFile {
  AniHeader header;
  std::vector<std::uint32_t> rates;     // empty without a "rate" chunk
  std::vector<std::uint32_t> sequence;  // empty without a "seq " chunk
  std::vector<Bytes> frames;            // each a whole icon or cursor file
  // The chunks of the RIFF in file order, each whole with its header and unpadded; the
  // LIST "fram" among them is rebuilt from frames on writing.
  std::vector<Bytes> chunks;
  std::size_t anihChunk = 0, framChunk = 0;
  // What the file gets wrong that readers forgive: writing it again puts each right.
  std::vector<std::string> repairs;
};

// Reads an animated cursor; what it gives points into file, which must outlive it. Forgiven, each
// with its line in repairs: a RIFF size that is not the file's, a chunk of odd size without its
// padding byte, an "anih" after the frames, a cbSize other than 36, flag 2 set without a "seq "
// or clear with one. A LIST "INFO" before "anih" is the usual layout, no fault. Refused with the
// reason (IconFileError): no RIFF "ACON", a chunk running past the end, no "anih" or no LIST
// "fram", a header that does not count the frames or steps there are, a "rate" or "seq " of another
// length than the steps, a step naming a frame that is not there, a frame that is not an icon or
// cursor file.
AniFile ReadAniFile(Bytes file);

// Everything a careful reader would say of the file, beyond what ReadAniFile refuses:
// the repairs, a header whose flags, sizes or depth disagree with the frames, frames of
// other sizes or kinds than the first, and each frame's own findings as an icon.
std::vector<CheckFinding> CheckAniFile(const AniFile& file);

// The file again, with frame index replaced by newFrame when given: every chunk in its
// order ("anih" moved before the frames where it came after them), padded to even, the RIFF
// size right, the header's cbSize and flag 2 right, every other chunk byte for byte.
std::vector<std::uint8_t> RewriteAniFile(const AniFile& file, std::size_t index = 0,
                                         std::optional<Bytes> newFrame = std::nullopt);

// A new animated cursor of the frames in order, one step each of rate jiffies. Refuses
// (IconFileError) no frames and frames whose first images differ in size.
std::vector<std::uint8_t> BuildAniFile(std::span<const std::vector<std::uint8_t>> frames,
                                       std::uint32_t rate = ani::kDefaultRate);

// The size of a frame's first image as its directory gives it.
struct FrameSize {
  int width = 0, height = 0;
  bool cursor = false;
};
FrameSize SizeOfFrame(Bytes frame);

}  // namespace gw
