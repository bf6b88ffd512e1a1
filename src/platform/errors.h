#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace gw {

// The one family of failures the program raises. what() is the exact user-visible
// message; the error box and the converter append the final ".".
class GlyphError : public std::runtime_error {
 public:
  explicit GlyphError(const std::string& message) : std::runtime_error(message) {}
};

// A failure of the file runtime, worded by its code.
class InOutError : public GlyphError {
 public:
  // A runtime code: one of io::k*, worded as the runtime words it.
  explicit InOutError(int code) : GlyphError(MessageForCode(code)), ErrorCode(code) {}
  // A failed system call: mapped onto a runtime code where the runtime has one, otherwise
  // "I/O error %d" with the system's own error number. Each system's build defines its
  // own: errno on POSIX, GetLastError() on Windows.
  static InOutError FromErrno(int err, bool creating);
  static InOutError FromWin32(unsigned long err, bool creating);
  // The code LastSystemError() gives: FromErrno on POSIX, FromWin32 on Windows.
  static InOutError FromSystem(int err, bool creating);
  static std::string MessageForCode(int code);

  int ErrorCode;

 private:
  InOutError(int code, const std::string& message) : GlyphError(message), ErrorCode(code) {}
};

// The runtime's I/O error codes.
namespace io {
inline constexpr int kFileNotFound = 2;
inline constexpr int kInvalidFilename = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kFileAccessDenied = 5;
inline constexpr int kReadBeyondEnd = 100;
inline constexpr int kDiskFull = 101;
inline constexpr int kInvalidNumericInput = 106;
}  // namespace io

// Substitutes the single %s of a message template.
std::string FormatMessage(std::string_view pattern, std::string_view arg);

// The text shown to the user for an error: the message with "." appended, always.
std::string ErrorBoxText(const std::exception& e);

}  // namespace gw
