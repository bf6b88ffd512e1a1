#pragma once

#include <exception>
#include <string>
#include <utility>

#include "platform/errors.h"

namespace gw {

// The format layer's messages; each %s is the reason, as "section table ends past the file".
namespace msg {
inline constexpr char kIconUnsupported[] = "Icon image is not supported";
inline constexpr char kProgramInvalid[] = "Program is not valid: %s";
inline constexpr char kResFileInvalid[] = "Resource file is not valid: %s";
inline constexpr char kAniInvalid[] = "Animated cursor is not valid: %s";
// Raised as an IconFileError whose rule gives the reason.
inline constexpr char kIcnsInvalid[] = "Apple icon file is not valid";
inline constexpr char kXcursorInvalid[] = "X cursor file is not valid";
}  // namespace msg

// A file of icons or cursors that cannot be read, for one of three reasons kept apart: it
// ends before what it promises, it contradicts itself, or it holds what we do not handle.
// The message is the picture component's own words, which the window shows as they are;
// the rule says which field or length broke it ("idCount 0: no images"), for the converter
// and the checker to name.
class IconFileError : public GlyphError {
 public:
  enum class Kind { Truncated, Invalid, Unsupported };
  IconFileError(Kind kind, const std::string& message, std::string rule = {})
      : GlyphError(message), kind_(kind), rule_(std::move(rule)) {}
  // Raises the error of kind in the picture component's words for it: "Stream read error",
  // "Icon image is not valid" or "Icon image is not supported".
  [[noreturn]] static void Raise(Kind kind, std::string rule);
  Kind GetKind() const { return kind_; }
  const std::string& Rule() const { return rule_; }

 private:
  Kind kind_;
  std::string rule_;
};

// "<message>: <rule>" for an IconFileError that names its rule, else the message alone:
// what the converter and the checker say of a file they cannot read.
std::string MessageWithRule(const std::exception& e);

}  // namespace gw
