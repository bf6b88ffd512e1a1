/*
 * Builds JSON text piece by piece in one string and escapes whatever is not plain ASCII. Each
 * value and key first goes through BeforeValue, which decides on the comma from two pieces of
 * state: a flag for a key just written, and a stack with one entry for each open object or array.
 * Nesting is not checked, so an End without its Begin would pop an empty stack.
 */
#include "json_writer.h"

namespace gw::cli {

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr char32_t kReplacement = 0xFFFD;

void AppendUnit(std::string& out, std::uint32_t unit) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

void AppendCodePoint(std::string& out, char32_t cp) {
  if (cp >= 0x10000) {
    const std::uint32_t v = static_cast<std::uint32_t>(cp) - 0x10000;
    AppendUnit(out, 0xD800 + (v >> 10));
    AppendUnit(out, 0xDC00 + (v & 0x3FF));
  } else {
    AppendUnit(out, static_cast<std::uint32_t>(cp));
  }
}

// The code point of the well-formed UTF-8 sequence at s[at], with its length in length;
// nothing (length 0) for a byte that starts none: a stray continuation byte, an overlong
// form, a surrogate, a value past U+10FFFF or a sequence cut short.
char32_t DecodeAt(std::string_view s, std::size_t at, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b = byte(at);
  length = 0;
  std::size_t need = 0;
  char32_t cp = 0, least = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1, cp = b & 0x1Fu, least = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2, cp = b & 0x0Fu, least = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3, cp = b & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  // The lead byte needs this many more behind it: with E2 82 at the end of s, 2 bytes are left and
  // need is 2, so the sequence is cut short.
  if (s.size() - at <= need) return 0;
  for (std::size_t k = 1; k <= need; ++k) {
    const unsigned char c = byte(at + k);
    if ((c & 0xC0u) != 0x80u) return 0;
    cp = (cp << 6) | (c & 0x3Fu);
  }
  // The bytes can be well shaped and the value still wrong: E0 80 80 decodes to 0, below the least
  // of 0x800 for three bytes.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  length = need + 1;
  return cp;
}

}  // namespace

std::string JsonString(std::string_view s) {
  std::string out = "\"";
  out.reserve(s.size() + 2);
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          // Other control characters, and DEL, which a terminal would act on.
          if (c < 0x20 || c == 0x7F)
            AppendUnit(out, c);
          else
            out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    std::size_t length = 0;
    const char32_t cp = DecodeAt(s, i, length);
    if (length == 0) {
      AppendCodePoint(out, kReplacement);
      // Steps over one byte only, so a valid character right after a bad byte is still read.
      ++i;
    } else {
      AppendCodePoint(out, cp);
      i += length;
    }
  }
  out += '"';
  return out;
}

void JsonWriter::BeforeValue() {
  // The value after a key belongs to the same member, whose comma the key has already settled.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!empty_.empty()) {
    // In an array, the values 1 and 2 give "[1,2": the first finds true and clears it, the second
    // finds false and adds the comma. At the top level the stack is empty and no comma is written.
    if (!empty_.back()) out_ += ',';
    empty_.back() = false;
  }
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  out_ += '{';
  empty_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  out_ += '}';
  empty_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  out_ += '[';
  empty_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  out_ += ']';
  empty_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
  BeforeValue();
  out_ += JsonString(name);
  out_ += ':';
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view utf8) {
  BeforeValue();
  out_ += JsonString(utf8);
  return *this;
}

JsonWriter& JsonWriter::Number(std::int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
  return *this;
}

}  // namespace gw::cli
