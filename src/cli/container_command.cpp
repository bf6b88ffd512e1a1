#include "container_command.h"

#include <cstdio>

#include "console_output.h"
#include "format/res_file.h"
#include "platform/errors.h"

namespace gw::cli {

bool TakeContainerOption(std::string_view name, ArgumentReader& args, ContainerOptions& options) {
  if (name == "--group") {
    const std::string_view value = args.TakeValue();
    if (value.empty()) throw UsageError{"--group needs a number or a name"};
    options.group = std::string(value);
    return true;
  }
  if (name == "--frame" || name == "--rate") {
    const std::string_view value = args.TakeValue();
    int n = 0;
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
  return false;
}

std::vector<std::uint8_t> ResForTarget(Bytes iconFile, const ContainerOptions& options) {
  return WriteResFile(iconFile, options.group ? ResourceName::Parse(*options.group)
                                              : ResourceName::Id(res::kFirstImageId));
}

void ReportRepairs(const std::vector<std::string>& repairs) {
  for (const std::string& r : repairs) Print(stderr, "%s: put right: %s\n", kProgram, r.c_str());
}

}  // namespace gw::cli
