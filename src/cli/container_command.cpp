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

// A file named .res that is none is worded as a resource file, anything else as a program.
std::vector<Resource> ResourcesOf(const std::string& path, Bytes bytes) {
  return IsResFile(bytes) || (IsResPath(path) && !IsPeFile(bytes)) ? ReadResFile(bytes)
                                                                   : ReadPeResources(bytes);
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

bool IsProgramPath(const std::string& path) {
  const std::string ext = ExtensionOf(path);
  return ext == "exe" || ext == "dll" || ext == "cpl" || ext == "ocx" || ext == "scr";
}
bool IsAniPath(const std::string& path) {
  return ExtensionOf(path) == "ani";
}
bool IsResPath(const std::string& path) {
  return ExtensionOf(path) == "res";
}
bool IsContainerTarget(const std::string& path) {
  return IsResPath(path) || IsAniPath(path);
}
bool IsContainerSource(const std::string& path) {
  return IsProgramPath(path) || IsResPath(path) || IsAniPath(path);
}

ContainerSource::ContainerSource(const std::string& path, const ContainerOptions& options,
                                 bool cursorWanted)
    : bytes_(ReadSourceFile(path)) {
  if (IsAniPath(path)) {
    if (options.group)
      throw UsageError{"--group applies to a program or a .res, not '" + path + "'"};
    ani_ = ReadAniFile(bytes_);
    frame_ = options.frame.value_or(0);
    if (frame_ >= ani_->frames.size())
      throw GlyphError("The animated cursor has no frame " + N(frame_) + " (it has " +
                       N(ani_->frames.size()) + ")");
    const Bytes frame = ani_->frames[frame_];
    icon_.assign(frame.begin(), frame.end());
    return;
  }
  if (options.frame) throw UsageError{"--frame applies to an .ani, not '" + path + "'"};
  const std::vector<Resource> resources = ResourcesOf(path, bytes_);
  const std::vector<IconGroup> groups = ListIconGroups(resources);
  std::optional<ResourceName> name;
  if (options.group) name = ResourceName::Parse(*options.group);
  const IconGroup* group = FindIconGroup(groups, name, cursorWanted);
  if (!group)
    throw GlyphError(name ? "The file has no icon or cursor group " + name->Display()
                          : std::string("The file has no icon group"));
  icon_ = AssembleIconFile(*group);
}

bool ContainerSource::IsCursor() const {
  return ReadIconDirectory(icon_).IsCursor();
}

std::vector<std::uint8_t> ContainerSource::WithFrame(Bytes newFrame) const {
  return RewriteAniFile(*ani_, frame_, newFrame);
}

const std::vector<std::string>& ContainerSource::Repairs() const {
  static const std::vector<std::string> kNone;
  return ani_ ? ani_->repairs : kNone;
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
