#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/file_replace.h"
#include "platform/record_file.h"

namespace gw {

namespace {

// How many other side-file names are tried when the first is taken.
constexpr int kSideNameTries = 100;

// The file that receives the bytes: a link is followed to the file it names, so that the
// bytes replace that file and not the link.
std::string ResolveTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      std::string resolved = real;
      std::free(real);
      return resolved;
    }
  }
  return path;
}

}  // namespace

void ReplaceFileWith(const std::string& path, std::span<const std::uint8_t> bytes) {
  // The bytes are written beside the target and moved over it only once complete, so a
  // failure leaves any file already there as it was and no partial file anywhere.
  const std::string target = ResolveTarget(path);
  struct stat existing {};
  const bool replacing = ::stat(target.c_str(), &existing) == 0;
  if (replacing && (S_ISDIR(existing.st_mode) || (existing.st_mode & 0222) == 0))
    throw InOutError(io::kFileAccessDenied);

  RecordFile out;
  RemoveOnFailure removePartial;
  for (int n = 0; !out.IsOpen(); ++n) {
    const std::string name = target + ".new" + (n == 0 ? std::string() : std::to_string(n));
    if (RecordFile::CreateExclusive(name, 1, out))
      removePartial.path = name;
    else if (n == kSideNameTries)
      throw InOutError(io::kFileAccessDenied);
  }
  out.Write(bytes);
  // Only bytes that take an existing file's place must be on disk before the rename, or a
  // crash in between could leave an empty file where the old one was. A new file puts
  // nothing at risk, and the sync would cost more than all the rest of the save.
  if (replacing) out.Sync();
  out.Close();
  if (replacing) ::chmod(removePartial.path.c_str(), existing.st_mode & 07777);
  RecordFile::Rename(removePartial.path, target);
  removePartial.armed = false;
}

}  // namespace gw
