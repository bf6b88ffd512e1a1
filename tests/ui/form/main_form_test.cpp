#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/status_texts.h"
#include "form_fixture.h"
#include "platform/byte_order.h"
#include "platform/errors.h"
#include "support/bmp_builder.h"
#include "support/icon_builder.h"
#include "support/icon_set_builder.h"
#include "ui/form_layout.h"
#include "ui/window_texts.h"

namespace gw::test {
namespace {

using ui::TCursor;
using ui::TForm1;

// Paths are UTF-8 throughout the program; on Windows a narrow path would be ANSI.
std::filesystem::path Canonical(const std::string& utf8) {
  return std::filesystem::canonical(std::filesystem::path(std::u8string(utf8.begin(), utf8.end())));
}

using MainFormTest = FormTest;
using File = std::vector<std::uint8_t>;

TEST_F(MainFormTest, StartsEmptyWithoutAnArgument) {
  Create();
  EXPECT_EQ(view.status, msg::kStatusFirst);
  EXPECT_EQ(Core().EditMode(), EditMode::NoPicture);
  EXPECT_EQ(Core().SwatchColor(), clWhite);
  EXPECT_EQ(view.swatch, clWhite);
  EXPECT_EQ(Core().BackColor(), clWhite);
  EXPECT_TRUE(Core().WorkingCopy().IsEmpty());
  EXPECT_TRUE(view.viewShown);
  EXPECT_EQ(view.cursor, TCursor::crDefault);
  EXPECT_FALSE(view.editingItemsEnabled);
  EXPECT_TRUE(view.errors.empty());
}

TEST_F(MainFormTest, StartUpLoadsTheFirstArgumentOrIgnoresIt) {
  std::filesystem::create_directory(Canonical(dir.Path()) / "a folder");
  struct Case {
    const char* what;
    std::string argument;
    bool accepted;
    std::string error;  // the error box's text, empty when none is shown
  };
  const Case cases[] = {
      {"a path with blanks", WriteBmp("my sample 16.bmp", Bmp16()), true, ""},
      {"a 256-colour picture", WriteBmp("s.bmp", Bmp256()), true, ""},
      // UTF-8 inside, UTF-16 at the Windows system: a name beyond the ANSI code page loads.
      {"a name in Greek and Cyrillic",
       WriteBmp("\xce\xb5\xce\xb9\xce\xba\xcf\x8c\xd0\xbd\xd0\xb0.bmp", Bmp256()), true, ""},
      {"no argument", "", false, ""},
      {"a folder", dir.File("a folder"), false, ""},
      {"a missing file", dir.File("missing.bmp"), false, ""},
      {"an unknown extension", WriteBmp("picture.dib", Bmp16()), false,
       "Unknown picture file extension (.dib)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Create(c.argument);
    if (c.error.empty()) {
      EXPECT_TRUE(view.errors.empty());
    } else {
      ASSERT_EQ(view.errors.size(), 1u);
      EXPECT_EQ(view.errors[0].caption, "Glyphwright");
      EXPECT_EQ(view.errors[0].text, c.error);
      EXPECT_EQ(Core().SourceFileName(), c.argument);
    }
    EXPECT_EQ(Core().PictureValid(), c.accepted);
    EXPECT_EQ(view.status, c.accepted ? msg::kStatusLoaded : msg::kStatusFirst);
    EXPECT_EQ(view.editingItemsEnabled, c.accepted);
    EXPECT_EQ(view.cursor, TCursor::crDefault);
    if (c.accepted) ExpectViewFollowsMask(Core());
  }
}

// The layout at other densities: at 96 as drawn; elsewhere each cell of the enlarged view
// a whole number of screen pixels, as many as fit the panel's face.
TEST(ViewSideAt, KeepsTheLayoutAt96AndWholePixelsACellElsewhere) {
  const struct {
    int dpi, cells, side;
  } cases[] = {
      {96, 0, 266},   {96, 32, 266},  {96, 48, 266},   // 8.3 and 5.5 pixels a cell, as drawn
      {144, 0, 396},  {144, 32, 384}, {144, 48, 384},  // 12 and 8
      {120, 32, 320}, {120, 48, 288},                  // a face of 334: 10 and 6
      {192, 32, 512}, {192, 48, 528},                  // a face of 532: 16 and 11
      {72, 48, 192},                                   // below 96 too: a face of 198, 4
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " dpi, " << c.cells << " cells");
    EXPECT_EQ(ui::layout::ViewSideAt(c.dpi, c.cells), c.side);
  }
  EXPECT_EQ(ui::layout::Scaled(359, 144), 539);
  EXPECT_EQ(ui::layout::Scaled(11, 144), 17);
}

// What both toolkits' save dialogs ask before they close: only the extension counts.
TEST(SaveNameRefusal, RefusesProgramsDriversAndResourceFilesOnly) {
  const struct {
    const char* path;
    const char* refusedExtension;  // null: may be written
  } cases[] = {
      {"/icons/tool.exe", "exe"}, {"C:\\icons\\shell32.DLL", "dll"},
      {"panel.cpl", "cpl"},       {"control.ocx", "ocx"},
      {"saver.scr", "scr"},       {"driver.sys", "sys"},
      {"strings.res", "res"},     {"/icons/tool.exe.ico", nullptr},
      {"pointer.cur", nullptr},   {"busy.ani", nullptr},
      {"/icons/exe", nullptr},    {"/icons.exe/icon", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto refusal = ui::SaveNameRefusal(c.path);
    if (!c.refusedExtension) {
      EXPECT_FALSE(refusal) << *refusal;
      continue;
    }
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal,
              "Icons and cursors are saved as .ico, .cur or .ani files, never into a program or "
              "a resource file (." +
                  std::string(c.refusedExtension) + ").");
  }
}

TEST(CursorFor, ShowsTheCrossOnlyWhileAMaskingMethodIsChosen) {
  const struct {
    EditMode mode;
    TCursor cursor;
  } cases[] = {
      {EditMode::NoPicture, TCursor::crDefault},     {EditMode::PictureLoaded, TCursor::crDefault},
      {EditMode::SelectingColour, TCursor::crCross}, {EditMode::PaintReady, TCursor::crCross},
      {EditMode::Painting, TCursor::crCross},        {EditMode::IconSaved, TCursor::crDefault}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    EXPECT_EQ(TForm1::CursorFor(c.mode), c.cursor);
  }
}

TEST_F(MainFormTest, MaskingCommandsSetModeCursorAndStatus) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  EXPECT_EQ(view.status, msg::kStatusLoaded);

  Run(&TForm1::Selectcolor1Click);
  EXPECT_EQ(Core().EditMode(), EditMode::SelectingColour);
  EXPECT_EQ(view.cursor, TCursor::crCross);
  EXPECT_EQ(view.status, msg::kStatusSelectColor);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Run(&TForm1::Painttotoggletransparency1Click);
    EXPECT_EQ(Core().EditMode(), EditMode::PaintReady);
    EXPECT_EQ(view.cursor, TCursor::crCross);
    EXPECT_EQ(view.status, msg::kStatusPaint);
    EXPECT_EQ(Core().LastCellX(), 50);
    EXPECT_EQ(Core().LastCellY(), 50);
  }
}

TEST_F(MainFormTest, OpenLoadsTheChosenFileAndRemembersIt) {
  Create();
  const std::string first = WriteBmp("first.bmp", Bmp16());
  std::filesystem::create_directory(Canonical(dir.Path()) / "other");
  Open(first);
  ASSERT_TRUE(Core().PictureValid());
  EXPECT_EQ(Core().EditMode(), EditMode::PictureLoaded);
  EXPECT_TRUE(view.editingItemsEnabled);
  EXPECT_EQ(view.status, msg::kStatusLoaded);
  EXPECT_EQ(view.previewLeft, 16);
  EXPECT_EQ(view.previewTop, 16);
  EXPECT_EQ(view.previewWidth, 32);
  EXPECT_TRUE(view.viewShown);
  ExpectViewFollowsMask(Core());
  ASSERT_EQ(script.openAsked.size(), 1u);
  EXPECT_EQ(script.openAsked[0].Filter, msg::kOpenFilter);
  EXPECT_FALSE(script.openAsked[0].OverwritePrompt);
  EXPECT_EQ(script.openAsked[0].FileName, "");
  // The first showing opens in the current directory.
  EXPECT_EQ(Canonical(script.openAsked[0].InitialFolder), Canonical(dir.Path()));

  // A second picture from another folder: the dialog opens on the first, the folder of
  // the confirmed file becomes current, and the marks of the first picture are gone.
  Mark(3, 4);
  const std::string second = dir.File("other/second.bmp");
  WriteFileBytes(second, BuildBmp(Bmp256()));
  script.discardAnswers.push_back(true);
  Open(second);
  EXPECT_EQ(script.discardAsked, 1);
  EXPECT_EQ(script.openAsked[1].FileName, first);
  EXPECT_EQ(script.openAsked[1].InitialFolder, "");
  EXPECT_EQ(std::filesystem::current_path(), Canonical(dir.File("other")));
  EXPECT_FALSE(Marked(3, 4));
  EXPECT_EQ(view.previewLeft, 8);
  EXPECT_EQ(view.previewWidth, 48);
  ExpectViewFollowsMask(Core());
}

TEST_F(MainFormTest, ADroppedPictureOpensAsIfConfirmedInTheOpenDialog) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  Run(&TForm1::Painttotoggletransparency1Click);
  std::filesystem::create_directory(Canonical(dir.Path()) / "dropped");
  const std::string path = dir.File("dropped/p.bmp");
  WriteFileBytes(path, BuildBmp(Bmp256()));
  const int rebuilds = view.rebuilds;
  Run(&TForm1::FormDropFile, path);
  EXPECT_TRUE(script.openAsked.empty());
  EXPECT_TRUE(Core().PictureValid());
  EXPECT_EQ(Core().SourceFileName(), path);
  EXPECT_EQ(view.cursor, TCursor::crDefault);
  EXPECT_GT(view.rebuilds, rebuilds);
  EXPECT_EQ(std::filesystem::current_path(), Canonical(dir.File("dropped")));
  // The open dialog then opens on the dropped file.
  script.openAnswers.push_back(std::nullopt);
  Run(&TForm1::OpenBMP1Click);
  EXPECT_EQ(script.openAsked[0].FileName, path);
}

TEST_F(MainFormTest, AFailingDropShowsTheErrorBoxAndSkipsTheLaterSteps) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  Run(&TForm1::Selectcolor1Click);
  const int rebuilds = view.rebuilds;
  Run(&TForm1::FormDropFile, WriteBmp("p.dib", Bmp16()));
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0].text, "Unknown picture file extension (.dib).");
  EXPECT_EQ(view.cursor, TCursor::crCross);
  EXPECT_EQ(view.rebuilds, rebuilds);
}

TEST_F(MainFormTest, CancelledOpenKeepsTheModeButResetsCursorAndRebuilds) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  Run(&TForm1::Painttotoggletransparency1Click);
  Mark(5, 6);
  const int rebuilds = view.rebuilds;
  script.discardAnswers.push_back(true);
  script.openAnswers.push_back(std::nullopt);
  Run(&TForm1::OpenBMP1Click);
  EXPECT_TRUE(Marked(5, 6));  // discarding them was only agreed to
  EXPECT_EQ(Core().EditMode(), EditMode::PaintReady);
  EXPECT_EQ(view.status, msg::kStatusPaint);
  EXPECT_EQ(view.cursor, TCursor::crDefault);
  EXPECT_EQ(view.rebuilds, rebuilds + 1);
  ExpectViewFollowsMask(Core());
}

TEST_F(MainFormTest, RejectedLoadAfterAnAcceptedOneHidesTheViewAndTurnsTheItemsOff) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  Run(&TForm1::Selectcolor1Click);
  Mark(1, 2);
  BmpSpec big = Bmp256();
  big.width = big.height = 64;
  script.discardAnswers.push_back(true);
  Open(WriteBmp("big.bmp", big));
  EXPECT_FALSE(Core().PictureValid());
  EXPECT_EQ(view.status, msg::kStatusInvalid);
  // The preview shows it.
  EXPECT_EQ(view.previewLeft, 0);
  EXPECT_EQ(view.previewWidth, 64);
  EXPECT_EQ(Core().Source().Width(), 64);
  EXPECT_FALSE(view.viewShown);
  EXPECT_FALSE(view.editingItemsEnabled);
  EXPECT_EQ(Core().EditMode(), EditMode::SelectingColour);
  EXPECT_TRUE(Marked(1, 2));
}

// Whatever ends a load without a picture to edit, the view is hidden and "&Mask Icon",
// "&Save ICO" and "&Refresh" do nothing until a picture is accepted.
TEST_F(MainFormTest, AfterALoadWithoutAPictureTheEditingItemsDoNothingUntilOneIsAccepted) {
  BmpSpec wrongDepth = Bmp16();
  wrongDepth.bitCount = 8;  // 32 x 32 at 256 colours is neither kind
  const File whole = BuildBmp(Bmp16());
  const struct Case {
    const char* what;
    File bytes;
    const char* name;
    bool error;
  } cases[] = {
      {"a picture of the wrong kind", BuildBmp(wrongDepth), "wrong.bmp", false},
      {"an icon of the wrong kind", BuildIco(16, 16, 4), "small.ico", false},
      {"an empty file", {}, "empty.bmp", true},
      {"a truncated file", File(whole.begin(), whole.begin() + 20), "cut.bmp", true},
      {"an unknown extension", whole, "s.dib", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
    Run(&TForm1::Painttotoggletransparency1Click);
    Mark(3, 3);
    script.discardAnswers.push_back(true);
    WriteFileBytes(dir.File(c.name), c.bytes);
    Open(dir.File(c.name));
    EXPECT_EQ(view.errors.size(), c.error ? 1u : 0u);
    EXPECT_FALSE(Core().PictureValid());
    EXPECT_FALSE(view.viewShown);
    EXPECT_FALSE(view.editingItemsEnabled);

    const std::string status = view.status, listing = dir.Listing();
    const int rebuilds = view.rebuilds, saves = static_cast<int>(script.saveAsked.size());
    for (void (TForm1::*item)() :
         {&TForm1::Selectcolor1Click, &TForm1::Painttotoggletransparency1Click,
          &TForm1::SaveICO1Click, &TForm1::Refresh1Click}) {
      Run(item);
      EXPECT_EQ(Core().EditMode(), EditMode::PaintReady);
      EXPECT_EQ(view.status, status);
      EXPECT_EQ(view.rebuilds, rebuilds);
      EXPECT_FALSE(view.viewShown);
    }
    EXPECT_EQ(static_cast<int>(script.saveAsked.size()), saves);
    EXPECT_EQ(dir.Listing(), listing);

    Open(WriteBmp("good.bmp", Bmp256()));
    EXPECT_TRUE(view.editingItemsEnabled);
    EXPECT_TRUE(view.viewShown);
    EXPECT_EQ(view.status, msg::kStatusLoaded);
    ExpectViewFollowsMask(Core());
  }
}

TEST_F(MainFormTest, FailedOpenShowsTheErrorAndSkipsTheLaterSteps) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  Run(&TForm1::Painttotoggletransparency1Click);
  const int rebuilds = view.rebuilds;
  Open(WriteBmp("s.dib", Bmp16()));
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0].caption, "Glyphwright");
  EXPECT_EQ(view.errors[0].text, "Unknown picture file extension (.dib).");
  EXPECT_FALSE(Core().PictureValid());
  EXPECT_EQ(Core().SourceFileName(), dir.File("s.dib"));
  // Neither the cursor reset nor the rebuild ran, but the previous picture is hidden.
  EXPECT_EQ(view.cursor, TCursor::crCross);
  EXPECT_EQ(view.rebuilds, rebuilds);
  EXPECT_FALSE(view.viewShown);
  EXPECT_FALSE(view.editingItemsEnabled);
  EXPECT_EQ(view.status, msg::kStatusPaint);
}

TEST_F(MainFormTest, SaveWritesTheIconAndEndsEditing) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp256()));
  Run(&TForm1::Painttotoggletransparency1Click);
  std::filesystem::create_directory(Canonical(dir.Path()) / "out");
  // No extension is added to a name typed without one.
  const std::string target = dir.File("out/icon");
  Save(target);
  ASSERT_TRUE(view.errors.empty()) << view.errors[0].text;
  ASSERT_EQ(script.saveAsked.size(), 1u);
  EXPECT_EQ(script.saveAsked[0].Filter, msg::kSaveFilter);
  EXPECT_TRUE(script.saveAsked[0].OverwritePrompt);
  EXPECT_EQ(std::filesystem::file_size(Canonical(target)), 3774u);
  EXPECT_FALSE(std::filesystem::exists(Canonical(dir.File("out")) / "icon.ico"));
  EXPECT_EQ(std::filesystem::current_path(), Canonical(dir.File("out")));
  EXPECT_EQ(view.status, msg::kStatusSaved);
  EXPECT_EQ(Core().EditMode(), EditMode::IconSaved);
  EXPECT_EQ(view.cursor, TCursor::crDefault);
  // Nothing but the icon is left in the folder it went to.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Canonical(dir.File("out"))),
                          std::filesystem::directory_iterator()),
            1);

  // The dialog opens on the name last chosen in it.
  script.saveAnswers.push_back(std::nullopt);
  Run(&TForm1::SaveICO1Click);
  EXPECT_EQ(script.saveAsked[1].FileName, target);
  EXPECT_EQ(script.saveAsked[1].InitialFolder, "");
}

// A cursor opened stays a cursor, with its hotspots, under whatever name it is saved; the
// dialog offers the cursor's kind first while it is open, and no longer offers the name
// saved for the file opened before.
TEST_F(MainFormTest, ACursorIsSavedAsACursorWhateverTheNameAndTheDialogSaysSo) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  const std::string first = dir.File("first.ico");
  Save(first);
  ASSERT_TRUE(view.errors.empty());

  test::DirImage image = DirImageOf(BuildIcoFrom(Bmp16(), [](int x, int) { return x == 0; }));
  image.planes = 6;  // the hotspot
  image.bitCount = 9;
  const File cursor = BuildIconFile(2, {image});
  const std::string path = dir.File("arrow.cur");
  WriteFileBytes(path, cursor);
  Open(path);
  ASSERT_TRUE(Core().PictureValid()) << view.status;
  script.saveAnswers.push_back(std::nullopt);
  Run(&TForm1::SaveICO1Click);
  ASSERT_EQ(script.saveAsked.size(), 2u);
  EXPECT_EQ(script.saveAsked[1].Filter, msg::kSaveCursorFilter);
  EXPECT_EQ(script.saveAsked[1].FileName, "");  // not first.ico's

  Run(&TForm1::Painttotoggletransparency1Click);
  const std::string target = dir.File("arrow.ico");
  Save(target);
  ASSERT_TRUE(view.errors.empty()) << view.errors[0].text;
  const File saved = ReadFileBytes(target);
  EXPECT_EQ(saved, cursor);  // no edit: as it came, a cursor with its hotspot
  form->Core().ToggleCell(5, 5);
  Save(target);
  const File edited = ReadFileBytes(target);
  EXPECT_EQ(U16(Bytes(edited), 2), 2);  // still a cursor
  EXPECT_EQ(U16(Bytes(edited), 6 + 4), 6);
  EXPECT_EQ(U16(Bytes(edited), 6 + 6), 9);
  EXPECT_NE(edited, cursor);

  // An icon opened again offers the icon's kind first.
  Open(first);
  script.saveAnswers.push_back(std::nullopt);
  Run(&TForm1::SaveICO1Click);
  EXPECT_EQ(script.saveAsked.back().Filter, msg::kSaveFilter);
}

TEST_F(MainFormTest, TheFirstSaveDialogOpensInTheFolderOfTheOpenedPicture) {
  std::filesystem::create_directory(Canonical(dir.Path()) / "pictures");
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  const std::string picture = dir.File("pictures/p.bmp");
  WriteFileBytes(picture, BuildBmp(Bmp256()));
  Open(picture);
  ASSERT_TRUE(Core().PictureValid());
  script.saveAnswers.push_back(std::nullopt);
  Run(&TForm1::SaveICO1Click);
  ASSERT_EQ(script.saveAsked.size(), 1u);
  EXPECT_EQ(script.saveAsked[0].FileName, "");
  EXPECT_EQ(Canonical(script.saveAsked[0].InitialFolder), Canonical(dir.File("pictures")));
}

TEST_F(MainFormTest, CancelledOrFailedSaveChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  Run(&TForm1::Selectcolor1Click);
  std::filesystem::create_directory(Canonical(dir.Path()) / "taken");
  struct Case {
    const char* what;
    std::optional<std::string> answer;
    std::string error;
  };
  const Case cases[] = {{"cancelled", std::nullopt, ""},
                        {"target is a folder", dir.File("taken"), "File access denied."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view.errors.clear();
    script.saveAnswers.push_back(c.answer);
    Run(&TForm1::SaveICO1Click);
    if (c.error.empty()) {
      EXPECT_TRUE(view.errors.empty());
    } else {
      ASSERT_EQ(view.errors.size(), 1u);
      EXPECT_EQ(view.errors[0].text, c.error);
    }
    EXPECT_EQ(Core().EditMode(), EditMode::SelectingColour);
    EXPECT_EQ(view.status, msg::kStatusSelectColor);
    EXPECT_EQ(view.cursor, TCursor::crCross);
  }
}

TEST_F(MainFormTest, SaveWithoutAValidPictureAsksNothingAndWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  BmpSpec wrong = Bmp16();
  wrong.bitCount = 8;  // 32 x 32 at 256 colours is not one of the two kinds
  Open(WriteBmp("wrong.bmp", wrong));
  ASSERT_FALSE(Core().PictureValid());
  Run(&TForm1::Selectcolor1Click);  // off, as "&Save ICO" is
  const std::string listing = dir.Listing();
  Run(&TForm1::SaveICO1Click);
  EXPECT_TRUE(script.saveAsked.empty());
  EXPECT_EQ(view.status, msg::kStatusInvalid);
  EXPECT_EQ(Core().EditMode(), EditMode::PictureLoaded);
  EXPECT_EQ(dir.Listing(), listing);
}

TEST_F(MainFormTest, ColourDialogOpensOnItsOwnColourAndRecoloursTheView) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  Mark(0, 0);
  Mark(31, 31);
  const TColor red = RGB(255, 0, 0), teal = RGB(0, 128, 128);

  // The swatch's rim, outside the preview.
  script.colorAnswers.push_back(red);
  Run(&TForm1::Panel2Click);
  ASSERT_EQ(script.colorOffered.size(), 1u);
  EXPECT_EQ(script.colorOffered[0], clBlack);  // not the white of the swatch
  EXPECT_EQ(Core().SwatchColor(), red);
  EXPECT_EQ(view.swatch, red);
  EXPECT_EQ(Core().BackColor(), red);
  ExpectViewFollowsMask(Core());

  // The preview: the dialog now opens on red; cancelling changes nothing.
  const int rebuilds = view.rebuilds;
  script.colorAnswers.push_back(std::nullopt);
  Run(&TForm1::Image1Click);
  ASSERT_EQ(script.colorOffered.size(), 2u);
  EXPECT_EQ(script.colorOffered[1], red);
  EXPECT_EQ(Core().SwatchColor(), red);
  EXPECT_EQ(view.rebuilds, rebuilds);

  script.colorAnswers.push_back(teal);
  Run(&TForm1::Image1Click);
  EXPECT_EQ(Core().SwatchColor(), teal);
  EXPECT_EQ(view.swatch, teal);
  EXPECT_EQ(Core().BackColor(), teal);
  ExpectViewFollowsMask(Core());
  EXPECT_EQ(Core().EditMode(), EditMode::PictureLoaded);
}

TEST_F(MainFormTest, ColourChosenWithoutAValidPictureWaitsForTheNextRebuild) {
  Create();
  script.colorAnswers.push_back(RGB(0, 0, 255));
  Run(&TForm1::Panel2Click);
  EXPECT_EQ(Core().SwatchColor(), RGB(0, 0, 255));
  EXPECT_EQ(Core().BackColor(), clWhite);
  EXPECT_FALSE(view.viewShown);
}

TEST_F(MainFormTest, RefreshRebuildsTheViewFromTheMask) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  Mark(7, 8);
  const int rebuilds = view.rebuilds;
  Run(&TForm1::Refresh1Click);
  EXPECT_EQ(view.rebuilds, rebuilds + 1);
  ExpectViewFollowsMask(Core());
}

// The undo keys go back and forth over the marks and rebuild the view; the mode, the
// cursor and the status text stay, and a held stroke is not torn by them.
TEST_F(MainFormTest, UndoAndRedoStepThroughTheMarksAndLeaveModeCursorAndStatus) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  Run(&TForm1::Selectcolor1Click);
  Run(&TForm1::Image2MouseUp, 0, 0);  // picks the colour of cell (0, 0)
  ASSERT_TRUE(Marked(0, 0));
  const Mask picked = Core().Mask();
  Run(&TForm1::Painttotoggletransparency1Click);
  Run(&TForm1::Image2MouseDown, 100, 100);
  Run(&TForm1::Image2MouseMove, 120, 100);
  const Mask painting = Core().Mask();

  const int rebuilds = view.rebuilds;
  Run(&TForm1::Undo1Execute);
  Run(&TForm1::Redo1Execute);
  EXPECT_EQ(Core().Mask(), painting);
  EXPECT_EQ(view.rebuilds, rebuilds);
  Run(&TForm1::Image2MouseUp, 120, 100);
  const Mask stroked = Core().Mask();

  struct Step {
    void (TForm1::*key)();
    const Mask& marks;
  } steps[] = {{&TForm1::Undo1Execute, picked},
               {&TForm1::Undo1Execute, Mask{}},
               {&TForm1::Undo1Execute, Mask{}},
               {&TForm1::Redo1Execute, picked},
               {&TForm1::Redo1Execute, stroked}};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    const int before = view.rebuilds;
    Run(steps[i].key);
    EXPECT_EQ(Core().Mask(), steps[i].marks);
    EXPECT_EQ(view.rebuilds, before + (i == 2 ? 0 : 1));  // nothing left to undo: no rebuild
    ExpectViewFollowsMask(Core());
    EXPECT_EQ(Core().EditMode(), EditMode::PaintReady);
    EXPECT_EQ(view.cursor, TCursor::crCross);
    EXPECT_EQ(view.status, msg::kStatusPaint);
  }
  EXPECT_TRUE(view.errors.empty());
}

// The view draws every mark in exactly the swatch colour, whether the picture's table
// holds that colour or not; the working copy, from which nothing is drawn, keeps the
// nearest entry, and saves are made from the marks alone.
TEST_F(MainFormTest, MarksShowInTheSwatchColourItselfWhateverThePalette) {
  struct Case {
    const char* what;
    BmpSpec spec;
    TColor swatch;
    bool inTable;
  };
  const Case cases[] = {
      {"white swatch, table without white", Bmp256(), clWhite, false},
      {"white swatch, table with white", Bmp16(), clWhite, true},
      {"light teal swatch, table without it", Bmp16(), RGB(0, 200, 210), false},
      {"swatch of the picture's own entry", Bmp256(), DefaultTable(8)[77], true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(CreateLoaded(c.spec));
    const Picture& source = Core().Source();
    const auto& table = source.ColorTable();
    ASSERT_EQ(std::find(table.begin(), table.end(), c.swatch) != table.end(), c.inTable);
    if (c.swatch != clWhite) {
      script.colorAnswers.push_back(c.swatch);
      Run(&TForm1::Panel2Click);
    }
    ASSERT_EQ(Core().BackColor(), c.swatch);
    // A pick and a stroke: cells marked by a rebuild and cells marked one by one.
    Run(&TForm1::Selectcolor1Click);
    Run(&TForm1::Image2MouseUp, 0, 0);
    Run(&TForm1::Painttotoggletransparency1Click);
    Run(&TForm1::Image2MouseDown, 200, 100);
    Run(&TForm1::Image2MouseMove, 230, 100);
    ASSERT_TRUE(Marked(0, 0));
    const int cx = 230 * source.Width() / 266, cy = 100 * source.Height() / 266;
    ASSERT_TRUE(Marked(cx, cy));
    const Picture& shown = Core().ShownCopy();
    EXPECT_EQ(shown.Pixel(0, 0), c.swatch);
    EXPECT_EQ(shown.Pixel(cx, cy), c.swatch);  // before any rebuild
    const TColor nearest = table[static_cast<std::size_t>(source.NearestIndex(c.swatch))];
    EXPECT_EQ(Core().WorkingCopy().Pixel(cx, cy), nearest);
    Run(&TForm1::Image2MouseUp, 230, 100);
    ExpectViewFollowsMask(Core());
    // A toggle back shows the cell's own colour again.
    Run(&TForm1::Image2MouseDown, 230, 100);
    EXPECT_EQ(Core().ShownCopy().Pixel(cx, cy), source.Pixel(cx, cy));
    Run(&TForm1::Image2MouseUp, 230, 100);
    ExpectViewFollowsMask(Core());
    EXPECT_TRUE(view.errors.empty());
  }
}

// Before marks not yet saved are lost, Open BMP, a drop and closing ask; going back does
// nothing at all, discarding runs the command as it always ran.
TEST_F(MainFormTest, MarksNotYetSavedAreDiscardedOnlyWhenTheUserSaysSo) {
  struct Path {
    const char* what;
    // Runs the command; returns whether it went on (a file opened, the window may close).
    std::function<bool(const std::string& other)> run;
  };
  const Path paths[] = {
      {"Open BMP",
       [this](const std::string& other) {
         const std::size_t asked = script.openAsked.size();
         script.openAnswers.push_back(other);
         form->Dispatch(&TForm1::OpenBMP1Click);
         const bool went = script.openAsked.size() > asked;
         if (!went) script.openAnswers.clear();
         return went;
       }},
      {"a drop",
       [this](const std::string& other) {
         form->Dispatch(&TForm1::FormDropFile, other);
         return form->Core().SourceFileName() == other;
       }},
      {"closing",
       [this](const std::string&) {
         bool canClose = false;
         form->Dispatch(&TForm1::FormCloseQuery, canClose);
         return canClose;
       }},
  };
  for (const Path& p : paths) {
    for (const bool discard : {false, true}) {
      SCOPED_TRACE(std::string(p.what) + (discard ? ", discarded" : ", gone back"));
      script = DialogScript();
      ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16(), "first.bmp"));
      const std::string other = WriteBmp("other.bmp", Bmp256());
      const std::string first = Core().SourceFileName();
      Run(&TForm1::Painttotoggletransparency1Click);
      Run(&TForm1::Image2MouseDown, 10, 10);
      Run(&TForm1::Image2MouseUp, 10, 10);
      const Mask marks = Core().Mask();
      const int rebuilds = view.rebuilds;
      script.discardAnswers.push_back(discard);
      EXPECT_EQ(p.run(other), discard);
      EXPECT_EQ(script.discardAsked, 1);
      if (!discard) {
        EXPECT_EQ(Core().SourceFileName(), first);
        EXPECT_EQ(Core().Mask(), marks);
        EXPECT_EQ(Core().EditMode(), EditMode::PaintReady);
        EXPECT_EQ(view.status, msg::kStatusPaint);
        EXPECT_EQ(view.cursor, TCursor::crCross);
        EXPECT_EQ(view.rebuilds, rebuilds);
      } else if (std::string(p.what) != "closing") {
        EXPECT_EQ(Core().SourceFileName(), other);
        EXPECT_EQ(Core().Mask(), Mask{});
        EXPECT_EQ(view.status, msg::kStatusLoaded);
      }
      EXPECT_TRUE(view.errors.empty());
    }
  }
}

// Only marks that differ from the load's or the last save's are asked about.
TEST_F(MainFormTest, NothingIsAskedWhenNoMarksWouldBeLost) {
  const auto closes = [this] {
    bool canClose = false;
    Run(&TForm1::FormCloseQuery, canClose);
    return canClose;
  };
  Create();
  EXPECT_TRUE(closes());  // nothing loaded
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  EXPECT_TRUE(closes());  // nothing marked yet
  Mark(4, 4);
  Run(&TForm1::Undo1Execute);
  EXPECT_TRUE(closes());  // back as loaded
  Run(&TForm1::Redo1Execute);
  Save(dir.File("saved.ico"));
  ASSERT_TRUE(view.errors.empty()) << view.errors[0].text;
  EXPECT_TRUE(closes());  // saved as they are
  const std::string other = WriteBmp("other.bmp", Bmp256());
  Run(&TForm1::FormDropFile, other);
  EXPECT_EQ(Core().SourceFileName(), other);
  // A rejected picture leaves no marks to lose, whatever the mask still holds.
  Mark(1, 1);
  BmpSpec big = Bmp256();
  big.width = big.height = 64;
  script.discardAnswers.push_back(true);
  Run(&TForm1::FormDropFile, WriteBmp("big.bmp", big));
  ASSERT_FALSE(Core().PictureValid());
  EXPECT_TRUE(closes());
  EXPECT_EQ(script.discardAsked, 1);
  EXPECT_TRUE(view.errors.empty());
}

// A failed open after discarding behaves as a failed open always did: the view keeps the
// last copy until the next rebuild.
TEST_F(MainFormTest, AFailedOpenAfterDiscardingLeavesTheViewAsAnyFailedOpen) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  Run(&TForm1::Painttotoggletransparency1Click);
  Mark(2, 3);
  const int rebuilds = view.rebuilds;
  script.discardAnswers.push_back(true);
  Open(WriteBmp("s.dib", Bmp16()));
  EXPECT_EQ(script.discardAsked, 1);
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0].text, "Unknown picture file extension (.dib).");
  EXPECT_EQ(view.rebuilds, rebuilds);
  EXPECT_FALSE(view.viewShown);
  EXPECT_EQ(view.status, msg::kStatusPaint);
  // Nothing valid is left, so nothing more is asked.
  bool canClose = false;
  Run(&TForm1::FormCloseQuery, canClose);
  EXPECT_TRUE(canClose);
}

// An undo or redo after a save changes marks the saved icon does not hold: the status
// goes back to a load's, and the pointer waits for a masking method as after the save.
TEST_F(MainFormTest, UndoAfterASaveAsksForAMaskingMethodAgain) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  Run(&TForm1::Painttotoggletransparency1Click);
  Run(&TForm1::Image2MouseDown, 10, 10);
  Run(&TForm1::Image2MouseUp, 10, 10);
  const Mask painted = Core().Mask();
  Save(dir.File("a.ico"));
  ASSERT_EQ(view.status, msg::kStatusSaved);

  for (void (TForm1::*key)() : {&TForm1::Undo1Execute, &TForm1::Redo1Execute}) {
    SCOPED_TRACE(key == &TForm1::Undo1Execute ? "undo" : "redo");
    if (key == &TForm1::Redo1Execute) {
      // Saved again after the undo, then redone.
      Save(dir.File("b.ico"));
      ASSERT_EQ(view.status, msg::kStatusSaved);
    }
    Run(key);
    EXPECT_EQ(Core().Mask(), key == &TForm1::Undo1Execute ? Mask{} : painted);
    EXPECT_EQ(view.status, msg::kStatusLoaded);
    EXPECT_EQ(Core().EditMode(), EditMode::PictureLoaded);
    EXPECT_EQ(view.cursor, TCursor::crDefault);
    const Mask marks = Core().Mask();
    Run(&TForm1::Image2MouseDown, 100, 100);
    Run(&TForm1::Image2MouseUp, 100, 100);
    EXPECT_EQ(Core().Mask(), marks);
  }
  // An undo that finds nothing to undo says nothing new.
  Save(dir.File("c.ico"));
  Run(&TForm1::Redo1Execute);
  EXPECT_EQ(view.status, msg::kStatusSaved);
  EXPECT_EQ(Core().EditMode(), EditMode::IconSaved);
  EXPECT_TRUE(view.errors.empty());
}

TEST_F(MainFormTest, AboutShowsTheAboutBoxAndChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  Run(&TForm1::Selectcolor1Click);
  const int rebuilds = view.rebuilds;
  Run(&TForm1::About1Click);
  EXPECT_EQ(script.aboutShown, 1);
  EXPECT_EQ(Core().EditMode(), EditMode::SelectingColour);
  EXPECT_EQ(view.status, msg::kStatusSelectColor);
  EXPECT_EQ(view.rebuilds, rebuilds);
}

TEST_F(MainFormTest, DispatcherGivesUpThePointerThenShowsEveryFailureInTheErrorBox) {
  Create();
  struct Case {
    const char* what;
    std::function<void()> fail;
    std::string text;
  };
  const Case cases[] = {
      {"our own error", [] { throw GlyphError("Bitmap image is not valid"); },
       "Bitmap image is not valid."},
      // The full stop is appended even after one that is already there.
      {"a message ending in a full stop", [] { throw GlyphError("Ends in a full stop."); },
       "Ends in a full stop.."},
      {"a standard exception", [] { throw std::runtime_error("Out of system resources"); },
       "Out of system resources."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view.errors.clear();
    form->Dispatch(c.fail);
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0].caption, "Glyphwright");
    EXPECT_EQ(view.errors[0].text, c.text);
    EXPECT_TRUE(view.errors[0].pointerReleasedFirst);
  }
  // A handler that succeeds leaves the pointer alone.
  const int releases = view.pointerReleases;
  Run(&TForm1::Refresh1Click);
  EXPECT_EQ(view.pointerReleases, releases);
}

}  // namespace
}  // namespace gw::test
