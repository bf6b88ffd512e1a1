// --info --json as a build script reads it: the document parsed by Python's own json module
// (strict, so a raw control character in a string fails it), over crafted files whose
// names a shell would choke on, with every file, image and finding the text form gives.

#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cli/converter_process.h"
#include "support/bmp_builder.h"
#include "support/icon_builder.h"
#include "support/icon_set_builder.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace gw {
namespace {

using File = std::vector<std::uint8_t>;
using test::ProcessResult;
using test::RunProcess;

using test::kConvert;
using test::kPython;

// Prints what a script gets out of the document, one line a file, image or finding, the
// file's name as the hex of its UTF-8: every key a script relies on must be there.
constexpr char kSummary[] = R"(import json, sys
doc = json.loads(sys.stdin.buffer.read().decode('ascii'))
def images(l, ind):
    for im in l:
        hs = im['hotspot']
        print(ind + 'image %d %dx%d %d bits %d colours %s %d bytes %s %s' % (
            im['index'], im['width'], im['height'], im['bits'], im['colours'], im['format'],
            im['bytes'], 'readable' if im['readable'] else 'unreadable',
            '-' if hs is None else '%d,%d' % (hs['x'], hs['y'])))
def findings(l, ind):
    for f in l:
        print(ind + '%s %s %s' % (f['severity'], '-' if f['image'] is None else f['image'],
                                  f['rule']))
print('passes', doc['passes'], 'strict', doc['strict'])
for f in doc['files']:
    e = f['error']
    print(f['file'].encode('utf-8').hex(), f['kind'], f['readable'], f['passes'],
          '-' if e is None else '%s | %s' % (e['message'], e['rule']))
    if f['kind'] in ('icon', 'cursor'):
        images(f['images'], '  ')
        findings(f['findings'], '  ')
    for g in f.get('groups', []):
        print('  group', g['name'].encode('unicode_escape').decode(), g['kind'], g['language'], g['entries'], g['problems'])
        images(g['images'], '    ')
        findings(g['findings'], '    ')
    if f['kind'] == 'animated cursor':
        print('  steps', f['steps'], 'rate', f['rate'])
        for i, fr in enumerate(f['frames']):
            print('  frame', i)
            images(fr['images'], '    ')
        findings(f['findings'], '  ')
)";

std::string Hex(const std::string& s) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) out += {kDigits[c >> 4], kDigits[c & 0xF]};
  return out;
}

// What Python reads of the document on the converter's stdout.
std::string Summary(const ProcessResult& r) {
  test::WriteFileBytes("doc.json", File(r.out.begin(), r.out.end()));
  const ProcessResult s =
      RunProcess("/bin/sh", {"-c", std::string(kPython) + " -c \"$0\" < doc.json", kSummary});
  EXPECT_EQ(s.status, 0) << s.err << r.out;
  return s.out;
}

class InfoJson : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kPython, X_OK) != 0) GTEST_SKIP() << "no " << kPython << " to parse the JSON";
  }
  test::TempDir dir;
};

TEST_F(InfoJson, GivesEveryFileImageAndFindingWithItsRuleWhateverTheFilesAreNamed) {
  test::DirImage image = test::DirImageOf(test::BuildIco(32, 32, 4));
  image.colorCount = 16;
  const File plain = test::BuildIconFile(1, {image});
  test::DirImage noted = image;
  noted.colorCount = 7;  // a cursor's bColorCount: a note
  noted.planes = 3;      // hotspot 3,4
  noted.bitCount = 4;
  File noImages = plain;
  noImages[4] = 0;
  const File png = test::BuildPng(32, 32, 6, 8, 100);
  struct Case {
    std::string name;
    File bytes;
    std::string summary;  // what Python reads of it, after the name's hex
  };
  const std::string plainImage = "  image 0 32x32 4 bits 16 colours DIB 744 bytes readable -\n";
  const std::vector<Case> cases = {
      {"plain.ico", plain, " icon True True -\n" + plainImage},
      {"say \"hi\".cur", test::BuildIconFile(2, {noted}),
       " cursor True True -\n"
       "  image 0 32x32 4 bits 16 colours DIB 744 bytes readable 3,4\n"
       "  note 0 bColorCount 7, not 16\n"},
      {"back\\slash.ico", test::BuildIconFile(1, {{png, 32, 32, 0, 1, 32}}),
       " icon True False -\n"
       "  image 0 32x32 32 bits 0 colours PNG " +
           std::to_string(png.size()) +
           " bytes readable -\n"
           "  error 0 PNG image: its zlib stream is cut short: 4032 of 4128 bytes of rows "
           "inflate\n"},
      {"ctl\x01\n\t\x7f.ico", noImages,
       " None False False Icon image is not valid | idCount 0: no images\n"},
      {"\xc3\xa9moji\xf0\x9f\x98\x80.ico", plain, " icon True True -\n" + plainImage},
  };
  std::vector<std::string> args = {"--info", "--json"};
  std::string expected = "passes False strict False\n";
  for (const Case& c : cases) {
    test::WriteFileBytes(c.name, c.bytes);
    args.push_back(c.name);
    expected += Hex(c.name) + c.summary;
  }
  // A name that is no UTF-8 comes out with U+FFFD for each byte of it that is not: a Latin-1
  // letter, an overlong '/', a surrogate's encoding, a sequence cut short.
  const std::string kFffd = "\xef\xbf\xbd";
  const std::pair<std::string, std::string> unreadableNames[] = {
      {"latin\xe9.ico", "latin" + kFffd + ".ico"},
      {"over\xc0\xaf.ico", "over" + kFffd + kFffd + ".ico"},
      {"half\xed\xa0\x80.ico", "half" + kFffd + kFffd + kFffd + ".ico"},
      {"cut\xf0\x9f\x98.ico", "cut" + kFffd + kFffd + kFffd + ".ico"},
  };
  for (const auto& [name, shown] : unreadableNames) {
    test::WriteFileBytes(name, plain);
    args.push_back(name);
    expected += Hex(shown) + " icon True True -\n" + plainImage;
  }
  args.push_back("none.ico");
  expected += Hex("none.ico") + " None False False Cannot open file none.ico | None\n";
  // Containers: an animated cursor and a resource file the converter writes.
  test::WriteFileBytes("p.bmp", test::BuildBmp(test::Bmp16()));
  ASSERT_EQ(RunProcess(kConvert, {"p.bmp", "spin.ani"}).status, 0);
  ASSERT_EQ(RunProcess(kConvert, {"plain.ico", "app.res"}).status, 0);
  // A name is given as itself, as a script compares it; the text form quotes it.
  ASSERT_EQ(RunProcess(kConvert, {"plain.ico", "named.res", "--group", "Caf\xc3\xa9"}).status, 0);
  args.insert(args.end(), {"spin.ani", "app.res", "named.res"});
  expected += Hex("spin.ani") +
              " animated cursor True True -\n"
              "  steps 1 rate 10\n"
              "  frame 0\n"
              "    image 0 32x32 4 bits 16 colours DIB 744 bytes readable 0,0\n";
  expected +=
      Hex("app.res") + " resources True True -\n  group 1 icon 1033 1 []\n" + "  " + plainImage;
  expected += Hex("named.res") + " resources True True -\n  group CAF\\xe9 icon 1033 1 []\n" +
              "  " + plainImage;

  const ProcessResult r = RunProcess(kConvert, args);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "");
  // ASCII alone, whatever the names: a console's code page cannot garble it.
  EXPECT_TRUE(std::all_of(r.out.begin(), r.out.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  EXPECT_EQ(Summary(r), expected);
}

// --group takes a name as --info prints it, quotes and escapes included, or as it stands.
TEST_F(InfoJson, AGroupIsTakenByItsNameAsTheTextFormPrintsIt) {
  test::WriteFileBytes("p.bmp", test::BuildBmp(test::Bmp16()));
  ASSERT_EQ(RunProcess(kConvert, {"p.bmp", "named.res", "--group", "Caf\xc3\xa9"}).status, 0);
  ProcessResult r = RunProcess(kConvert, {"--info", "named.res"});
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "named.res: icon group \"CAF\\u00E9\", language 0x0409: 1 image");
  for (const char* given : {"\"CAF\\u00E9\"", "caf\xc3\xa9", "\"caf\xc3\xa9\""}) {
    SCOPED_TRACE(given);
    r = RunProcess(kConvert, {"named.res", "out.ico", "--group", given});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  r = RunProcess(kConvert, {"named.res", "out.ico", "--group", "\"CAFE\""});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "glyphwright-convert: The file has no icon or cursor group \"CAFE\".\n");
}

TEST_F(InfoJson, ExitsAsTheTextFormDoesStrictIncluded) {
  test::DirImage image = test::DirImageOf(test::BuildIco(32, 32, 4));
  image.colorCount = 16;
  const File plain = test::BuildIconFile(1, {image});
  File reserved = plain;
  reserved[6 + 3] = 1;  // bReserved: a note
  test::WriteFileBytes("plain.ico", plain);
  test::WriteFileBytes("reserved.ico", reserved);
  // An animated cursor whose frame has a cursor's bColorCount 0: a note there as anywhere.
  test::WriteFileBytes("p.bmp", test::BuildBmp(test::Bmp16()));
  ASSERT_EQ(RunProcess(kConvert, {"p.bmp", "noted.ani"}).status, 0);
  File ani = test::ReadFileBytes("noted.ani");
  const std::uint8_t cursorDir[] = {0, 0, 2, 0, 1, 0};
  const auto frame =
      std::search(ani.begin(), ani.end(), std::begin(cursorDir), std::end(cursorDir));
  ASSERT_NE(frame, ani.end());
  frame[6 + 2] = 0;  // bColorCount
  test::WriteFileBytes("noted.ani", ani);
  const ProcessResult text = RunProcess(kConvert, {"--info", "noted.ani"});
  EXPECT_NE(text.out.find("noted.ani: note: frame 0: image 0: bColorCount 0, not 16\n"),
            std::string::npos)
      << text.out;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string passes;
  } cases[] = {
      {{"plain.ico"}, 0, "passes True strict False\n"},
      {{"plain.ico", "reserved.ico"}, 0, "passes True strict False\n"},
      {{"--strict", "plain.ico", "reserved.ico"}, 1, "passes False strict True\n"},
      {{"noted.ani"}, 0, "passes True strict False\n"},
      {{"--strict", "noted.ani"}, 1, "passes False strict True\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size());
    std::vector<std::string> args = {"--info", "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult json = RunProcess(kConvert, args);
    EXPECT_EQ(json.status, c.status);
    EXPECT_EQ(Summary(json).substr(0, c.passes.size()), c.passes);
    args.erase(args.begin() + 1);
    EXPECT_EQ(RunProcess(kConvert, args).status, c.status);
  }
  // Usage errors: the document's option alone, or without a file.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--json", "plain.ico"},
                                               {"--info", "--json"},
                                               {"plain.ico", "o.ico", "--json"}}) {
    SCOPED_TRACE(args.front());
    const ProcessResult r = RunProcess(kConvert, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(RunProcess(kConvert, {"--json", "plain.ico"}).err.substr(0, 45),
            "glyphwright-convert: --json goes with --info\n");
}

}  // namespace
}  // namespace gw
