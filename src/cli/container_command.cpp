/*
 * Turns the options about groups, languages, frames and rates into fields of ContainerOptions, and
 * uses the group and language again when an icon file is framed as a .res. Parsing checks only the
 * form of each value; whether an option suits the source and target is decided in RunConversion,
 * once their kinds are known. Malformed values raise UsageError.
 */
#include "container_command.h"

#include <cstdio>

#include "console_output.h"
#include "format/res_file.h"
#include "platform/errors.h"
#include "platform/utf8.h"

namespace gw::cli {

namespace {

// A group's name as --info prints it, in double quotes with \uXXXX for what is not
// printable ASCII, is the name itself; anything else is taken as it stands.
std::string GroupNameGiven(std::string_view value) {
  // A value without both quotes, a lone quote included, is returned unchanged, so backslashes in
  // it stay literal.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
  const std::string_view inner = value.substr(1, value.size() - 2);
  std::string name;
  char16_t high = 0;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    // The -1 defaults let one test cover both no escape here and a bad digit in one; either way
    // the character is copied as it stands.
    int v[4] = {-1, -1, -1, -1};
    if (inner[i] == '\\' && i + 5 < inner.size() && inner[i + 1] == 'u')
      for (int k = 0; k < 4; ++k) v[k] = HexDigit(inner[i + 2 + static_cast<std::size_t>(k)]);
    if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0) {
      name.push_back(inner[i]);
      continue;
    }
    const auto unit = static_cast<char16_t>((v[0] << 12) | (v[1] << 8) | (v[2] << 4) | v[3]);
    // With the loop's own increment this passes all six characters of the escape.
    i += 5;
    if (unit >= 0xD800 && unit < 0xDC00) {
      high = unit;
    } else if (unit >= 0xDC00 && unit < 0xE000 && high) {
      AppendUtf8(name, 0x10000 + ((char32_t{high} - 0xD800) << 10) + (unit - 0xDC00));
      high = 0;
    } else {
      AppendUtf8(name, unit);
    }
  }
  return name;
}

}  // namespace

bool TakeContainerOption(std::string_view name, ArgumentReader& args, ContainerOptions& options) {
  if (name == "--group") {
    const std::string_view value = args.TakeValue();
    if (value.empty()) throw UsageError{"--group needs a number or a name"};
    options.group = GroupNameGiven(value);
    // A quoted empty name, "", passes the first test and is caught only here, after unquoting.
    if (options.group->empty()) throw UsageError{"--group needs a number or a name"};
    return true;
  }
  if (name == "--language") {
    // As --info prints it, 0x0409, or in decimal, 1033.
    const std::string_view value = args.TakeValue();
    unsigned v = 0;
    // Six characters hold 0xFFFF and keep v from overflowing before the range test: 999999 at most
    // in decimal.
    bool ok = !value.empty() && value.size() <= 6;
    const bool hex = value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
    for (std::size_t i = hex ? 2 : 0; ok && i < value.size(); ++i) {
      const int d = hex                                  ? HexDigit(value[i])
                    : value[i] >= '0' && value[i] <= '9' ? value[i] - '0'
                                                         : -1;
      ok = d >= 0;
      v = v * (hex ? 16 : 10) + static_cast<unsigned>(d);
    }
    if (!ok || v > 0xFFFF)
      throw UsageError{"--language needs a language ID such as 0x0409 or 1033, not '" +
                       std::string(value) + "'"};
    options.language = static_cast<std::uint16_t>(v);
    return true;
  }
  if (name == "--frame" || name == "--rate") {
    const std::string_view value = args.TakeValue();
    int n = 0;
    // Frame 0 is valid, as frames count from 0; a rate of 0 is refused.
    if (!ParseInt(value, n) || (name == "--rate" && n == 0))
      throw UsageError{std::string(name) + " needs " +
                       (name == "--rate" ? "a count of jiffies from 1" : "a frame number") +
                       ", not '" + std::string(value) + "'"};
    if (name == "--frame")
      options.frame = static_cast<std::size_t>(n);
    else
      options.rate = static_cast<std::uint32_t>(n);
    return true;
  }
  // No value has been taken from args at this point, so the caller can still report the option as
  // unknown.
  return false;
}

std::vector<std::uint8_t> ResForTarget(Bytes iconFile, const ContainerOptions& options) {
  return WriteResFile(
      iconFile,
      options.group ? ResourceName::Parse(*options.group) : ResourceName::Id(res::kFirstImageId),
      options.language.value_or(res::kLanguageDefault));
}

void ReportRepairs(const std::vector<std::string>& repairs) {
  for (const std::string& r : repairs) Print(stderr, "%s: put right: %s\n", kProgram, r.c_str());
}

}  // namespace gw::cli
