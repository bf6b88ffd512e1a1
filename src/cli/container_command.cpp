#include "container_command.h"

#include <cstdio>
#include <exception>

#include "console_output.h"
#include "core/icon_check.h"
#include "core/icon_document.h"
#include "core/pe_resources.h"
#include "core/res_file.h"
#include "platform/errors.h"
#include "platform/icon_directory.h"
#include "platform/picture_file.h"

namespace gw::cli {

namespace {

std::string N(std::uint64_t v) {
  return std::to_string(v);
}

// "1 image", "2 images".
std::string Count(std::uint64_t n, const std::string& one, const std::string& many = "") {
  return N(n) + " " + (n == 1 ? one : many.empty() ? one + "s" : many);
}

bool IsAniBytes(Bytes b) {
  return b.size() >= ani::kRiffHeaderSize && std::equal(b.begin(), b.begin() + 4, "RIFF") &&
         std::equal(b.begin() + ani::kForm, b.begin() + ani::kForm + 4, "ACON");
}

std::string Hex4(std::uint16_t v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) s.push_back(kHex[(v >> shift) & 0xF]);
  return s;
}

}  // namespace

void PrintIconReport(const char* prefix, const CheckReport& report) {
  for (std::size_t i = 0; i < report.images.size(); ++i)
    Print(stdout, "%s: image %s: %s\n", prefix, N(i).c_str(),
          DescribeImage(report.images[i]).c_str());
  // An error's line is as it always was; a note says it is one.
  for (const CheckFinding& f : report.findings) {
    const char* kind = f.severity == Severity::Note ? "note: " : "";
    if (f.image >= 0)
      Print(stdout, "%s: image %d: %s%s\n", prefix, f.image, kind, f.text.c_str());
    else
      Print(stdout, "%s: %s%s\n", prefix, kind, f.text.c_str());
  }
}

bool Passes(const CheckReport& report, bool strict) {
  return strict ? report.Clean() : !report.HasErrors();
}

namespace {

bool DescribeResources(const std::string& path, Bytes bytes, bool strict) {
  const std::vector<Resource> resources = ResourcesOf(path, bytes);
  const std::vector<IconGroup> groups = ListIconGroups(resources);
  if (groups.empty()) {
    Print(stdout, "%s: no icon or cursor group\n", path.c_str());
    return true;
  }
  bool clean = true;
  for (const IconGroup& g : groups) {
    const std::string prefix = path + ": " + (g.cursor ? "cursor" : "icon") + " group " +
                               g.group->name.Display() + ", language " + Hex4(g.group->language);
    Print(stdout, "%s: %s\n", prefix.c_str(), Count(g.images.size(), "image").c_str());
    for (const std::string& problem : g.problems)
      Print(stdout, "%s: %s\n", prefix.c_str(), problem.c_str());
    clean = clean && g.problems.empty();
    if (!g.problems.empty()) continue;
    const std::vector<std::uint8_t> icon = AssembleIconFile(g);
    const CheckReport report = CheckIconFile(icon);
    PrintIconReport(prefix.c_str(), report);
    clean = clean && Passes(report, strict);
  }
  return clean;
}

bool DescribeAni(const std::string& path, Bytes bytes) {
  const AniFile ani = ReadAniFile(bytes);
  const AniHeader& h = ani.header;
  Print(stdout, "%s: animated cursor, %s, %s, %s a step%s%s\n", path.c_str(),
        Count(ani.frames.size(), "frame").c_str(), Count(h.steps, "step").c_str(),
        Count(h.rate, "jiffy", "jiffies").c_str(),
        ani.rates.empty() ? "" : " unless its \"rate\" says otherwise",
        ani.sequence.empty() ? "" : ", in the order of its \"seq \"");
  for (std::size_t i = 0; i < ani.frames.size(); ++i) {
    const std::string prefix = path + ": frame " + N(i);
    try {
      const CheckReport report = CheckIconFile(ani.frames[i]);
      for (std::size_t k = 0; k < report.images.size(); ++k)
        Print(stdout, "%s: image %s: %s\n", prefix.c_str(), N(k).c_str(),
              DescribeImage(report.images[k]).c_str());
    } catch (const std::exception&) {
      // CheckAniFile words the frame's fault below.
    }
  }
  const std::vector<CheckFinding> findings = CheckAniFile(ani);
  for (const CheckFinding& f : findings) Print(stdout, "%s: %s\n", path.c_str(), f.text.c_str());
  return findings.empty();
}

}  // namespace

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

std::optional<bool> DescribeContainer(const std::string& path, Bytes bytes, bool strict) {
  if (IsAniBytes(bytes) || IsAniPath(path)) return DescribeAni(path, bytes);
  if (IsPeFile(bytes) || IsResFile(bytes) || IsContainerSource(path))
    return DescribeResources(path, bytes, strict);
  return std::nullopt;
}

void ReportRepairs(const std::vector<std::string>& repairs) {
  for (const std::string& r : repairs) Print(stderr, "%s: put right: %s\n", kProgram, r.c_str());
}

}  // namespace gw::cli
