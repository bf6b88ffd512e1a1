/*
 * Checks one file for --info and renders the result either as lines for people or as JSON.
 * InspectFile reads the bytes, picks a reader by contents or by name, and fills an InspectedFile;
 * the printing and JSON code only read that model, so both outputs rest on the same findings. An
 * exception thrown while reading or checking ends as an Unreadable result, which lets a run over
 * many files go on. Which findings make a file fail is settled in Passes, from the strict flag its
 * caller hands in.
 */
#include "info_report.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "console_output.h"
#include "container_command.h"
#include "core/icon_document.h"
#include "format/icon_file.h"
#include "format/icon_groups.h"
#include "format/pe_resources.h"
#include "format/res_file.h"
#include "json_writer.h"
#include "platform/paths.h"

namespace gw::cli {

namespace {

// "1 image", "2 images".
std::string Count(std::uint64_t n, const std::string& one, const std::string& many = "") {
  // With many left empty the plural just takes an s, so 0 gives "0 images"; a word like "jiffy"
  // must pass its own plural.
  return N(n) + " " + (n == 1 ? one : many.empty() ? one + "s" : many);
}

bool IsAniBytes(Bytes b) {
  // The size is tested first, since both comparisons read at fixed offsets and would run past a
  // shorter buffer. Both tags are needed: "RIFF" alone also opens WAV and AVI files.
  return b.size() >= ani::kRiffHeaderSize && std::equal(b.begin(), b.begin() + 4, "RIFF") &&
         std::equal(b.begin() + ani::kForm, b.begin() + ani::kForm + 4, "ACON");
}

std::string Hex4(std::uint16_t v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s = "0x";
  // Shifts of 12, 8, 4 and 0 take the digits from the highest down, so leading zeros stay: 1031
  // gives 0x0407.
  for (int shift = 12; shift >= 0; shift -= 4) s.push_back(kHex[(v >> shift) & 0xF]);
  return s;
}

bool FindingsPass(const std::vector<CheckFinding>& findings, bool strict) {
  // With strict, a finding of any severity fails the list; without it only errors do. An empty
  // list passes either way.
  return std::none_of(findings.begin(), findings.end(), [&](const CheckFinding& f) {
    return strict || f.severity == Severity::Error;
  });
}

void InspectResources(InspectedFile& info, Bytes bytes) {
  const std::vector<Resource> resources = ResourcesOf(info.path, bytes);
  for (const IconGroup& g : ListIconGroups(resources)) {
    InfoGroup group;
    group.name = g.group->name.Display();
    group.nameItself = g.group->name.Utf8();
    group.cursor = g.cursor;
    group.language = g.group->language;
    group.imageCount = g.images.size();
    group.problems = g.problems;
    // An icon is put together only from a group without problems, so report stays empty exactly
    // when problems has entries. Readers of the group must test the optional before using it.
    if (g.problems.empty()) group.report = CheckIconFile(AssembleIconFile(g), true);
    info.groups.push_back(std::move(group));
  }
  // Set after the last group is stored; until then the default, Unreadable, stands.
  info.kind = InspectedFile::Kind::Resources;
}

void InspectAni(InspectedFile& info, Bytes bytes) {
  const AniFile ani = ReadAniFile(bytes);
  info.header = ani.header;
  info.frameCount = ani.frames.size();
  info.rates = !ani.rates.empty();
  info.sequence = !ani.sequence.empty();
  for (const Bytes& frame : ani.frames) {
    std::vector<CheckedImage> images;
    // Each frame has its own try, so a frame that cannot be read does not end the check of those
    // after it.
    try {
      images = CheckIconFile(frame).images;
    } catch (const std::exception&) {
      // CheckAniFile words the frame's fault.
    }
    // Pushed for a failed frame too, as an empty list. The position in frames is the number
    // printed, so leaving out a bad frame 1 would show frame 2 under its number.
    info.frames.push_back(std::move(images));
  }
  info.findings = CheckAniFile(ani);
  info.kind = InspectedFile::Kind::Ani;
}

void PrintFindings(const std::string& prefix, const std::vector<CheckFinding>& findings) {
  for (const CheckFinding& f : findings) {
    const char* kind = f.severity == Severity::Note ? "note: " : "error: ";
    // A negative image number marks a finding about the file as a whole, so no image is named.
    if (f.image >= 0)
      Print(stdout, "%s: image %d: %s%s\n", prefix.c_str(), f.image, kind, f.text.c_str());
    else
      Print(stdout, "%s: %s%s\n", prefix.c_str(), kind, f.text.c_str());
  }
}

void PrintImages(const std::string& prefix, const std::vector<CheckedImage>& images) {
  for (std::size_t i = 0; i < images.size(); ++i)
    Print(stdout, "%s: image %s: %s\n", prefix.c_str(), N(i).c_str(),
          DescribeImage(images[i]).c_str());
}

void PrintReport(const std::string& prefix, const CheckReport& report) {
  PrintImages(prefix, report.images);
  PrintFindings(prefix, report.findings);
}

void WriteImages(JsonWriter& json, const std::vector<CheckedImage>& images) {
  json.Key("images").BeginArray();
  for (std::size_t i = 0; i < images.size(); ++i) {
    const CheckedImage& c = images[i];
    json.BeginObject();
    json.Key("index").Number(static_cast<std::int64_t>(i));
    json.Key("width").Number(c.width);
    json.Key("height").Number(c.height);
    json.Key("bits").Number(c.bitCount);
    json.Key("colours").Number(c.colors);
    json.Key("format").String(c.isPng ? "PNG" : "DIB");
    json.Key("bytes").Number(c.bytes);
    json.Key("readable").Bool(c.readable);
    // The key is written for icon images too, with null as its value, so a script finds the same
    // members in every image.
    json.Key("hotspot");
    if (c.cursor)
      json.BeginObject().Key("x").Number(c.hotspotX).Key("y").Number(c.hotspotY).EndObject();
    else
      json.Null();
    json.EndObject();
  }
  json.EndArray();
}

void WriteFindings(JsonWriter& json, const std::vector<CheckFinding>& findings) {
  json.Key("findings").BeginArray();
  for (const CheckFinding& f : findings) {
    json.BeginObject().Key("image");
    if (f.image >= 0)
      json.Number(f.image);
    else
      json.Null();
    json.Key("severity").String(f.severity == Severity::Note ? "note" : "error");
    json.Key("rule").String(f.text);
    json.EndObject();
  }
  json.EndArray();
}

void WriteFile(JsonWriter& json, const InspectedFile& info, bool strict) {
  json.BeginObject();
  json.Key("file").String(info.path);
  json.Key("kind");
  // An icon and a cursor share one Kind, and the cursor flag tells them apart here.
  switch (info.kind) {
    case InspectedFile::Kind::Unreadable:
      json.Null();
      break;
    case InspectedFile::Kind::Icon:
      json.String(info.cursor ? "cursor" : "icon");
      break;
    case InspectedFile::Kind::Resources:
      json.String("resources");
      break;
    case InspectedFile::Kind::Ani:
      json.String("animated cursor");
      break;
  }
  json.Key("readable").Bool(info.kind != InspectedFile::Kind::Unreadable);
  // Not the same as readable: a file can be read without trouble and still fail on a finding.
  json.Key("passes").Bool(info.Passes(strict));
  json.Key("error");
  if (info.kind == InspectedFile::Kind::Unreadable) {
    json.BeginObject().Key("message").String(info.error).Key("rule");
    if (info.errorRule.empty())
      json.Null();
    else
      json.String(info.errorRule);
    json.EndObject();
  } else {
    json.Null();
  }
  // The members from here on depend on the kind; an unreadable file gets none beyond its error.
  switch (info.kind) {
    case InspectedFile::Kind::Unreadable:
      break;
    case InspectedFile::Kind::Icon:
      WriteImages(json, info.icon.images);
      WriteFindings(json, info.icon.findings);
      break;
    case InspectedFile::Kind::Resources:
      json.Key("groups").BeginArray();
      for (const InfoGroup& g : info.groups) {
        json.BeginObject();
        // The bare name, CDROM, without the quotes that the text output puts round it, so a script
        // need not strip them.
        json.Key("name").String(g.nameItself);
        json.Key("kind").String(g.cursor ? "cursor" : "icon");
        json.Key("language").Number(g.language);
        json.Key("entries").Number(static_cast<std::int64_t>(g.imageCount));
        json.Key("problems").BeginArray();
        for (const std::string& p : g.problems) json.String(p);
        json.EndArray();
        // A group whose icon could not be put together still gets images and findings, as empty
        // arrays; its faults stand under "problems".
        WriteImages(json, g.report ? g.report->images : std::vector<CheckedImage>{});
        WriteFindings(json, g.report ? g.report->findings : std::vector<CheckFinding>{});
        json.EndObject();
      }
      json.EndArray();
      break;
    case InspectedFile::Kind::Ani:
      json.Key("steps").Number(info.header.steps);
      json.Key("rate").Number(info.header.rate);
      json.Key("frames").BeginArray();
      for (const std::vector<CheckedImage>& frame : info.frames) {
        json.BeginObject();
        WriteImages(json, frame);
        json.EndObject();
      }
      json.EndArray();
      WriteFindings(json, info.findings);
      break;
  }
  json.EndObject();
}

}  // namespace

bool InspectedFile::Passes(bool strict) const {
  switch (kind) {
    case Kind::Unreadable:
      return false;
    case Kind::Icon:
      return FindingsPass(icon.findings, strict);
    case Kind::Resources:
      // A file without a single group passes, because all_of is true of an empty list. A group
      // passes only with an assembled icon whose own findings pass.
      return std::all_of(groups.begin(), groups.end(), [&](const InfoGroup& g) {
        return g.problems.empty() && g.report && FindingsPass(g.report->findings, strict);
      });
    case Kind::Ani:
      return FindingsPass(findings, strict);
  }
  // Not reached while the switch covers every Kind; a value without a case would count as failing.
  return false;
}

InspectedFile InspectFile(const std::string& path) {
  InspectedFile info;
  info.path = path;
  try {
    const std::vector<std::uint8_t> bytes = ReadSourceFile(path);
    // Contents or name is enough, and this test comes first: an .ani too damaged to show its tags
    // still goes to the animated cursor reader, and the error reported is that reader's.
    if (IsAniBytes(bytes) || IsAniPath(path)) {
      InspectAni(info, bytes);
    } else if (IsPeFile(bytes) || IsResFile(bytes) || IsContainerSource(path)) {
      InspectResources(info, bytes);
    } else {
      // Whatever no test above claimed is read as an icon or cursor, whatever its name.
      info.icon = CheckIconFile(bytes);
      // The first image speaks for the whole file. The empty test must come before front(), which
      // is undefined on an empty vector.
      info.cursor = !info.icon.images.empty() && info.icon.images.front().cursor;
      info.kind = InspectedFile::Kind::Icon;
    }
  } catch (const std::exception& e) {
    // The exception may come after some groups or frames were stored, so the model starts afresh
    // as Unreadable; the path is lost with it and has to be set again.
    info = InspectedFile{};
    info.path = path;
    info.error = e.what();
    // Only an IconFileError carries a rule. For other exceptions errorRule stays empty: the text
    // then shows the message alone and the JSON a null rule.
    if (const auto* file = dynamic_cast<const IconFileError*>(&e)) info.errorRule = file->Rule();
  }
  return info;
}

void PrintInspectedFile(const InspectedFile& info) {
  const std::string& path = info.path;
  switch (info.kind) {
    case InspectedFile::Kind::Unreadable: {
      const std::string text =
          info.errorRule.empty() ? info.error : info.error + ": " + info.errorRule;
      Print(stdout, "%s: %s.\n", path.c_str(), text.c_str());
      break;
    }
    case InspectedFile::Kind::Icon:
      PrintReport(path, info.icon);
      break;
    case InspectedFile::Kind::Resources:
      if (info.groups.empty()) Print(stdout, "%s: no icon or cursor group\n", path.c_str());
      for (const InfoGroup& g : info.groups) {
        // Every line of a group repeats this prefix, such as "app.exe: icon group 7, language
        // 0x0409", so a line still makes sense when filtered out of a long listing.
        const std::string prefix = path + ": " + (g.cursor ? "cursor" : "icon") + " group " +
                                   g.name + ", language " + Hex4(g.language);
        Print(stdout, "%s: %s\n", prefix.c_str(), Count(g.imageCount, "image").c_str());
        for (const std::string& problem : g.problems)
          Print(stdout, "%s: error: %s\n", prefix.c_str(), problem.c_str());
        if (g.report) PrintReport(prefix, *g.report);
      }
      break;
    case InspectedFile::Kind::Ani: {
      const AniHeader& h = info.header;
      // The strings built by Count live until the end of this statement, so their c_str() pointers
      // hold for the call.
      Print(stdout, "%s: animated cursor, %s, %s, %s a step%s%s\n", path.c_str(),
            Count(info.frameCount, "frame").c_str(), Count(h.steps, "step").c_str(),
            Count(h.rate, "jiffy", "jiffies").c_str(),
            info.rates ? " unless its \"rate\" says otherwise" : "",
            info.sequence ? ", in the order of its \"seq \"" : "");
      for (std::size_t i = 0; i < info.frames.size(); ++i)
        PrintImages(path + ": frame " + N(i), info.frames[i]);
      PrintFindings(path, info.findings);
      break;
    }
  }
}

std::string InfoJson(const std::vector<InspectedFile>& files, bool strict) {
  JsonWriter json;
  json.BeginObject();
  json.Key("strict").Bool(strict);
  // The overall result is true only if every file passes under the same strict setting, and also
  // for an empty list.
  json.Key("passes").Bool(std::all_of(files.begin(), files.end(),
                                      [&](const InspectedFile& f) { return f.Passes(strict); }));
  json.Key("files").BeginArray();
  for (const InspectedFile& f : files) WriteFile(json, f, strict);
  json.EndArray();
  json.EndObject();
  return json.Text() + "\n";
}

}  // namespace gw::cli
