#include <cerrno>

#include "platform/errors.h"
#include "platform/messages.h"

namespace gw {

namespace {

// The one table from the system's error numbers to the runtime's codes; 0 where the
// runtime has no word of its own. Creating a file in a folder that does not exist is a
// bad name (3), not a missing file (2).
int RuntimeCodeForErrno(int err, bool creating) {
  switch (err) {
    case ENOENT:
      return creating ? io::kInvalidFilename : io::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return io::kInvalidFilename;
    case EMFILE:
    case ENFILE:
      return io::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
    // A chain of links that never ends, or a link where none may be followed.
    case ELOOP:
      return io::kFileAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return io::kDiskFull;
    default:
      return 0;
  }
}

}  // namespace

InOutError InOutError::FromErrno(int err, bool creating) {
  if (int code = RuntimeCodeForErrno(err, creating)) return InOutError(code);
  std::string pattern = msg::kIoErrorCode;
  return InOutError(err, pattern.replace(pattern.find("%d"), 2, std::to_string(err)));
}

InOutError InOutError::FromSystem(int err, bool creating) {
  return FromErrno(err, creating);
}

}  // namespace gw
