/*
 * Turns error codes and message templates into the text that exceptions carry; MessageForCode is
 * static because InOutError's constructor calls it before the base exists.
 */
#include "platform/errors.h"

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
      // The template must contain %d: without it find gives npos and replace throws
      // std::out_of_range.
      std::string pattern = msg::kIoErrorCode;
      return pattern.replace(pattern.find("%d"), 2, std::to_string(code));
    }
  }
}

std::string FormatMessage(std::string_view pattern, std::string_view arg) {
  std::string out(pattern);
  // Replaces the first %s only; a pattern without one comes back unchanged.
  if (auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, arg);
  return out;
}

std::string ErrorBoxText(const std::exception& e) {
  return std::string(e.what()) + ".";
}

}  // namespace gw
