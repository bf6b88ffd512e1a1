/*
 * Reads a file into memory in chunks, up to a limit the caller sets.
 */
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/record_file.h"

namespace gw {

std::string ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  RecordFile file = RecordFile::OpenRead(path, 1);
  std::string data;
  std::uint8_t chunk[16384];
  while (std::size_t n = file.ReadSome(chunk)) {
    // Checked before appending, so data never outgrows maxBytes; exactly maxBytes still passes.
    if (data.size() + n > maxBytes) throw GlyphError(msg::kOutOfResources);
    data.append(reinterpret_cast<const char*>(chunk), n);
  }
  file.Close();
  return data;
}

}  // namespace gw
