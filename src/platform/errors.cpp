#include "platform/errors.h"

#include <cerrno>

#include "platform/messages.h"

namespace gw {

std::string InOutError::MessageForCode(int code) {
  switch (code) {
    case io::kFileNotFound:
      return msg::kFileNotFound;
    case io::kInvalidFilename:
      return msg::kInvalidFilename;
    case io::kTooManyOpenFiles:
      return msg::kTooManyOpenFiles;
    case io::kFileAccessDenied:
      return msg::kFileAccessDenied;
    case io::kReadBeyondEnd:
      return msg::kReadBeyondEnd;
    case io::kDiskFull:
      return msg::kDiskFull;
    case io::kInvalidNumericInput:
      return msg::kInvalidNumericInput;
    default: {
      std::string pattern = msg::kIoErrorCode;
      return pattern.replace(pattern.find("%d"), 2, std::to_string(code));
    }
  }
}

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
    case ELOOP:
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

std::string FormatMessage(std::string_view pattern, std::string_view arg) {
  std::string out(pattern);
  if (auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, arg);
  return out;
}

std::string ErrorBoxText(const std::exception& e) {
  return std::string(e.what()) + ".";
}

}  // namespace gw
