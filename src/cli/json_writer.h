#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gw::cli {

// Writes one JSON document into a string, in ASCII alone, so that it reads the same through
// any console's code page. A string is taken as UTF-8: each character beyond ASCII is written
// as a \u escape (a pair of them beyond U+FFFF), and each byte that is not part of valid
// UTF-8 (a file name of another encoding) as U+FFFD, so the document is always valid JSON.
// The caller pairs every Begin with its End and gives a Key before each value of an object.
class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view name);
  JsonWriter& String(std::string_view utf8);
  JsonWriter& Number(std::int64_t value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();
  const std::string& Text() const { return out_; }

 private:
  // A comma before every value of an array or member of an object but the first.
  void BeforeValue();
  std::string out_;
  std::vector<bool> empty_;  // for each open object or array: nothing written in it yet
  bool afterKey_ = false;
};

// utf8 as a quoted JSON string, escaped as JsonWriter writes it.
std::string JsonString(std::string_view utf8);

}  // namespace gw::cli
