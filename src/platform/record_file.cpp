// The parts of record files that are the same on every system; each system's calls are in
// record_file_posix.cpp and record_file_win32.cpp.
#include "platform/record_file.h"

#include "platform/errors.h"
#include "platform/messages.h"

namespace gw {

RemoveOnFailure::~RemoveOnFailure() {
  if (!armed || path.empty()) return;
  try {
    RecordFile::Erase(path);
  } catch (const InOutError&) {
  }
}

std::string ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  RecordFile file = RecordFile::OpenRead(path, 1);
  std::string data;
  std::uint8_t chunk[16384];
  while (std::size_t n = file.ReadSome(chunk)) {
    if (data.size() + n > maxBytes) throw GlyphError(msg::kOutOfResources);
    data.append(reinterpret_cast<const char*>(chunk), n);
  }
  file.Close();
  return data;
}

}  // namespace gw
