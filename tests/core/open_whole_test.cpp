// Icons and cursors of several images opened whole in the window's core: the first image of
// a kind the window edits is the one edited, every other image is saved back byte for byte
// in its place, and a cursor stays a cursor with its hotspots whatever name it is saved as.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/icon_check.h"
#include "core/icon_document.h"
#include "core/status_texts.h"
#include "format/icon_file.h"
#include "platform/file_api.h"
#include "support/bmp_builder.h"
#include "support/icon_builder.h"
#include "support/icon_set_builder.h"
#include "support/temp_dir.h"
#include "support/test_core.h"

namespace gw {
namespace {

using File = std::vector<std::uint8_t>;

Bytes View(const File& f) {
  return Bytes(f.data(), f.size());
}
File ImageOf(const File& file, std::size_t i) {
  const Bytes b = ImageBytes(View(file), ReadIconDirectory(View(file)), i);
  return File(b.begin(), b.end());
}

bool Corner(int x, int y) {
  return x + y < 3;
}

// The classic pair as other tools write it, the 16 x 16 image first, and a PNG after.
File Pair(std::uint16_t type) {
  test::BmpSpec small = test::Bmp16();
  small.width = small.height = 16;
  test::DirImage s = test::DirImageOf(test::BuildIcoFrom(small, Corner));
  test::DirImage l = test::DirImageOf(test::BuildIcoFrom(test::Bmp16(), Corner));
  test::DirImage png{test::BuildPng(64, 64), 64, 64, 0, 1, 32};
  if (type == ico::kTypeCursor)
    s.planes = 2, s.bitCount = 3, l.planes = 30, l.bitCount = 31, png.planes = 0, png.bitCount = 63;
  return test::BuildIconFile(type, {s, l, png});
}

class OpenWholeTest : public ::testing::Test {
 protected:
  void Open(const File& file, const std::string& name) {
    test::WriteFileBytes(dir.File(name), file);
    window.StartEditing();
    window.DoLoadBMP(dir.File(name));
    ASSERT_TRUE(window.PictureValid()) << window.StatusText();
  }
  File Save(const std::string& name) {
    window.FinishSave(dir.File(name));
    return test::ReadFileBytes(dir.File(name));
  }
  test::TempDir dir;
  test::TestCore window;
};

TEST_F(OpenWholeTest, TheClassicPairEditsItsLargeImageAndSavesTheOthersByteForByte) {
  const File pair = Pair(ico::kTypeIcon);
  Open(pair, "pair.ico");
  EXPECT_EQ(window.Source().Width(), 32);
  EXPECT_EQ(window.ImageCount(), 3u);
  EXPECT_TRUE(window.Mask().IsMarked(1, 1));  // the marks come from the edited image's mask
  window.ToggleCell(20, 9);
  const File saved = Save("out.ico");
  const IconDirectory d = ReadIconDirectory(View(saved));
  ASSERT_EQ(d.entries.size(), 3u);
  EXPECT_EQ(d.type, ico::kTypeIcon);
  EXPECT_EQ(ImageOf(saved, 0), ImageOf(pair, 0));
  EXPECT_EQ(ImageOf(saved, 2), ImageOf(pair, 2));
  EXPECT_EQ(d.entries[2].width, 64);

  // The edited image is what the same edits on that image alone save, in our layout.
  test::TestCore alone;
  test::WriteFileBytes("alone.ico", test::BuildIcoFrom(test::Bmp16(), Corner));
  alone.StartEditing();
  alone.DoLoadBMP("alone.ico");
  ASSERT_TRUE(alone.PictureValid());
  alone.ToggleCell(20, 9);
  alone.FinishSave("alone-out.ico");
  const File one = test::ReadFileBytes("alone-out.ico");
  EXPECT_EQ(ImageOf(saved, 1), File(one.begin() + 22, one.end()));
  // The document alone, edited in memory, is the same bytes.
  IconDocument document = ReadIconDocument(View(pair));
  document.OpenForEditing(1);
  document.EditMarks(1).Toggle(20, 9);
  EXPECT_EQ(EncodeIconDocument(document, false), saved);
  // With no edit the file comes back as it came.
  window.ToggleCell(20, 9);
  EXPECT_EQ(Save("unedited.ico"), pair);
}

TEST_F(OpenWholeTest, ACursorStaysACursorWithItsHotspotsWhateverItsName) {
  Open(Pair(ico::kTypeCursor), "in.cur");
  const File cursor = Save("out.cur");
  const IconDirectory c = ReadIconDirectory(View(cursor));
  EXPECT_TRUE(c.IsCursor());
  ASSERT_EQ(c.entries.size(), 3u);
  EXPECT_EQ(c.entries[0].planes, 2);
  EXPECT_EQ(c.entries[0].bitCount, 3);
  EXPECT_EQ(c.entries[1].planes, 30);
  EXPECT_EQ(c.entries[1].bitCount, 31);
  EXPECT_EQ(c.entries[2].bitCount, 63);
  for (const char* name : {"out.ico", "out"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Save(name), cursor);
  }
}

TEST_F(OpenWholeTest, AOneImagePictureSavesAsTodayOrAsACursor) {
  Open(test::BuildBmp(test::Bmp16()), "p.bmp");
  window.ToggleCell(0, 0);
  const File icon = Save("p.ico");
  EXPECT_EQ(icon.size(), 766u);
  EXPECT_EQ(window.ImageCount(), 1u);
  const File cursor = Save("p.cur");
  const IconDirectory c = ReadIconDirectory(View(cursor));
  EXPECT_TRUE(c.IsCursor());
  ASSERT_EQ(c.entries.size(), 1u);
  EXPECT_EQ(c.entries[0].planes, 0);
  EXPECT_EQ(ImageOf(cursor, 0), File(icon.begin() + 22, icon.end()));
  // A one-image icon reopened is a one-image icon again.
  Open(icon, "again.ico");
  EXPECT_EQ(window.ImageCount(), 1u);
  EXPECT_EQ(Save("again-out.ico"), icon);
}

TEST_F(OpenWholeTest, AFileWithNoImageTheWindowEditsKeepsTodaysMessage) {
  test::BmpSpec small = test::Bmp16();
  small.width = small.height = 16;
  const File file =
      test::BuildIconFile(ico::kTypeIcon, {test::DirImageOf(test::BuildIcoFrom(small, Corner)),
                                           {test::BuildPng(48, 48), 48, 48, 0, 1, 32}});
  for (const char* name : {"none.ico", "none.cur"}) {
    SCOPED_TRACE(name);
    File bytes = file;
    if (std::string(name).ends_with(".cur")) bytes[2] = 2;
    test::WriteFileBytes(dir.File(name), bytes);
    window.StartEditing();
    // A cursor gets the invalid picture's words, never an extension's.
    EXPECT_NO_THROW(window.DoLoadBMP(dir.File(name)));
    EXPECT_FALSE(window.PictureValid());
    EXPECT_EQ(window.StatusText(), msg::kStatusInvalid);
  }
}

// The converter's open says why an icon takes no edits, and changes nothing else; the
// window's words the same refusal as an invalid picture.
TEST_F(OpenWholeTest, ARefusedOpenSaysWhyAndChangesNothingElse) {
  test::BmpSpec small = test::Bmp16();
  small.width = small.height = 16;
  const File file =
      test::BuildIconFile(ico::kTypeIcon, {test::DirImageOf(test::BuildIcoFrom(small, Corner)),
                                           {test::BuildPng(48, 48), 48, 48, 0, 1, 32}});
  test::WriteFileBytes(dir.File("none.ico"), file);
  Open(Pair(ico::kTypeIcon), "pair.ico");
  const std::string status = window.StatusText();
  const Mask marks = window.Mask();
  using Outcome = IconCore::OpenResult::Outcome;
  struct Case {
    std::optional<std::size_t> image;
    Outcome outcome;
    std::string why;
  };
  for (const Case& c : {Case{std::nullopt, Outcome::NoImageToEdit, ""},
                        Case{1, Outcome::NotEditable, "it is a PNG, kept byte for byte"}}) {
    SCOPED_TRACE(c.image ? "image 1" : "no image named");
    IconCore::OpenRule rule;
    rule.image = c.image;
    const IconCore::OpenResult result = window.OpenSource(dir.File("none.ico"), rule);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_TRUE(result.Refused());
    EXPECT_EQ(result.why, c.why);
    EXPECT_EQ(result.image, c.image.value_or(0));
    EXPECT_EQ(window.StatusText(), status);
    EXPECT_EQ(window.Mask(), marks);
    EXPECT_EQ(window.Document().Images().size(), 3u);
  }
  window.DoLoadBMP(dir.File("none.ico"));
  EXPECT_EQ(window.StatusText(), msg::kStatusInvalid);
  EXPECT_EQ(window.Document().Images().size(), 3u);
}

// Counts the opens of one name: a file that fails to open whole is read once.
class OpenCounter : public FileApi {
 public:
  explicit OpenCounter(std::string name) : name_(std::move(name)) {}
  FileHandle Open(FileHandle folder, const std::string& name, OpenFor how) override {
    if (name == name_) ++opens;
    return FileApi::Open(folder, name, how);
  }
  int opens = 0;

 private:
  std::string name_;
};

TEST_F(OpenWholeTest, AnImageThatCannotBeReadIsNamedFromTheOneReadingOfTheFile) {
  File file = Pair(ico::kTypeIcon);
  file.resize(file.size() - 10);  // the PNG, the last image, runs past the end
  test::WriteFileBytes(dir.File("cut.ico"), file);
  std::string reader;
  try {
    ReadIconDocument(View(file)).RequireReadable();
  } catch (const IconFileError& e) {
    reader = e.what();
  }
  ASSERT_FALSE(reader.empty());
  std::string found;
  for (const CheckFinding& f : CheckIconFile(View(file)).findings)
    if (f.severity == Severity::Error && f.image == 2) {
      found = f.text;
      break;
    }
  ASSERT_FALSE(found.empty());

  OpenCounter files("cut.ico");
  ScopedFileApi seam(files);
  window.StartEditing();
  try {
    window.DoLoadBMP(dir.File("cut.ico"));
    ADD_FAILURE() << "opened";
  } catch (const UnreadableImageError& e) {
    // The window shows the reader's words; the converter names the image and the rule.
    EXPECT_EQ(e.what(), reader);
    EXPECT_EQ(e.Image(), 2u);
    EXPECT_EQ(e.Found(), found);
  }
  EXPECT_EQ(files.opens, 1);
  EXPECT_FALSE(window.PictureValid());
}

}  // namespace
}  // namespace gw
