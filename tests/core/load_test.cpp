/*
 * Drives the core's picture load with files written to a temporary directory and checks the state
 * left behind by the three ways it can end. An accepted picture can be edited, a rejected one is
 * shown while the call returns normally with a status text, and a failure leaves as an exception
 * part-way through. StartEditing comes before the first load on a core. Tests about what one load
 * leaves for the next share the fixture's core, while the case tables mostly build a new core per
 * case so that no earlier load colours the result.
 */
#include <gtest/gtest.h>

#include "core/status_texts.h"
#include "format/icon_file.h"
#include "platform/byte_order.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "support/bmp_builder.h"
#include "support/icon_builder.h"
#include "support/saved_icon.h"
#include "support/temp_dir.h"
#include "support/test_core.h"

namespace gw {
namespace {

using test::BmpSpec;

// Fields not set here keep the BmpSpec defaults, so callers that need another height, header or
// colour table change the result afterwards.
BmpSpec Sized(int size, int bitCount) {
  BmpSpec s;
  s.width = s.height = size;
  s.bitCount = bitCount;
  return s;
}

// An empty result means the load returned, which covers rejected pictures as well as accepted
// ones; callers tell those apart by PictureValid. Only a GlyphError is turned into text, and an
// exception outside that type escapes and fails the test.
std::string LoadMessage(test::TestCore& w, const std::string& path) {
  try {
    w.DoLoadBMP(path);
  } catch (const GlyphError& e) {
    return e.what();
  }
  return "";
}

class DoLoadBMPTest : public ::testing::Test {
 protected:
  DoLoadBMPTest() { core.StartEditing(); }
  // Returns the full path, so a call can be passed straight to DoLoadBMP. The loops reuse one name
  // per case and count on the new bytes replacing the old.
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    test::WriteFileBytes(dir.File(name), bytes);
    return dir.File(name);
  }
  std::string Write(const std::string& name, const BmpSpec& s) {
    return Write(name, test::BuildBmp(s));
  }

  // Declared before the core, so the directory is destroyed after it.
  test::TempDir dir;
  test::TestCore core;
};

TEST_F(DoLoadBMPTest, StartsWithTheStartValues) {
  EXPECT_EQ(core.EditMode(), EditMode::NoPicture);
  EXPECT_FALSE(core.PictureValid());
  EXPECT_EQ(core.BackColor(), clWhite);
  EXPECT_EQ(core.SwatchColor(), clWhite);
  EXPECT_EQ(core.StatusText(), msg::kStatusFirst);
  EXPECT_EQ(core.LastCellX(), 0);
  EXPECT_EQ(core.LastCellY(), 0);
  EXPECT_FALSE(core.Mask().Any());
}

TEST_F(DoLoadBMPTest, AcceptsExactlyTheTwoKinds) {
  struct Case {
    const char* what;
    BmpSpec spec;
    bool accepted;
    // The expected offsets centre the picture in a 64-pixel square, rounding down: (64 - 48) / 2 =
    // 8, (64 - 62) / 2 = 1 and (64 - 63) / 2 = 0.
    int left, top;
  } cases[] = {
      {"32 x 32 at 4 bits", Sized(32, 4), true, 16, 16},
      {"48 x 48 at 8 bits", Sized(48, 8), true, 8, 8},
      {"32 x 32 at 8 bits", Sized(32, 8), false, 16, 16},
      {"48 x 48 at 4 bits", Sized(48, 4), false, 8, 8},
      {"32 x 32 at 1 bit", Sized(32, 1), false, 16, 16},
      {"32 x 32 at 24 bits", Sized(32, 24), false, 16, 16},
      {"16 x 16 at 4 bits", Sized(16, 4), false, 24, 24},
      {"64 x 64 at 8 bits", Sized(64, 8), false, 0, 0},
      {"63 wide sits at 0, 62 wide is centred",
       [] {
         // Width and height differ here so that left and top differ too, which the square cases
         // cannot show.
         BmpSpec s = Sized(63, 8);
         s.height = 62;
         return s;
       }(),
       false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A rejected load keeps the edit mode it finds, so NoPicture and a rebuild count of 0 can be
    // expected only from a core that has accepted nothing yet.
    test::TestCore w;
    w.StartEditing();
    w.DoLoadBMP(Write("p.bmp", c.spec));
    EXPECT_EQ(w.PictureValid(), c.accepted);
    // Depth and preview size are checked for rejected pictures too: the load records them before
    // it decides.
    EXPECT_EQ(w.BitCount(), c.spec.bitCount);
    EXPECT_EQ(w.PreviewWidth(), c.spec.width);
    EXPECT_EQ(w.PreviewHeight(), c.spec.height);
    EXPECT_EQ(w.PreviewLeft(), c.left);
    EXPECT_EQ(w.PreviewTop(), c.top);
    EXPECT_EQ(w.StatusText(), c.accepted ? msg::kStatusLoaded : msg::kStatusInvalid);
    EXPECT_EQ(w.EditMode(), c.accepted ? EditMode::PictureLoaded : EditMode::NoPicture);
    EXPECT_EQ(w.EditingItemsEnabled(), c.accepted);
    EXPECT_EQ(w.rebuilds, c.accepted ? 1 : 0);
  }
}

TEST_F(DoLoadBMPTest, AnAcceptedLoadClearsTheMarksAndShowsTheView) {
  core.DoLoadBMP(Write("a.bmp", test::Bmp16()));
  // The cell lies inside both the 32 and the 48 pixel picture, so a mark carried over would still
  // be found after the last load.
  core.ToggleCell(3, 4);
  core.DoLoadBMP(Write("big.bmp", Sized(64, 8)));  // rejected
  // A refresh must not bring the view back while the picture is rejected; the assertion below also
  // makes sure that the last load really has to show it again.
  core.RefreshImage();
  ASSERT_FALSE(core.ViewShown());
  core.DoLoadBMP(Write("b.bmp", test::Bmp256()));
  EXPECT_FALSE(core.Mask().Any());
  EXPECT_TRUE(core.ViewShown());
  EXPECT_EQ(core.WorkingCopy().Width(), 48);
  EXPECT_EQ(core.SourceFileName(), dir.File("b.bmp"));
}

TEST_F(DoLoadBMPTest, ARejectedLoadAfterAnAcceptedOneHidesWhatItLeftAndTurnsTheItemsOff) {
  core.DoLoadBMP(Write("a.bmp", test::Bmp16()));
  // Moves the mode away from PictureLoaded, the value an accepted load sets, so that the check for
  // PaintReady below proves the rejected load left the mode alone.
  core.EnterPaintReady();
  core.ToggleCell(1, 2);
  // A copy, so the comparison below is with the marks as they stood before the rejected load.
  const Mask marks = core.Mask();
  core.DoLoadBMP(Write("big.bmp", Sized(64, 8)));
  EXPECT_FALSE(core.PictureValid());
  EXPECT_EQ(core.SourceFileName(), dir.File("big.bmp"));
  EXPECT_EQ(core.EditMode(), EditMode::PaintReady);
  EXPECT_EQ(core.Mask(), marks);
  EXPECT_FALSE(core.EditingItemsEnabled());
  EXPECT_FALSE(core.ViewShown());
  EXPECT_EQ(core.Source().Width(), 64);  // the preview shows the rejected picture
  EXPECT_EQ(core.StatusText(), msg::kStatusInvalid);
}

TEST_F(DoLoadBMPTest, FailuresLeaveTheStateTheirStepReached) {
  core.DoLoadBMP(Write("a.bmp", test::Bmp16()));
  core.ToggleCell(0, 0);
  // The marks expected after every failure: cell (0, 0) alone.
  const Mask marks = core.Mask();
  struct Case {
    const char* what;
    std::string path;
    std::string message;
    // True only where decoding succeeded and a later step failed; in the other cases the 32 x 32
    // picture loaded before is still the source.
    bool previewReplaced;
  } cases[] = {
      {"unknown extension", Write("p.dib", test::Bmp16()), "Unknown picture file extension (.dib)",
       false},
      {"missing file", dir.File("gone.bmp"), "Cannot open file " + dir.File("gone.bmp"), false},
      {"not a bitmap", Write("junk.bmp", std::vector<std::uint8_t>(60, 'x')), msg::kBitmapInvalid,
       false},
      // An empty file decodes as an empty picture, then the probe finds no byte 28.
      {"empty file", Write("empty.bmp", std::vector<std::uint8_t>{}), msg::kReadBeyondEnd, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The accepted load clears the marks and makes the picture valid again. Without it the toggle
    // below would unmark (0, 0), since a failed load keeps the marks of the case before.
    core.DoLoadBMP(dir.File("a.bmp"));
    core.ToggleCell(0, 0);
    ASSERT_EQ(core.Mask(), marks);
    const std::string before = core.StatusText();
    EXPECT_EQ(LoadMessage(core, c.path), c.message);
    // The new name is taken and validity dropped before even the extension is refused, whereas
    // depth, mode, marks and status still belong to a.bmp.
    EXPECT_EQ(core.SourceFileName(), c.path);
    EXPECT_FALSE(core.PictureValid());
    EXPECT_EQ(core.BitCount(), 4);
    EXPECT_EQ(core.EditMode(), EditMode::PictureLoaded);
    EXPECT_EQ(core.Mask(), marks);
    EXPECT_EQ(core.StatusText(), before);
    EXPECT_EQ(core.Source().IsEmpty(), c.previewReplaced);
    EXPECT_EQ(core.PreviewWidth(), 32);  // an empty picture leaves the preview's size
  }
}

TEST_F(DoLoadBMPTest, PicturesThatAreNotBitmapsAreRejected) {
  // A two-image icon whose byte 28 (the second image's wBitCount) holds 4 passes the probe.
  std::vector<std::uint8_t> ico = test::BuildIco(32, 32, 4);
  // Bytes 6 to 21 are the first 16-byte entry, behind the 6-byte header. They are copied out first
  // because a vector cannot insert a range of its own elements.
  std::vector<std::uint8_t> second(ico.begin() + 6, ico.begin() + 22);
  ico.insert(ico.begin() + 22, second.begin(), second.end());
  ico[4] = 2;                   // idCount
  // An entry's image offset starts 12 bytes into it: 6 + 12 = 18 and 22 + 12 = 34. The inserted
  // entry pushed the image from 22 to 38, which fits the field's low byte.
  ico[18] = ico[34] = 22 + 16;  // both entries point at the one image behind the directory
  ico[28] = 4;
  // An older-header bitmap whose byte 28 (red of entry 0) is 4 although it has 8 bits.
  BmpSpec core8 = Sized(32, 8);
  // With a 12-byte header the colour table starts at 14 + 12 = 26, and its entries are stored
  // blue, green, red, so byte 28 is the first entry's red. Behind a 40-byte header the same byte
  // is the low half of biBitCount.
  core8.headerSize = 12;
  core8.colorTable = test::DefaultTable(8);
  core8.colorTable[0] = RGB(4, 0, 0);
  BmpSpec core4 = Sized(32, 4);
  core4.headerSize = 12;
  core4.colorTable = test::DefaultTable(4);
  core4.colorTable[0] = RGB(4, 0, 0);
  struct Case {
    const char* what;
    std::string path;
    bool accepted;
  } cases[] = {
      // Icons are not probed: both entries name one 32 x 32 image at 4 bits, kept twins.
      {"an icon", Write("i.ico", ico), true},
      {"an old header of another depth", Write("c8.bmp", core8), false},
      {"an old header whose byte 28 happens to be its depth", Write("c4.bmp", core4), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestCore w;
    w.StartEditing();
    w.DoLoadBMP(c.path);
    // The reported depth is 4 even for the 8-bit bitmap, as it comes from byte 28. That file is
    // still rejected, so acceptance also depends on the depth of the decoded picture.
    EXPECT_EQ(w.BitCount(), 4);
    EXPECT_EQ(w.PictureValid(), c.accepted);
    EXPECT_EQ(w.StatusText(), c.accepted ? msg::kStatusLoaded : msg::kStatusInvalid);
  }
}

// The left column makes the pattern lopsided: (0, 5) is marked and (5, 0) is not, so swapped axes
// or a flipped mask would be noticed.
bool Diagonal(int x, int y) {
  return x == y || x == 0;
}
bool Unmarked(int, int) {
  return false;
}

// Icons of the two kinds we write load as their colour image and bring their marks back
// from the AND mask; every other icon is shown, then rejected, or refused, as always.
TEST_F(DoLoadBMPTest, AcceptsIconsOfTheTwoKindsAndTakesTheirMarksFromTheMask) {
  // Rejected icons become the source and the load returns; a refused one makes the load throw.
  enum class Outcome { Accepted, Rejected, Refused };
  using File = std::vector<std::uint8_t>;
  const BmpSpec bmp16 = test::Bmp16(), bmp256 = test::Bmp256();
  const File others16 = test::BuildIcoFrom(bmp16, Diagonal);
  // Takes the file by value, so others16 stays intact for the cases after it.
  const auto changed = [](File f, auto change) {
    change(f);
    return f;
  };
  struct Case {
    const char* what;
    File file;
    BmpSpec picture;  // what an accepted icon shows
    // Null where the icon is not accepted; the loop leaves such cases before it would call this.
    bool (*marked)(int, int);
    Outcome outcome;
    std::uint8_t bitCount = 0;     // of an accepted icon
    bool blackUnderMarks = false;  // ours: a marked pixel was stored black
  } cases[] = {
      {"ours, 16 colours", test::SavedIcon(bmp16, Diagonal), bmp16, Diagonal, Outcome::Accepted, 4,
       true},
      {"ours, 256 colours", test::SavedIcon(bmp256, Diagonal), bmp256, Diagonal, Outcome::Accepted,
       8, true},
      {"ours, no marks", test::SavedIcon(bmp256, Unmarked), bmp256, Unmarked, Outcome::Accepted, 8,
       true},
      {"another tool's, 16 colours", others16, bmp16, Diagonal, Outcome::Accepted, 4},
      {"another tool's, 256 colours", test::BuildIcoFrom(bmp256, Diagonal), bmp256, Diagonal,
       Outcome::Accepted, 8},
      {"32 x 32 at 8 bits",
       test::BuildIcoFrom(Sized(32, 8), Diagonal),
       {},
       nullptr,
       Outcome::Rejected},
      {"48 x 48 at 4 bits",
       test::BuildIcoFrom(Sized(48, 4), Diagonal),
       {},
       nullptr,
       Outcome::Rejected},
      {"32 x 32 at 1 bit",
       test::BuildIcoFrom(Sized(32, 1), Diagonal),
       {},
       nullptr,
       Outcome::Rejected},
      // A file's twins are kept; the first is edited.
      {"two images", test::ListedTwice(others16), bmp16, Diagonal, Outcome::Accepted, 4},
      // Near misses of our layout, each shown as before rather than edited.
      {"mask cut short",
       changed(others16,
               [](File& f) {
                 f.pop_back();
                 // The entry's byte count is 8 bytes into it, at 6 + 8 = 14. Setting it to what
                 // follows the 22 bytes of header and entry keeps the directory true to the file,
                 // so the short mask is the only difference.
                 PutU32(&f[14], static_cast<std::uint32_t>(f.size() - 22));
               }),
       {},
       nullptr,
       Outcome::Rejected},
      {"entry says 16 x 16", changed(others16, [](File& f) { f[6] = f[7] = 16; }),
       // The entry is corrected to its image.
       bmp16, Diagonal, Outcome::Accepted, 4},
      {"8 of 16 colours",
       changed(others16, [](File& f) { f[22 + 32] = 8; }),
       {},
       nullptr,
       Outcome::Rejected},
      {"a 124-byte header",
       test::BuildIcoFrom(
           [&] {
             BmpSpec s = bmp16;
             s.headerSize = 124;
             return s;
           }(),
           Diagonal),
       {},
       nullptr,
       Outcome::Rejected},
      {"a PNG image",
       changed(others16,
               [](File& f) {
                 // Only the signature is replaced; the bytes behind it are still those of the
                 // bitmap image.
                 const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
                 std::copy(std::begin(png), std::end(png), f.begin() + 22);
               }),
       {},
       nullptr,
       Outcome::Refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestCore w;
    w.StartEditing();
    const std::string path = Write("i.ico", c.file);
    const std::string message = LoadMessage(w, path);
    const bool accepted = c.outcome == Outcome::Accepted;
    EXPECT_EQ(message, c.outcome == Outcome::Refused ? msg::kIconInvalid : "");
    EXPECT_EQ(w.PictureValid(), accepted);
    EXPECT_EQ(w.EditMode(), accepted ? EditMode::PictureLoaded : EditMode::NoPicture);
    EXPECT_EQ(w.EditingItemsEnabled(), accepted);
    EXPECT_EQ(w.rebuilds, accepted ? 1 : 0);
    if (c.outcome == Outcome::Refused) continue;
    EXPECT_EQ(w.StatusText(), accepted ? msg::kStatusLoaded : msg::kStatusInvalid);
    if (!accepted) {
      EXPECT_EQ(w.Source().GetKind(), Picture::Kind::Icon);
      // Masks compare by their marked cells, not their sizes, so this says that no cell is marked.
      EXPECT_EQ(w.Mask(), Mask{});
      continue;
    }
    EXPECT_EQ(w.BitCount(), c.bitCount);
    const int size = c.picture.width;
    EXPECT_EQ(w.PreviewWidth(), size);
    EXPECT_EQ(w.Mask(), test::MarksOf(size, c.marked));
    // The source is the icon's own table and indices, whatever the marks hide.
    ASSERT_TRUE(w.Source().IsBitmap());
    EXPECT_EQ(w.Source().BitDepth(), c.bitCount);
    EXPECT_EQ(w.Source().ColorTable(), test::DefaultTable(c.picture.bitCount));
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // Cell (5, 5) is on the diagonal: in our icon it holds the index nearest black, in another
        // tool's it keeps its pattern index. Cell (5, 6) is unmarked and keeps the pattern in
        // both.
        const std::uint32_t stored = c.marked(x, y) && c.blackUnderMarks
                                         ? w.Source().NearestIndex(clBlack)
                                         : test::DefaultPixel(x, y, c.picture.bitCount);
        ASSERT_EQ(w.Source().RawPixel(x, y), stored) << x << "," << y;
      }
  }
}

// The window shows a broken icon in the picture component's words, as ever; the rule it
// breaks goes with the error for the converter to name.
TEST_F(DoLoadBMPTest, ABrokenIconKeepsTheWindowsWordsAndCarriesItsRule) {
  using File = std::vector<std::uint8_t>;
  File noImages = test::BuildIco(32, 32, 4);
  noImages[4] = 0;  // idCount
  File shortCursor = test::BuildIco(32, 32, 4);
  shortCursor[2] = 2;  // a cursor
  shortCursor.resize(4);
  File cut = test::BuildIco(32, 32, 4);
  // Leaves 100 - 22 = 78 bytes of image, where header, colour table and XOR rows need 40 + 64 +
  // 512 = 616.
  cut.resize(100);
  struct Case {
    const char* name;
    File file;
    const char* message;
    std::string rule;
  } cases[] = {
      {"i.ico", noImages, msg::kIconInvalid, "idCount 0: no images"},
      {"s.cur", shortCursor, msg::kStreamReadError,
       "the file of 4 bytes ends inside the 6-byte header"},
      {"c.ico", cut, msg::kIconInvalid,
       "image 0: image of 78 bytes ends inside its colour table or XOR rows (616 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestCore w;
    w.StartEditing();
    try {
      w.DoLoadBMP(Write(c.name, c.file));
      // Without this a load that returned would skip the checks in the handler and pass.
      ADD_FAILURE() << "opened";
    } catch (const IconFileError& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(e.Rule(), c.rule);
      EXPECT_EQ(ErrorBoxText(e), std::string(c.message) + ".");
    }
  }
}

}  // namespace
}  // namespace gw
