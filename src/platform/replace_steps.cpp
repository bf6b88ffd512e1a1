#include "platform/replace_steps.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/errors.h"

namespace gw {

namespace {

// How many names are tried before the folder is taken to refuse every one: a guessed name
// meets a planted one about once in four thousand million tries.
constexpr int kSideNameTries = 16;
// The stem when "<name><suffix>..." would be longer than the folder allows.
constexpr char kShortStem[] = "glyphwright";
// The most of an old file an in-place write keeps in memory to put back.
constexpr std::uint64_t kMaxKeptOldBytes = std::uint64_t{64} << 20;

std::string Unguessable(std::random_device& random) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(random()));
  return hex;
}

}  // namespace

bool IsRefusal(int systemError) {
  return InOutError::FromSystem(systemError, true).ErrorCode == io::kFileAccessDenied &&
         systemError != syserr::kExists;
}

void WriteInPlace(RecordFile& file, std::span<const std::uint8_t> bytes, std::uint64_t oldSize) {
  const std::size_t over = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), oldSize));
  // The old bytes, to put back: all of them, as the cut to the new length loses the tail,
  // unless the file is so large that only the part the new bytes cover is kept. A file the
  // user may write but not read cannot give them, and is then written as it stands.
  std::vector<std::uint8_t> old(oldSize <= kMaxKeptOldBytes ? static_cast<std::size_t>(oldSize)
                                                            : over);
  bool kept = true;
  try {
    file.Seek(0);
    file.Read(old);
  } catch (const InOutError&) {
    kept = false;
  }
  if (bytes.size() > over) {
    try {
      file.WriteAt(over, bytes.subspan(over));
    } catch (const InOutError&) {
      // The write's failure is the one reported; a failed cut-back would only leave part of
      // the new tail behind the old bytes.
      Files().Truncate(file.Handle(), oldSize);
      throw;
    }
  }
  try {
    // Over the old bytes from byte 0 without truncating first: where the old file was at
    // least as long, a full disk can no longer cut it short.
    file.WriteAt(0, bytes.first(over));
    file.Truncate(bytes.size());
    file.Sync();
  } catch (const InOutError&) {
    if (kept) {
      try {
        file.WriteAt(0, old);
        file.Truncate(oldSize);
        file.Sync();
      } catch (const InOutError&) {
        // The first failure is the one reported.
      }
    }
    throw;
  }
  file.Close();
}

std::string MakeBeside(const std::string& name, const char* suffix, bool mayRefuse,
                       const std::function<bool(const std::string& candidate)>& make) {
  std::random_device random;
  std::string stem = name;
  for (int n = 0; n < kSideNameTries; ++n) {
    std::string candidate = stem + suffix + Unguessable(random);
    if (make(candidate)) return candidate;
    const int err = LastSystemError();
    if (err == syserr::kExists) continue;
    // A name the folder takes may be too long for it once the suffix is added.
    if (err == syserr::kNameTooLong && stem != kShortStem) {
      stem = kShortStem;
      n = -1;
      continue;
    }
    if (mayRefuse && IsRefusal(err)) return {};
    throw InOutError::FromSystem(err, true);
  }
  throw InOutError(io::kFileAccessDenied);
}

std::string CreateBeside(FileHandle folder, const std::string& name, const char* suffix,
                         bool mayRefuse, RecordFile& out, OpenFor how) {
  return MakeBeside(name, suffix, mayRefuse, [&](const std::string& candidate) {
    const FileHandle h = Files().Open(folder, candidate, how);
    if (h == kNoFile) return false;
    out = RecordFile(h);
    return true;
  });
}

}  // namespace gw
