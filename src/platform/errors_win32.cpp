#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/windows_api.h"

namespace gw {

namespace {

// The one table from Windows' error codes to the runtime's; 0 where the runtime has no
// word of its own. The runtime's first codes are Windows' own (2, 3, 4, 5), so most of
// them map onto themselves.
int RuntimeCodeForWin32(unsigned long err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
      return io::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return io::kInvalidFilename;
    case ERROR_TOO_MANY_OPEN_FILES:
      return io::kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    // A name that is no regular file, such as a link Windows will not follow.
    case ERROR_CANT_ACCESS_FILE:
    // The file to be replaced could not be moved aside: held open or refused.
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
      return io::kFileAccessDenied;
    case ERROR_HANDLE_EOF:
      return io::kReadBeyondEnd;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return io::kDiskFull;
    default:
      return 0;
  }
}

}  // namespace

InOutError InOutError::FromWin32(unsigned long err, bool /*creating*/) {
  // Windows tells a missing folder (3) from a missing file (2) itself.
  if (int code = RuntimeCodeForWin32(err)) return InOutError(code);
  const int code = static_cast<int>(err);
  std::string pattern = msg::kIoErrorCode;
  return InOutError(code, pattern.replace(pattern.find("%d"), 2, std::to_string(code)));
}

InOutError InOutError::FromSystem(int err, bool creating) {
  return FromWin32(static_cast<unsigned long>(err), creating);
}

}  // namespace gw
