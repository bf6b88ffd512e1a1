#pragma once

#include <string>

namespace gw {

// How much a fault in a file or one of its images matters: an error is one a reader we test
// with trips on (it fails, or shows other pixels); a note is off the format, but no tested
// reader minds.
enum class Severity { Error, Note };

struct ImageFault {
  Severity severity = Severity::Error;
  std::string rule;  // what the image breaks, in words a user can act on
};

}  // namespace gw
