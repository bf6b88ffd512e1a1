/*
 * Turns a failure kind into a thrown IconFileError, and turns a caught exception into one line of
 * text.
 */
#include "format/format_error.h"

#include "platform/messages.h"

namespace gw {

void IconFileError::Raise(Kind kind, std::string rule) {
  switch (kind) {
    case Kind::Truncated:
      throw IconFileError(kind, msg::kStreamReadError, std::move(rule));
    case Kind::Invalid:
      throw IconFileError(kind, msg::kIconInvalid, std::move(rule));
    case Kind::Unsupported:
      // Unsupported leaves the switch for the throw below it, so no path returns from this
      // [[noreturn]] function.
      break;
  }
  throw IconFileError(kind, msg::kIconUnsupported, std::move(rule));
}

std::string MessageWithRule(const std::exception& e) {
  const auto* file = dynamic_cast<const IconFileError*>(&e);
  if (!file || file->Rule().empty()) return e.what();
  return std::string(e.what()) + ": " + file->Rule();
}

}  // namespace gw
