#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/fault.h"
#include "format/format_constants.h"
#include "platform/byte_order.h"

namespace gw {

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

// What a careful reader would say of the file as a RIFF, beyond what ReadAniFile refuses: of
// the file, the repairs and a header whose flags or sizes disagree with the frames; of each
// frame, a size or kind other than the first frame's. Each frame's findings as an icon are
// the icon checker's.
struct AniFaults {
  std::vector<ImageFault> file;
  std::vector<std::vector<ImageFault>> frames;  // one list a frame
};
AniFaults CheckAniLayout(const AniFile& file);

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
