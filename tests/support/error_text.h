#pragma once

#include <functional>
#include <string>

#include "platform/errors.h"

namespace gw::test {

// The message the user would see for what f raises; "(no error)" when it raises nothing.
inline std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const GlyphError& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace gw::test
