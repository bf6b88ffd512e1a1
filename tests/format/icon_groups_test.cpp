// Icons in programs and resource files: what a group names comes out as the icon file
// that went in, and hostile programs and resource files are refused with their reason.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/icon_document.h"
#include "format/icon_file.h"
#include "format/icon_groups.h"
#include "format/pe_resources.h"
#include "format/res_file.h"
#include "support/document_builder.h"
#include "support/icon_builder.h"
#include "support/icon_set_builder.h"
#include "support/pe_builder.h"

namespace gw {
namespace {

using File = std::vector<std::uint8_t>;
using test::PeResource;

// Builds a square palette picture whose colours depend on its size, so that images mixed up
// between entries show as different bytes. Red is i * 7 modulo 256, which repeats no value within
// 256 colours because 7 is odd; green is the size modulo 256, so a side of 256 gives 0.
DocumentImage Entry(int size, int bits, std::uint16_t hotX = 0, std::uint16_t hotY = 0) {
  std::vector<TColor> table(std::size_t{1} << bits);
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = RGB(static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(size), 9);
  DocumentImage e = DocumentImage::FromPicture(Picture::Bitmap(size, size, bits, table));
  e.marks.Toggle(1, 2);
  e.hotspotX = hotX;
  e.hotspotY = hotY;
  return e;
}

// The entries are taken by value and moved on, so callers can pass a braced list.
File IconOf(std::vector<DocumentImage> entries, bool cursor = false) {
  return test::EncodeImages(std::move(entries), cursor);
}

// What a group yields, or the reason it does not.
std::string Extract(Bytes program, const std::optional<ResourceName>& name, File* out) {
  // Runs the whole path from program to icon file: read the resources, list the groups, pick one,
  // assemble it. An empty string means success; out is written only then. A group that is not
  // found is told apart from a refusal by its own words, since the search returns null and does
  // not throw.
  try {
    const std::vector<Resource> resources = ReadPeResources(program);
    const std::vector<IconGroup> groups = ListIconGroups(resources);
    const IconGroup* g = FindIconGroup(groups, name);
    if (!g) return "no group";
    *out = AssembleIconFile(*g);
    return "";
  } catch (const IconFileError& e) {
    // The full message is handed back, so tests compare the exact words a user would see.
    return e.what();
  }
}

TEST(ProgramIcons, EveryGroupComesOutAsTheFileThatWentIn) {
  const File icon = IconOf({Entry(48, 8), Entry(32, 4), Entry(16, 1)});
  // The two hotspots differ, and each must return to its own entry after travelling inside the
  // image data.
  const File cursor = IconOf({Entry(32, 1, 5, 7), Entry(48, 4, 40, 3)}, true);
  // A side of 256 does not fit the directory's one-byte width and height, where 0 stands for it.
  const File big = IconOf({Entry(256, 8), Entry(24, 4)});
  for (const bool plus : {false, true}) {
    SCOPED_TRACE(plus ? "PE32+" : "PE32");
    // The last argument is the number of the first image. The icon's three images take 1 to 3, the
    // cursor's two 10 and 11, and the big icon's two 20 and 21, so no group can pick up another's
    // image.
    std::vector<PeResource> all = test::IconResources(icon, ResourceName::Parse("MAINICON"), 1);
    for (PeResource& r : test::IconResources(cursor, ResourceName::Id(3), 10)) all.push_back(r);
    for (PeResource& r : test::IconResources(big, ResourceName::Id(7), 20)) all.push_back(r);
    const File program = test::BuildPe(all, plus);
    ASSERT_TRUE(IsPeFile(program));
    struct Case {
      std::optional<ResourceName> name;
      const File* expected;
    };
    // Without a name the icon is expected, although the program holds a cursor group too. The
    // other cases cover a name in another case, a numeric ID, and digits parsed as an ID.
    const Case cases[] = {{std::nullopt, &icon},
                          {ResourceName::Parse("mainicon"), &icon},
                          {ResourceName::Id(3), &cursor},
                          {ResourceName::Parse("7"), &big}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name ? c.name->Display() : "first");
      File out;
      EXPECT_EQ(Extract(program, c.name, &out), "");
      EXPECT_EQ(out, *c.expected);
    }
    File none;
    // An ID that no group has is an ordinary answer, not an error in the program.
    EXPECT_EQ(Extract(program, ResourceName::Id(4), &none), "no group");
  }
}

// One number may name an icon group and a cursor group: each is found by the kind asked.
TEST(ProgramIcons, AGroupNumberSharedByAnIconAndACursorGivesTheKindAsked) {
  const File icon = IconOf({Entry(32, 4)});
  const File cursor = IconOf({Entry(32, 1, 5, 7)}, true);
  std::vector<PeResource> all = test::IconResources(icon, ResourceName::Id(32512), 1);
  for (PeResource& r : test::IconResources(cursor, ResourceName::Id(32512), 10)) all.push_back(r);
  // The same cursor file goes in twice, under 32512 and 5. The search for a cursor without a name
  // therefore checks the kind found, not which of the two groups it came from.
  for (PeResource& r : test::IconResources(cursor, ResourceName::Id(5), 20)) all.push_back(r);
  const File program = test::BuildPe(all, true);
  const std::vector<Resource> resources = ReadPeResources(program);
  const std::vector<IconGroup> groups = ListIconGroups(resources);
  struct Case {
    std::optional<ResourceName> name;
    bool cursor;
    const File* expected;
  } cases[] = {
      {ResourceName::Id(32512), false, &icon},
      {ResourceName::Id(32512), true, &cursor},
      {std::nullopt, true, &cursor},
      {std::nullopt, false, &icon},
      // Only a cursor of that name: the kind asked gives way to the name.
      {ResourceName::Id(5), false, &cursor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.name ? c.name->Display() : "first") + (c.cursor ? " cursor" : " icon"));
    const IconGroup* g = FindIconGroup(groups, c.name, c.cursor);
    // Must be an ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(AssembleIconFile(*g), *c.expected);
  }
  // The search may give way on the kind but not on the name: no group of either kind is numbered
  // 6, so the answer is null.
  EXPECT_EQ(FindIconGroup(groups, ResourceName::Id(6), true), nullptr);
}

// The layout Windows reads, built here by hand rather than by the code under test: the
// cursor group's wHeight doubled and its dwBytesInRes counting the hotspot, which moves
// into the image's LOCALHEADER.
TEST(ProgramIcons, ACursorGroupIsLaidOutAsWindowsReadsIt) {
  const File cursor = IconOf({Entry(32, 4, 9, 11)}, true);
  const Bytes image = ImageBytes(cursor, ReadIconDirectory(cursor), 0);
  // The LOCALHEADER: the hotspot's x and y as two little-endian 16-bit values ahead of the image,
  // 4 bytes in all.
  File data = {9, 0, 11, 0};
  data.insert(data.end(), image.begin(), image.end());
  File group = {0,  0, 2,  0, 1, 0,  // idReserved, idType 2, idCount 1
                32, 0, 64, 0,        // wWidth, wHeight doubled
                1,  0, 4,  0};       // wPlanes, wBitCount
  // Room for the entry's last two fields: dwBytesInRes at 14 and nID at 18. The 14 bytes above
  // grow to 20, a 6-byte header and one 14-byte entry.
  group.resize(group.size() + 6);
  // Counts the hotspot too: 744 bytes of image and 4 of LOCALHEADER make 748.
  PutU32(&group[14], static_cast<std::uint32_t>(data.size()));
  PutU16(&group[18], 5);  // nID
  // The second argument numbers the first image, so it has to match the nID written into the group
  // by hand.
  const SplitIcon split = SplitIconFile(cursor, 5);
  EXPECT_TRUE(split.cursor);
  EXPECT_EQ(split.group, group);
  ASSERT_EQ(split.images.size(), 1u);
  EXPECT_EQ(split.images[0], data);

  // The hand-built resources go through the reader as well, so that splitting and assembling
  // cannot agree on a shared mistake.
  const File program =
      test::BuildPe({{rsrc::kTypeCursor, ResourceName::Id(5), 0x0409, data},
                     {rsrc::kTypeGroupCursor, ResourceName::Parse("HAND"), 0x0409, group}});
  File out;
  EXPECT_EQ(Extract(program, ResourceName::Parse("hand"), &out), "");
  EXPECT_EQ(out, cursor);  // hotspot back in the entry, bColorCount 16 from the image
  // Wine's resource compiler leaves wHeight as the file had it, undoubled: the same file.
  PutU16(&group[8], 32);
  // The image is 32 high, so a wHeight of 32 can be told from the doubled 64 and must not be
  // halved to 16.
  const File wine =
      test::BuildPe({{rsrc::kTypeCursor, ResourceName::Id(5), 0x0409, data},
                     {rsrc::kTypeGroupCursor, ResourceName::Parse("HAND"), 0x0409, group}});
  EXPECT_EQ(Extract(wine, ResourceName::Parse("hand"), &out), "");
  EXPECT_EQ(out, cursor);
  // Any other wHeight stays as the group gives it, for the checker to flag.
  PutU16(&group[8], 40);
  const File odd =
      test::BuildPe({{rsrc::kTypeCursor, ResourceName::Id(5), 0x0409, data},
                     {rsrc::kTypeGroupCursor, ResourceName::Parse("HAND"), 0x0409, group}});
  EXPECT_EQ(Extract(odd, ResourceName::Parse("hand"), &out), "");
  // A wHeight of 40 is halved to 20 as a doubled height would be, and is not replaced by the 32
  // that the image itself gives.
  EXPECT_EQ(out[ico::kIconDirSize + ico::kBHeight], 20);
}

TEST(ProgramIcons, AnImageIsTakenInItsGroupsLanguageFirst) {
  // Both files number their image 1, so the program ends up with two RT_ICON resources of that ID,
  // told apart by language alone.
  const File english = IconOf({Entry(32, 4)});
  const File german = IconOf({Entry(48, 8)});
  std::vector<PeResource> all = test::IconResources(english, ResourceName::Id(1), 1);
  std::vector<PeResource> de = test::IconResources(german, ResourceName::Id(2), 1);
  // Group and image change language together. A lookup by ID alone would hand one of the two
  // groups the other's image.
  for (PeResource& r : de) r.language = 0x0407;
  all.insert(all.end(), de.begin(), de.end());
  const File program = test::BuildPe(all);
  File out;
  EXPECT_EQ(Extract(program, ResourceName::Id(2), &out), "");
  // Both directions are checked: a reader that took the first or the last image of that ID would
  // get one of these right by luck.
  EXPECT_EQ(out, german);
  EXPECT_EQ(Extract(program, ResourceName::Id(1), &out), "");
  EXPECT_EQ(out, english);
}

TEST(ProgramIcons, AGroupThatCannotBeTakenOutSaysWhy) {
  const File icon = IconOf({Entry(32, 4), Entry(16, 4)});
  // The order matters to the cases below: elements 0 and 1 are the images with IDs 1 and 2, and
  // element 2 is the group.
  const std::vector<PeResource> good = test::IconResources(icon, ResourceName::Id(1), 1);
  struct Case {
    const char* name;
    std::function<void(std::vector<PeResource>&)> damage;
    const char* problem;
  };
  // A group has a 6-byte header and 14-byte entries, with dwBytesInRes at 8 and nID at 12 of each
  // entry. So 6 + 14 + 12 is the second entry's ID and 6 + 8 the first entry's length. Cutting to
  // 6 + 14 + 3 leaves 23 bytes where two entries need 34.
  const Case cases[] = {
      {"an ID that names nothing", [](auto& r) { PutU16(&r[2].data[6 + 14 + 12], 99); },
       "image 1 (ID 99): no RT_ICON resource of that ID"},
      {"a missing image", [](auto& r) { r.erase(r.begin()); },
       "image 0 (ID 1): no RT_ICON resource of that ID"},
      {"a wrong length", [](auto& r) { PutU32(&r[2].data[6 + 8], 7); },
       "image 0 (ID 1): dwBytesInRes 7, but the image holds 744 bytes"},
      {"a group cut short", [](auto& r) { r[2].data.resize(6 + 14 + 3); },
       "group of 2 entries ends after 23 bytes"},
      {"no entries", [](auto& r) { PutU16(&r[2].data[4], 0); }, "group names no image"},
      {"a cursor's idType", [](auto& r) { PutU16(&r[2].data[2], 2); },
       "group header is not an icon directory (idReserved 0, idType 2)"},
      {"an empty image", [](auto& r) { r[0].data.clear(); }, "image 0 (ID 1): image is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PeResource> resources = good;
    c.damage(resources);
    const File program = test::BuildPe(resources);
    const std::vector<Resource> read = ReadPeResources(program);
    const std::vector<IconGroup> groups = ListIconGroups(read);
    // A damaged group is still listed, with its problems noted, so that a listing can show it. The
    // refusal comes only when the group is assembled.
    ASSERT_EQ(groups.size(), 1u);
    // Stops here if nothing was noted, since front() on an empty vector is undefined.
    ASSERT_FALSE(groups[0].problems.empty());
    EXPECT_EQ(groups[0].problems.front(), c.problem);
    File out;
    // The assembler's message is the group's name followed by the first problem noted.
    EXPECT_EQ(Extract(program, std::nullopt, &out), std::string("Group 1: ") + c.problem);
  }
}

TEST(ProgramIcons, HostileProgramsAreRefusedWithTheirReason) {
  const File icon = IconOf({Entry(32, 4)});
  test::PeLayout at;
  // BuildPe fills at with the file offsets of the parts it laid down, which the cases use to aim
  // their damage.
  const File good = test::BuildPe(test::IconResources(icon, ResourceName::Id(1), 1), false, &at);
  // The root's first entry follows its directory header. An entry is 8 bytes: an ID or name, then
  // at + 4 an offset counted from the start of the tree, whose high bit marks a subdirectory.
  const std::size_t rootEntry = at.tree + pe::kResDirSize;
  struct Case {
    const char* name;
    std::function<void(File&)> damage;
    const char* message;
    IconFileError::Kind kind;
  };
  using K = IconFileError::Kind;
  // The numbers in the messages follow from the layout. The root takes 16 bytes and two 8-byte
  // entries, so the next directory is at 32 and a tree cut at 40 ends inside it. Changing the low
  // byte of magic 0x10B to 0x07 gives 0x107, or 263. An optional header of 65535 bytes puts the
  // section table at 0x40 + 24 + 65535 = 65623, and its one 40-byte header ends at 65663.
  const Case cases[] = {
      {"a directory that points at itself",
       [&](File& f) { PutU32(&f[rootEntry + 4], pe::kHighBit | 0); },
       "Program is not valid: resource directory at 0 is reached twice", K::Invalid},
      {"a directory that points back at its parent",
       [&](File& f) {
         // Follows the first root entry down one level: the high bit is masked off and the tree's
         // file offset added.
         const std::size_t typeDir = at.tree + (U32(f, rootEntry + 4) & ~pe::kHighBit);
         // Offset 0 is the root, which the walk has already visited. Without a record of the
         // directories reached, the reader would go round forever.
         PutU32(&f[typeDir + pe::kResDirSize + 4], pe::kHighBit | 0);
       },
       "Program is not valid: resource directory at 0 is reached twice", K::Invalid},
      {"a section cut short", [&](File& f) { f.resize(at.tree + 40); },
       "Program is not valid: resource directory at 32 lies outside the resources", K::Truncated},
      {"data past its section",
       [&](File& f) { PutU32(&f[at.firstDataEntry + pe::kDataSize], 0x100000); },
       "Program is not valid: resource 3/1/1033 at RVA 4256 runs 1048576 bytes, past the end of "
       "its section",
       K::Truncated},
      {"data in no section",
       [&](File& f) { PutU32(&f[at.firstDataEntry + pe::kDataRva], 0x90000); },
       "Program is not valid: resource 3/1/1033 at RVA 589824 lies in no section", K::Invalid},
      {"a section table past the end", [&](File& f) { f.resize(at.sectionHeader + 10); },
       "Program is not valid: section table ends past the file", K::Truncated},
      {"e_lfanew past the end", [&](File& f) { PutU32(&f[pe::kELfanew], 0x7FFFFFF0); },
       "Program is not valid: e_lfanew 2147483632 points past the file's PE header", K::Truncated},
      {"a count of 65,535 entries",
       [&](File& f) { PutU16(&f[at.tree + pe::kNumberOfIdEntries], 0xFFFF); },
       "Program is not valid: resource directory at 0 of 65535 entries runs past the resources",
       K::Truncated},
      {"a tree deeper than three levels",
       [&](File& f) {
         // The language level's entry made to point at a directory.
         const std::size_t typeDir = at.tree + (U32(f, rootEntry + 4) & ~pe::kHighBit);
         const std::size_t nameDir =
             at.tree + (U32(f, typeDir + pe::kResDirSize + 4) & ~pe::kHighBit);
         // A language entry should lead to a data entry. With the high bit set it claims a fourth
         // level, which is refused for its depth before the offset 0x7000 matters.
         PutU32(&f[nameDir + pe::kResDirSize + 4], pe::kHighBit | 0x7000);
       },
       "Program is not valid: resource tree deeper than type, name and language", K::Invalid},
      {"no optional header magic", [&](File& f) { f[0x40 + 24] = 0x07; },
       "Program is not valid: optional header magic 263 is neither PE32 nor PE32+", K::Unsupported},
      // Damaged headers are no program without icons, with or without its resource directory.
      {"an optional header of 0xFFFF bytes",
       [&](File& f) {
         // The file is grown to 131072 bytes so that the misplaced section table still lies inside
         // it. The refusal must then come from SizeOfHeaders, not from the end of the file.
         f.resize(0x20000);
         PutU16(&f[0x40 + 4 + pe::kSizeOfOptionalHeader], 0xFFFF);
       },
       "Program is not valid: SizeOfOptionalHeader 65535 puts the section table (65623 to 65663) "
       "past SizeOfHeaders 512",
       K::Invalid},
      {"an optional header of 0xFFFF bytes and no resources",
       [&](File& f) {
         f.resize(0x20000);
         PutU16(&f[0x40 + 4 + pe::kSizeOfOptionalHeader], 0xFFFF);
         // Entry 2 of the data directory is the resource table. With its RVA and size both 0 the
         // program claims no resources, and the damaged header must be reported all the same.
         PutU32(&f[0x40 + 24 + pe::kDataDirectory32 + 2 * pe::kDataDirectorySize], 0);
         PutU32(&f[0x40 + 24 + pe::kDataDirectory32 + 2 * pe::kDataDirectorySize + 4], 0);
       },
       "Program is not valid: SizeOfOptionalHeader 65535 puts the section table (65623 to 65663) "
       "past SizeOfHeaders 512",
       K::Invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages its own copy, so the offsets in at stay right for the next one.
    File f = good;
    c.damage(f);
    try {
      ReadPeResources(f);
      // Reached only if the reader returned. It records a failure without ending the test, so the
      // remaining cases still run.
      ADD_FAILURE() << "not refused";
    } catch (const IconFileError& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(e.GetKind(), c.kind);
    }
  }
}

TEST(ProgramIcons, OnlyIconAndCursorTypesAreWalked) {
  // A damaged subtree of another type is never read.
  const File icon = IconOf({Entry(32, 4)});
  std::vector<PeResource> all = test::IconResources(icon, ResourceName::Id(1), 1);
  // The second element is a valid resource of its own; the damage is done below to the root entry
  // that leads to it.
  all.push_back({16, ResourceName::Id(1), 0x0409, File(40, 1)});  // RT_VERSION
  test::PeLayout at;
  File program = test::BuildPe(all, true, &at);
  // The root lists RT_ICON, RT_GROUP_ICON, RT_VERSION: the third points nowhere.
  PutU32(&program[at.tree + pe::kResDirSize + 2 * pe::kResEntrySize + 4], pe::kHighBit | 0xFFFFFF);
  const std::vector<Resource> read = ReadPeResources(program);
  // The icon's one image and its group. The third type is neither counted nor followed, since its
  // offset 0xFFFFFF would have raised an error.
  EXPECT_EQ(read.size(), 2u);
  File out;
  EXPECT_EQ(Extract(program, std::nullopt, &out), "");
  EXPECT_EQ(out, icon);
}

TEST(ResFile, ItHoldsTheIconAndGivesItBack) {
  const File icon = IconOf({Entry(48, 8), Entry(32, 4)});
  const File cursor = IconOf({Entry(32, 1, 3, 4)}, true);
  struct Case {
    const File* file;
    ResourceName group;
  };
  // Covers a numeric ID, a name in mixed case and digits parsed as an ID, for both kinds of file.
  const Case cases[] = {{&icon, ResourceName::Id(1)},
                        {&icon, ResourceName::Parse("AppIcon")},
                        {&cursor, ResourceName::Parse("42")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group.Display());
    const File res = WriteResFile(*c.file, c.group);
    ASSERT_TRUE(IsResFile(res));
    // Resources in such a file start on 4-byte boundaries, so the data of the last one is padded
    // too.
    EXPECT_EQ(res.size() % 4, 0u);
    const std::vector<Resource> read = ReadResFile(res);
    // One resource for each image and one for the group that names them.
    ASSERT_EQ(read.size(), ReadIconDirectory(*c.file).entries.size() + 1);
    for (const Resource& r : read) EXPECT_EQ(r.language, res::kLanguageDefault);
    const std::vector<IconGroup> groups = ListIconGroups(read);
    ASSERT_EQ(groups.size(), 1u);
    // The comparison ignores case, so AppIcon matches the upper-case form in which it is stored.
    EXPECT_TRUE(groups[0].group->name == c.group);
    EXPECT_EQ(AssembleIconFile(groups[0]), *c.file);
  }
}

TEST(ResFile, AnUpperCaseNameIsStoredAsCompilersStoreIt) {
  const File res = WriteResFile(IconOf({Entry(32, 4)}), ResourceName::Parse("app"));
  const std::vector<Resource> read = ReadResFile(res);
  // The group is the last resource written, behind its images, which is why back() finds the name.
  EXPECT_EQ(read.back().name.text, u"APP");
  EXPECT_EQ(read.back().name.Display(), "\"APP\"");
}

TEST(ResFile, HostileResourceFilesAreRefusedWithTheirReason) {
  const File good = WriteResFile(IconOf({Entry(32, 4)}), ResourceName::Id(1));
  struct Case {
    const char* name;
    std::function<void(File&)> damage;
    const char* message;
  };
  // A resource file opens with an empty 32-byte entry, so the first real resource is at 32: its
  // data size at 32, header size at 36, type at 40 and name at 44. Its header ends at 64, so
  // filling 44 to 63 with letters leaves the name no 0 unit to end it. Cutting the file at 40
  // leaves just the two sizes.
  const Case cases[] = {
      {"data past the end", [](File& f) { PutU32(&f[32], 0x7FFFFFFF); },
       "Resource file is not valid: resource at 32 promises 2147483647 bytes of data past the end "
       "of the file"},
      {"a header too small", [](File& f) { PutU32(&f[36], 8); },
       "Resource file is not valid: resource at 32 has a header of 8 bytes"},
      {"a header past the end", [](File& f) { f.resize(40); },
       "Resource file is not valid: resource header at 32 runs past the file"},
      {"a 16-bit file", [](File& f) { f[0] = 0xFF; },
       "Resource file is not valid: not a 32-bit resource file"},
      {"a name without its end",
       [](File& f) {
         // NAME made a string that fills the header without a 0 unit.
         for (std::size_t i = 44; i < 64; ++i) f[i] = 'A';
       },
       "Resource file is not valid: resource name runs past its header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File f = good;
    c.damage(f);
    try {
      ReadResFile(f);
      ADD_FAILURE() << "not refused";
    } catch (const IconFileError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(ResourceNames, NumbersAreIdsAndNamesMatchWithoutCase) {
  struct Case {
    const char* given;
    const char* display;
  };
  // IDs are 16-bit, so 65535 is the last number taken as one and 65536 becomes a name, shown in
  // quotes. Only ASCII letters are raised: the accented letter stays U+00E9 while the t beside it
  // becomes T. A quote mark is shown escaped so that it cannot be taken for the end of the name.
  const Case cases[] = {{"1", "1"},
                        {"65535", "65535"},
                        {"65536", "\"65536\""},
                        {"MainIcon", "\"MAINICON\""},
                        {"x\"y", "\"X\\u0022Y\""},
                        {"\xC3\xA9t\xC3\xA9", "\"\\u00E9T\\u00E9\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(ResourceName::Parse(c.given).Display(), c.display);
  }
  EXPECT_TRUE(ResourceName::Parse("mainicon") == ResourceName::Parse("MAINICON"));
  // The second string is the digits 1 and 0, so this compares ID 1 with ID 10.
  EXPECT_FALSE(ResourceName::Parse("1") == ResourceName::Parse("\x31\x30"));
}

// Thousands of groups that share one directory of entries cost what the file holds, and the
// work such a file asks for is bounded: every entry of every group is counted once.
TEST(IconGroups, ManyGroupsSharingTheirEntriesAreListedWithinTheBound) {
  // Each entry with the colours, planes and depth of its image, as a resource file writes
  // them, so that a group assembled from either container gives the icon back.
  const auto withDepth = [](test::DirImage image, std::uint16_t bitCount) {
    // The count is one byte: 4 bits give 16 and 1 bit gives 2, but the 256 colours of 8 bits would
    // not fit and are written as 0.
    image.colorCount = static_cast<std::uint8_t>(bitCount < 8 ? 1 << bitCount : 0);
    image.planes = 1;
    image.bitCount = bitCount;
    return image;
  };
  std::vector<test::DirImage> images;
  for (int i = 0; i < 16; ++i)
    images.push_back(withDepth(test::DirImageOf(test::BuildIco(16, 16, 4)), 4));
  const File icon = test::BuildIconFile(1, images);
  // Of the smallest images, so that the count of entries is the bound met first.
  std::vector<test::DirImage> tiny;
  // A 1 x 1 image of 1 bit takes 56 bytes, so 65536 of them come to about 3.5 MiB, well below the
  // 16 MiB bound on bytes. With the 296-byte images above, 4097 groups of 16 would pass that bound
  // as well.
  for (int i = 0; i < 16; ++i)
    tiny.push_back(withDepth(test::DirImageOf(test::BuildIco(1, 1, 1)), 1));
  const File tinyIcon = test::BuildIconFile(1, tiny);
  struct Case {
    const char* what;
    const File& icon;
    std::size_t groups;
    bool res;
    // The bound itself is allowed: 4096 groups of 16 images name exactly 65536, while 4097 name
    // 65552.
    const char* refusal;  // nullptr: every group listed whole
  } cases[] = {
      {"a program of 3000 groups", icon, 3000, false, nullptr},
      {"a resource file of 1500 groups", icon, 1500, true, nullptr},
      {"a program of 4096 groups, 16 images each: at the bound", tinyIcon, 4096, false, nullptr},
      {"a program of 4097 groups", tinyIcon, 4097, false,
       "its groups name more than 65536 images in all"},
      {"a resource file of 4097 groups", tinyIcon, 4097, true,
       "its groups name more than 65536 images in all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const File file = c.res
                          ? test::ManyGroupsRes(c.icon, c.groups)
                          : test::BuildPe(test::ManyGroups(c.icon, c.groups), false, nullptr, true);
    const Bytes bytes(file.data(), file.size());
    // Reading stands outside the try below: the container must be accepted even in the refused
    // cases, as the bound belongs to the listing.
    const std::vector<Resource> resources = c.res ? ReadResFile(bytes) : ReadPeResources(bytes);
    if (c.refusal) {
      try {
        ListIconGroups(resources);
        ADD_FAILURE() << "listed";
      } catch (const IconFileError& e) {
        EXPECT_EQ(std::string(e.what()), c.refusal);
      }
      continue;
    }
    const std::vector<IconGroup> groups = ListIconGroups(resources);
    ASSERT_EQ(groups.size(), c.groups);
    // An ASSERT, so that a fault shared by thousands of groups is reported once.
    for (const IconGroup& g : groups) ASSERT_TRUE(g.problems.empty()) << g.problems.front();
    // The last group stands for the rest, being the one a miscounted offset or ID would have
    // thrown furthest off.
    EXPECT_EQ(AssembleIconFile(groups.back()), c.icon);
  }

  // One large image named again and again: the bytes named are bounded by what the images
  // hold, not by how often they are named.
  const File large = test::BuildIconFile(1, {test::DirImageOf(test::BuildIco(256, 256, 8))});
  // The image takes 40 + 1024 + 65536 + 8192 = 74792 bytes. Named 200 times it counts as 14958400
  // bytes, under the 16777216 of 16 MiB; named 300 times it counts as 22437600, over it. Both are
  // far from the bound of 65536 images, so the bytes decide.
  for (const std::size_t groups : {std::size_t{200}, std::size_t{300}}) {
    SCOPED_TRACE(std::to_string(groups) + " groups of one 256 x 256 image");
    const File file = test::BuildPe(test::ManyGroups(large, groups), false, nullptr, true);
    const std::vector<Resource> resources = ReadPeResources(Bytes(file.data(), file.size()));
    if (groups == 200) {
      EXPECT_EQ(ListIconGroups(resources).size(), groups);
      continue;
    }
    try {
      ListIconGroups(resources);
      ADD_FAILURE() << "listed";
    } catch (const IconFileError& e) {
      EXPECT_EQ(std::string(e.what()), "its groups name more than 16 MiB of images in all");
    }
  }
}

}  // namespace
}  // namespace gw
