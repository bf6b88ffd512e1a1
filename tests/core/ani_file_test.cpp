// Animated cursors: what we write reads back field by field through a RIFF walker of the
// test's own, files from the wild read and come out put right, a frame is edited with every
// other chunk kept, and hostile files are refused with their reason.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/icon_check.h"
#include "core/icon_document.h"
#include "format/ani_file.h"
#include "format/icon_file.h"

namespace gw {
namespace {

using File = std::vector<std::uint8_t>;

// Builds a cursor file of one image, size x size at 4 bits. shade is the red value of the whole
// colour table, so two frames of equal size but different shade have the same layout and different
// bytes, which lets a test tell them apart.
File Cursor(int size, std::uint8_t shade, std::uint16_t hotX = 1, std::uint16_t hotY = 2) {
  std::vector<TColor> table(16);
  // Entry i is RGB(shade, i, 0): green counts from 0 to 15, which keeps the 16 entries distinct
  // whatever the shade.
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = RGB(shade, static_cast<std::uint8_t>(i), 0);
  DocumentImage e = DocumentImage::FromPicture(Picture::Bitmap(size, size, 4, table));
  e.marks.Toggle(0, 0);
  e.hotspotX = hotX;
  e.hotspotY = hotY;
  std::vector<DocumentImage> images;
  images.push_back(std::move(e));
  const IconDocument document(std::move(images), true);
  return EncodeIconDocument(document, true);
}

// Lays the values end to end, four bytes each, as the body of an "anih", "rate" or "seq " chunk:
// U32s({1, 0}) gives 8 bytes.
File U32s(std::initializer_list<std::uint32_t> values) {
  File out(values.size() * 4);
  std::size_t at = 0;
  for (std::uint32_t v : values) PutU32(&out[(at++) * 4], v);
  return out;
}

// A chunk as the format has it; pad false leaves an odd chunk without its padding byte.
File Chunk(const char* id, const File& data, bool pad = true) {
  File out(8);
  std::memcpy(out.data(), id, 4);
  // The size counts the data alone, neither the 8 header bytes nor the padding. Three bytes of
  // data make a chunk of 12 bytes whose size still says 3.
  PutU32(&out[4], static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  // The header is 8 bytes, so the whole is odd exactly when the data is.
  if (pad && out.size() % 2) out.push_back(0);
  return out;
}
// The type is part of the data, so the LIST's size includes those four bytes. The chunks must
// already carry their own headers and padding.
File List(const char* type, const std::vector<File>& chunks) {
  File data(type, type + 4);
  for (const File& c : chunks) data.insert(data.end(), c.begin(), c.end());
  return Chunk("LIST", data);
}
// Without size the field is put right: everything after the first 8 bytes, "ACON" included. A
// given size is written as it stands, to make files whose header is false.
File Riff(const std::vector<File>& chunks, std::optional<std::uint32_t> size = std::nullopt) {
  File out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'C', 'O', 'N'};
  for (const File& c : chunks) out.insert(out.end(), c.begin(), c.end());
  PutU32(&out[4], size.value_or(static_cast<std::uint32_t>(out.size() - 8)));
  return out;
}
// Nine 32-bit fields, the first being the 36 bytes they take up. The four zeros leave width,
// height, bit count and planes unstated. The chunk is always 44 bytes with its header, and tests
// that patch a file by offset rely on that.
File Anih(std::uint32_t frames, std::uint32_t steps, std::uint32_t rate, std::uint32_t flags) {
  return Chunk("anih", U32s({36, frames, steps, 0, 0, 0, 0, rate, flags}));
}
File Frames(const std::vector<File>& frames) {
  std::vector<File> icons;
  for (const File& f : frames) icons.push_back(Chunk("icon", f));
  return List("fram", icons);
}

// The test's own reading of a RIFF: each chunk's id and data, padding stepped over,
// failing the test on any size that does not add up.
struct Walked {
  std::string id;
  // Exactly the bytes the size field counts, so the data of a LIST begins with its four-byte type.
  File data;
};
// Reads the chunks of f between from and to, without entering a LIST; the caller walks a LIST's
// data again from offset 4, past the type.
std::vector<Walked> Walk(const File& f, std::size_t from, std::size_t to) {
  std::vector<Walked> out;
  std::size_t at = from;
  while (at < to) {
    EXPECT_LE(at + 8, to);
    // EXPECT_LE only records the failure, so the loop has to stop here itself before it reads a
    // header that is not there.
    if (at + 8 > to) break;
    const std::uint32_t size = U32(f, at + 4);
    EXPECT_LE(at + 8 + size, to);
    out.push_back({std::string(f.begin() + at, f.begin() + at + 4),
                   File(f.begin() + at + 8, f.begin() + at + 8 + size)});
    // An odd size is followed by one padding byte: size 3 moves on by 12, size 4 also by 12.
    at += 8 + size + (size % 2);
  }
  // A last odd chunk without its padding byte puts at one past to, so this catches it even though
  // the loop has ended.
  EXPECT_EQ(at, to) << "padding or sizes do not meet the end";
  return out;
}

// The bytes are checked with Walk before ReadAniFile sees them, so a mistake shared by writer and
// reader would still show.
TEST(AniFile, WhatWeWriteReadsBackFieldByField) {
  const std::vector<File> frames = {Cursor(32, 10), Cursor(32, 200, 5, 6), Cursor(32, 90)};
  const File ani = BuildAniFile(frames, 7);
  ASSERT_GE(ani.size(), 12u);
  EXPECT_EQ(std::string(ani.begin(), ani.begin() + 4), "RIFF");
  EXPECT_EQ(U32(ani, 4), ani.size() - 8);
  EXPECT_EQ(std::string(ani.begin() + 8, ani.begin() + 12), "ACON");
  const std::vector<Walked> top = Walk(ani, 12, ani.size());
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].id, "anih");
  ASSERT_EQ(top[0].data.size(), 36u);
  // Three frames give three steps, 7 is the rate passed in, and only the icon flag is set because
  // no "seq " is written.
  const std::uint32_t expected[9] = {36, 3, 3, 0, 0, 0, 0, 7, ani::kFlagIcon};
  for (std::size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(U32(top[0].data, i * 4), expected[i]);
  }
  EXPECT_EQ(top[1].id, "LIST");
  EXPECT_EQ(std::string(top[1].data.begin(), top[1].data.begin() + 4), "fram");
  const std::vector<Walked> icons = Walk(top[1].data, 4, top[1].data.size());
  ASSERT_EQ(icons.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(icons[i].id, "icon");
    EXPECT_EQ(icons[i].data, frames[i]);
  }
  const AniFile read = ReadAniFile(ani);
  EXPECT_TRUE(read.repairs.empty());
  EXPECT_TRUE(CheckAniFile(read).empty());
  ASSERT_EQ(read.frames.size(), 3u);
  EXPECT_TRUE(
      std::equal(read.frames[1].begin(), read.frames[1].end(), frames[1].begin(), frames[1].end()));
  // With no frame named, rewriting a file that needed no repair gives the same bytes.
  EXPECT_EQ(RewriteAniFile(read), ani);
}

TEST(AniFile, FramesOfDifferentSizesAreRefused) {
  const std::vector<File> frames = {Cursor(32, 1), Cursor(48, 1)};
  // The try block lets the message be compared whole. ADD_FAILURE is reached only if nothing is
  // thrown.
  try {
    BuildAniFile(frames);
    ADD_FAILURE() << "not refused";
  } catch (const IconFileError& e) {
    EXPECT_STREQ(e.what(), "Animated cursor is not valid: frame 1 is 48x48, frame 0 is 32x32");
  }
}

TEST(AniFile, EditingOneFrameKeepsEveryOtherChunkByteForByte) {
  // The strings are 5 and 3 bytes long, so both chunks carry padding that must survive the edit
  // too.
  const File info =
      List("INFO", {Chunk("INAM", File{'S', 'p', 'i', 'n', 0}), Chunk("IART", File{'M', 'e', 0})});
  const File rate = Chunk("rate", U32s({5, 9, 5, 20}));
  // Four steps over three frames, frame 0 shown twice: the header counts 4 steps, and "rate" and
  // "seq " hold one value for each.
  const File seq = Chunk("seq ", U32s({0, 1, 0, 2}));
  const std::vector<File> frames = {Cursor(32, 10), Cursor(32, 20), Cursor(32, 30)};
  const File ani =
      Riff({Anih(3, 4, 8, ani::kFlagIcon | ani::kFlagSequence), info, rate, seq, Frames(frames)});
  const AniFile read = ReadAniFile(ani);
  EXPECT_TRUE(read.repairs.empty());
  EXPECT_TRUE(CheckAniFile(read).empty());
  EXPECT_EQ(read.rates, (std::vector<std::uint32_t>{5, 9, 5, 20}));
  EXPECT_EQ(read.sequence, (std::vector<std::uint32_t>{0, 1, 0, 2}));
  // The replacement stays 32 x 32, since frames must agree in size, but differs in colours and
  // hotspot.
  const File edited = Cursor(32, 99, 3, 3);
  const File out = RewriteAniFile(read, 1, Bytes(edited));
  EXPECT_EQ(out, Riff({Anih(3, 4, 8, ani::kFlagIcon | ani::kFlagSequence), info, rate, seq,
                       Frames({frames[0], edited, frames[2]})}));
}

TEST(AniFile, FilesFromTheWildReadAndArePutRightOnWriting) {
  const std::vector<File> frames = {Cursor(32, 10), Cursor(32, 20)};
  const File anih = Anih(2, 2, 10, ani::kFlagIcon);
  struct Case {
    const char* name;
    File file;
    std::vector<std::string> repairs;
    File putRight;
  };
  // The expected result wherever only a header field is wrong and the chunks themselves are good.
  const File right = Riff({anih, Frames(frames)});
  // The junk chunk takes 11 bytes here, so the LIST after it starts at an odd offset. A reader
  // that always skips padding would miss its first letter.
  File oddTop = Riff({anih, Chunk("junk", File{1, 2, 3}, false), Frames(frames)});
  File cbSize0 = anih;
  // The 8 steps over the chunk's own id and size to the fields of the header.
  PutU32(&cbSize0[8 + ani::kCbSize], 0);
  const Case cases[] = {
      {"a RIFF size too large",
       Riff({anih, Frames(frames)}, 999999),
       {"RIFF size 999999, but " + std::to_string(right.size() - 8) + " bytes follow it"},
       right},
      {"a RIFF size of 0",
       Riff({anih, Frames(frames)}, 0),
       {"RIFF size 0, but " + std::to_string(right.size() - 8) + " bytes follow it"},
       right},
      {"an odd chunk without its padding",
       oddTop,
       {"chunk \"junk\" of odd size in the file has no padding byte"},
       Riff({anih, Chunk("junk", File{1, 2, 3}), Frames(frames)})},
      {"an anih after the frames",
       Riff({List("INFO", {Chunk("INAM", File{'x', 0})}), Frames(frames), anih}),
       {"\"anih\" after LIST \"fram\", moved before it"},
       Riff({List("INFO", {Chunk("INAM", File{'x', 0})}), anih, Frames(frames)})},
      {"a cbSize of 0", Riff({cbSize0, Frames(frames)}), {"\"anih\" cbSize 0, not 36"}, right},
      {"flag 2 without a seq",
       Riff({Anih(2, 2, 10, ani::kFlagIcon | ani::kFlagSequence), Frames(frames)}),
       {"flag 2 set, but there is no \"seq \""},
       right},
      {"a seq without flag 2",
       Riff({anih, Chunk("seq ", U32s({1, 0})), Frames(frames)}),
       {"\"seq \" present, but flag 2 is clear"},
       Riff({Anih(2, 2, 10, ani::kFlagIcon | ani::kFlagSequence), Chunk("seq ", U32s({1, 0})),
             Frames(frames)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AniFile read = ReadAniFile(c.file);
    EXPECT_EQ(read.repairs, c.repairs);
    const std::vector<CheckFinding> findings = CheckAniFile(read);
    // Stops the test before findings[0] is read from an empty list. Repairs made on reading are
    // expected first among the findings.
    ASSERT_FALSE(findings.empty());
    EXPECT_EQ(findings[0].text, c.repairs[0]);
    const File out = RewriteAniFile(read);
    EXPECT_EQ(out, c.putRight);
    // The written file is read again: once put right, nothing may be left to repair or report.
    const AniFile again = ReadAniFile(out);
    EXPECT_TRUE(again.repairs.empty());
    EXPECT_TRUE(CheckAniFile(again).empty());
  }
  // Wine reads an "anih" after the frames: said when moved, but no error.
  const AniFile late = ReadAniFile(cases[3].file);
  // Index 3 is the case with "anih" after the frames, so it depends on the order of the table
  // above.
  EXPECT_EQ(CheckAniFile(late).front().severity, Severity::Note);
}

// The usual layouts, INFO first among them, read with nothing to say and come back whole.
TEST(AniFile, ACleanFileComesBackByteForByte) {
  const std::vector<File> frames = {Cursor(32, 10), Cursor(32, 20)};
  const File info = List("INFO", {Chunk("INAM", File{'S', 'p', 'i', 'n', 0})});
  const File seq = Chunk("seq ", U32s({1, 0, 1}));
  const File rate = Chunk("rate", U32s({5, 6, 7}));
  const File anih = Anih(2, 3, 10, ani::kFlagIcon | ani::kFlagSequence);
  // A "seq " after the frames, as in the second layout, needs no repair, unlike an "anih" there.
  for (const File& file :
       {Riff({info, anih, rate, seq, Frames(frames)}), Riff({anih, info, Frames(frames), seq}),
        Riff({Anih(2, 2, 10, ani::kFlagIcon), Frames(frames), info})}) {
    const AniFile read = ReadAniFile(file);
    EXPECT_TRUE(read.repairs.empty());
    EXPECT_TRUE(CheckAniFile(read).empty());
    EXPECT_EQ(RewriteAniFile(read), file);
  }
}

// Frames of mixed sizes are refused by BuildAniFile, but ReadAniFile accepts them and leaves it to
// CheckAniFile to report them.
TEST(AniFile, TheCheckerComparesTheHeaderWithTheFrames) {
  const std::vector<File> mixed = {Cursor(32, 1), Cursor(48, 1)};
  File sized = Anih(2, 2, 10, ani::kFlagIcon | ani::kFlagSequence);
  // 8 bytes of chunk header, then three fields of four bytes. The height stays 0, hence the "16x0"
  // expected below.
  PutU32(&sized[8 + 12], 16);  // iWidth
  const File file = Riff({sized, Frames(mixed)});
  const AniFile read = ReadAniFile(file);
  std::vector<std::string> texts;
  for (const CheckFinding& f : CheckAniFile(read)) texts.push_back(f.text);
  // The order counts as well: the repair from reading, then the header against frame 0, then each
  // frame against frame 0.
  const std::vector<std::string> expected = {"flag 2 set, but there is no \"seq \"",
                                             "header gives 16x0, the frames are 32x32",
                                             "frame 1: 48x48, not 32x32 as frame 0"};
  EXPECT_EQ(texts, expected);
}

TEST(AniFile, HostileFilesAreRefusedWithTheirReason) {
  const std::vector<File> frames = {Cursor(32, 10), Cursor(32, 20)};
  const File fram = Frames(frames);
  struct Case {
    const char* name;
    File file;
    const char* message;
  };
  File pastEnd = Riff({Anih(2, 2, 10, 1), fram});
  // 12 bytes of RIFF header and 44 of "anih" put the LIST at 56 and its size at 60. Its data
  // starts at 64, and 64 + 0xFFFFFFF0 in 32 bits wraps round to 48, inside the file, so a bounds
  // check done in 32 bits would let it through.
  PutU32(&pastEnd[12 + 44 + 4], 0xFFFFFFF0);  // the LIST's size
  File manySteps = Riff({Anih(2, 65535, 10, 3), Chunk("seq ", U32s({0, 1})), fram});
  // The messages carry numbers from the files: 65535 steps would need 262140 bytes of "seq ", not
  // 8, and ten bytes of 7 read as a first 16-bit field of 0x0707, which is 1799.
  const Case cases[] = {
      {"a chunk past the end", pastEnd,
       "Animated cursor is not valid: chunk \"LIST\" at 56 of 4294967280 bytes runs past the end "
       "of "
       "the file"},
      {"a seq naming a missing frame",
       Riff({Anih(2, 3, 10, 3), Chunk("seq ", U32s({0, 1, 2})), fram}),
       "Animated cursor is not valid: step 2 shows frame 2 of 2"},
      {"65,535 steps", manySteps,
       "Animated cursor is not valid: \"seq \" holds 8 bytes, not 65535 steps of 4"},
      {"65,535 steps and no seq", Riff({Anih(2, 65535, 10, 1), fram}),
       "Animated cursor is not valid: header counts 65535 steps of 2 frames and no \"seq \""},
      {"a frame count off", Riff({Anih(3, 3, 10, 1), fram}),
       "Animated cursor is not valid: header counts 3 frames, the file holds 2"},
      {"no anih", Riff({fram}), "Animated cursor is not valid: no \"anih\" chunk"},
      {"no frames", Riff({Anih(2, 2, 10, 1)}),
       "Animated cursor is not valid: no LIST \"fram\" chunk"},
      {"raw frames", Riff({Anih(2, 2, 10, 0), fram}),
       "Animated cursor is not valid: frames are raw bitmaps, not icons or cursors (flag 1 clear)"},
      {"a frame that is no icon", Riff({Anih(1, 1, 10, 1), Frames({File(10, 7)})}),
       "Animated cursor is not valid: frame 0: Icon image is not valid: idReserved 1799, not 0"},
      {"a short anih", Riff({Chunk("anih", File(20)), fram}),
       "Animated cursor is not valid: \"anih\" of 20 bytes, not 36"},
      {"not ACON", File{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'},
       "Animated cursor is not valid: no RIFF \"ACON\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ReadAniFile(c.file);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "not refused";
    } catch (const IconFileError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace gw
