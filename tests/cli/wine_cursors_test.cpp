// Real cursors: the system cursors of Wine's own programs, which Wine draws, taken out of
// its installed DLLs when the test runs (none of its files is kept here). Each comes out
// twice: by the converter's --group, and by icoutils' wrestool as raw resources put
// together by a script of this test into the .cur a cursor editor saves, bColorCount 0 as
// such files commonly have it. --info passes every one, and Pillow and ImageMagick read
// them as --info describes them.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/converter_process.h"
#include "support/bmp_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace gw {
namespace {

using test::ProcessResult;
using test::RunProcess;

using test::kConvert;
using test::kPython;

// Where Debian's wine packages put the Windows side of each architecture.
const char* const kWineFolders[] = {
    "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows",
    "/usr/lib/i386-linux-gnu/wine/i386-windows",
    "/usr/lib/wine/x86_64-windows",
    "/usr/lib/wine/i386-windows",
};
// The DLLs that hold cursor groups.
const char* const kCursorDlls[] = {"user32.dll", "comctl32.dll", "ole32.dll", "riched20.dll"};

// argv: the folder to write into, then the DLLs. Each RT_GROUP_CURSOR becomes a .cur of its
// RT_CURSOR images: the entry's size from the image's own header (the group's wHeight is
// doubled by Windows' resource compiler and not by Wine's), the hotspot from the image's
// LOCALHEADER, dwBytesInRes the image less those 4 bytes. Prints each file's path.
constexpr char kAssemble[] = R"(import os, re, struct, subprocess, sys
out = sys.argv[1]
for dll in sys.argv[2:]:
    tag = os.path.basename(os.path.dirname(dll)) + '-' + os.path.basename(dll)
    raw = os.path.join(out, tag + '.raw')
    os.makedirs(raw)
    for t in ('12', '1'):
        subprocess.run(['wrestool', '-x', '--raw', '-t', t, '-o', raw, dll], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    cursors = {}
    for name in os.listdir(raw):
        m = re.match(r'.*_1_(\d+)_\d+$', name)
        if m:
            cursors[int(m.group(1))] = open(os.path.join(raw, name), 'rb').read()
    for name in sorted(os.listdir(raw)):
        m = re.match(r'.*_12_(.+)_\d+\.cur$', name)
        if not m:
            continue
        group = open(os.path.join(raw, name), 'rb').read()
        images = []
        for i in range(struct.unpack_from('<H', group, 4)[0]):
            nid = struct.unpack_from('<H', group, 6 + 14 * i + 12)[0]
            data = cursors[nid]
            hx, hy = struct.unpack_from('<HH', data, 0)
            width, doubled = struct.unpack_from('<ii', data, 4 + 4)
            images.append((width, doubled // 2, hx, hy, data[4:]))
        head = struct.pack('<HHH', 0, 2, len(images))
        offset = 6 + 16 * len(images)
        body = b''
        for width, height, hx, hy, dib in images:
            head += struct.pack('<BBBBHHII', width & 0xFF, height & 0xFF, 0, 0, hx, hy, len(dib),
                                offset)
            offset += len(dib)
            body += dib
        path = os.path.join(out, tag + '-' + m.group(1) + '.cur')
        open(path, 'wb').write(head + body)
        print(path)
)";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Each image's "WxH" as --info describes it, in file order.
std::vector<std::string> Sizes(const std::string& file, const std::string& info) {
  std::vector<std::string> sizes;
  const std::string prefix = file + ": image ";
  for (const std::string& line : Lines(info)) {
    if (line.rfind(prefix, 0) != 0) continue;
    const std::size_t colon = line.find(": ", prefix.size());
    const std::size_t comma = line.find(',', colon);
    const std::string what = line.substr(colon + 2, comma - colon - 2);
    if (what.find('x') != std::string::npos && what.find(' ') == std::string::npos)
      sizes.push_back(what);
  }
  return sizes;
}

// Whether the cursor file holds an entry of bColorCount 0 for an image below 8 bits.
bool HasZeroColorCountUnder8Bits(const std::string& path) {
  const std::vector<std::uint8_t> f = test::ReadFileBytes(path);
  const std::size_t count = f[4] | (f[5] << 8);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = &f[6 + 16 * i];
    const std::size_t at = e[12] | (e[13] << 8) | (e[14] << 16) | (std::size_t{e[15]} << 24);
    const unsigned bits = f[at + 14] | (f[at + 15] << 8);
    if (e[2] == 0 && bits < 8) return true;
  }
  return false;
}

TEST(WineCursors, EveryRealCursorPassesTheCheckerAndReadsAsItSays) {
  std::vector<std::string> dlls;
  for (const char* folder : kWineFolders)
    for (const char* dll : kCursorDlls) {
      const std::string path = std::string(folder) + "/" + dll;
      if (access(path.c_str(), R_OK) == 0) dlls.push_back(path);
    }
  if (dlls.empty())
    GTEST_SKIP() << "Wine's DLLs are not installed (scripts/deps installs wine): no real "
                    "cursors to check";
  const bool tools = RunProcess("/bin/sh", {"-c", "command -v wrestool identify"}).status == 0 &&
                     RunProcess(kPython, {"-c", "import PIL"}).status == 0;
  if (!tools) GTEST_SKIP() << "wrestool, ImageMagick or Pillow is missing";
  test::TempDir dir;
  std::filesystem::create_directories("ours");
  std::filesystem::create_directories("raw");

  // The converter takes each cursor group out whole.
  std::vector<std::string> cursors;
  for (const std::string& dll : dlls) {
    // The DLLs themselves pass too, their cursor groups' undoubled wHeight included.
    const ProcessResult info = RunProcess(kConvert, {"--info", dll});
    EXPECT_EQ(info.status, 0) << info.out;
    const std::string marker = dll + ": cursor group ";
    std::vector<std::string> groups;
    for (const std::string& line : Lines(info.out))
      if (line.rfind(marker, 0) == 0) {
        const std::string group = line.substr(marker.size(), line.find(',') - marker.size());
        if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
      }
    for (const std::string& group : groups) {
      const std::string out = "ours/" + std::to_string(cursors.size()) + "-" + group + ".cur";
      const ProcessResult r = RunProcess(kConvert, {dll, out, "--group", group});
      ASSERT_EQ(r.status, 0) << dll << " " << group << ": " << r.err;
      cursors.push_back(out);
    }
  }
  const std::size_t ours = cursors.size();
  // wrestool's raw resources, put together as a cursor editor saves them.
  std::vector<std::string> args = {"-c", kAssemble, "raw"};
  args.insert(args.end(), dlls.begin(), dlls.end());
  const ProcessResult assembled = RunProcess(kPython, args);
  ASSERT_EQ(assembled.status, 0) << assembled.err;
  for (const std::string& path : Lines(assembled.out)) cursors.push_back(path);
  // Both ways give every cursor group of the DLLs: Wine's user32 alone holds 28.
  EXPECT_GE(ours, 28u);
  EXPECT_EQ(cursors.size(), 2 * ours);

  std::size_t zeroColorCounts = 0;
  std::string pillowScript =
      "import sys\nfrom PIL import Image\n"
      "for f in sys.argv[1:]:\n"
      "    im = Image.open(f)\n"
      "    im.load()\n"
      "    print('%dx%d' % im.size)\n";
  std::vector<std::string> pillowArgs = {"-c", pillowScript};
  std::vector<std::string> largest;
  for (const std::string& cur : cursors) {
    SCOPED_TRACE(cur);
    const ProcessResult info = RunProcess(kConvert, {"--info", cur});
    EXPECT_EQ(info.status, 0) << info.out;
    // What the checker says matches what the converter does: every image it reads.
    EXPECT_EQ(info.out.find("(unreadable)"), std::string::npos) << info.out;
    const ProcessResult converted = RunProcess(kConvert, {cur, "converted.cur"});
    EXPECT_EQ(converted.status, 0) << converted.err;
    const std::vector<std::string> sizes = Sizes(cur, info.out);
    ASSERT_FALSE(sizes.empty()) << info.out;
    if (HasZeroColorCountUnder8Bits(cur)) {
      ++zeroColorCounts;
      EXPECT_NE(info.out.find(": note: bColorCount 0, not "), std::string::npos) << info.out;
    }
    // ImageMagick: every image, in order, of the size --info gives.
    const ProcessResult magick =
        RunProcess("/bin/sh", {"-c", "identify -format '%wx%h\\n' \"$0\"", cur});
    EXPECT_EQ(magick.status, 0) << magick.err;
    EXPECT_EQ(Lines(magick.out), sizes);
    // Pillow shows a cursor's widest image.
    largest.push_back(*std::max_element(
        sizes.begin(), sizes.end(),
        [](const auto& a, const auto& b) { return std::stoi(a) < std::stoi(b); }));
    pillowArgs.push_back(cur);
  }
  EXPECT_GT(zeroColorCounts, 0u);
  const ProcessResult pillow = RunProcess(kPython, pillowArgs);
  EXPECT_EQ(pillow.status, 0) << pillow.err;
  EXPECT_EQ(Lines(pillow.out), largest);
}

}  // namespace
}  // namespace gw
