/*
 * Drives the main window through its menu actions, mouse clicks and handlers, and checks the
 * widgets against the state of the core. The modals are answered from the fixture's script: a test
 * queues an answer, runs the command, then reads back what was asked and which errors were shown.
 * A test creates the window first, empty or on a generated picture, and shows it too where it
 * clicks, grabs pixels or measures the layout. Most checks of the view go through
 * ExpectViewFollowsMask, which compares the working copy cell by cell with the source and the
 * mask.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>

#include "core/status_texts.h"
#include "form_fixture.h"
#include "platform/errors.h"
#include "support/bmp_builder.h"
#include "ui/about/about_form.h"
#include "window/window_texts.h"

namespace gw::test {
namespace {

using ui::TForm1;

// Resolves symbolic links, so that two spellings of one folder compare equal. The path must exist,
// otherwise std::filesystem::canonical throws.
std::string Canonical(const std::string& path) {
  return std::filesystem::canonical(path).string();
}

// Not the negation of EditingMenusDisabled: if just some of the three items are enabled, both
// functions return false, so either expectation catches a half-switched menu bar.
bool EditingMenusEnabled(const TForm1& f) {
  return f.MaskIcon1->isEnabled() && f.SaveICO1->isEnabled() && f.Refresh1->isEnabled();
}
bool EditingMenusDisabled(const TForm1& f) {
  return !f.MaskIcon1->isEnabled() && !f.SaveICO1->isEnabled() && !f.Refresh1->isEnabled();
}

// The working copy shows the source except in marked cells, which hold the entry nearest
// to BackColor; the two image controls show the core's two pictures.
void ExpectViewFollowsMask(const TForm1& f) {
  // A failed ASSERT here leaves this helper alone; the caller carries on, with the failure
  // recorded.
  const Picture& source = f.Core().Source();
  const Picture& copy = f.Core().WorkingCopy();
  // Compares addresses: each control must point at the core's own picture, and an equal copy would
  // not do.
  ASSERT_EQ(f.Image1->GetPicture(), &source);
  ASSERT_EQ(f.Image2->GetPicture(), &copy);
  // Sizes come first because the loop below uses the source's bounds to index both pictures.
  ASSERT_EQ(copy.Width(), source.Width());
  ASSERT_EQ(copy.Height(), source.Height());
  // The comparison is between colour table indices, not colours, so a marked cell holding a
  // different entry of the same colour still fails.
  const auto back = static_cast<std::uint32_t>(copy.NearestIndex(f.Core().BackColor()));
  for (int x = 0; x < source.Width(); ++x)
    for (int y = 0; y < source.Height(); ++y)
      ASSERT_EQ(copy.RawPixel(x, y), f.Core().Mask().IsMarked(x, y) ? back : source.RawPixel(x, y))
          << x << "," << y;
}

using MainFormTest = FormTest;

TEST_F(MainFormTest, LaysOutTheWindowAsDrawn) {
  Create();
  // The window is shown before anything is measured, because the menu bar and status bar get their
  // final geometry when the layout runs.
  ASSERT_NO_FATAL_FAILURE(Show());
  EXPECT_EQ(form->windowTitle().toStdString(), "Glyphwright");
  EXPECT_EQ(form->pos(), QPoint(200, 109));
  // Fixed single border: no resizing, a minimise button but no maximise button.
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(form->windowFlags() & Qt::WindowSystemMenuHint);

  // The client area below the menu bar is 359 x 302, the status bar its last 22 rows.
  const int clientTop = form->menuBar()->geometry().bottom() + 1;
  EXPECT_EQ(form->width(), 359);
  EXPECT_EQ(form->height() - clientTop, 302);
  // The status bar starts 280 rows into the client area, and 280 + 22 = 302 takes it exactly to
  // the bottom edge.
  EXPECT_EQ(form->StatusBar1->geometry(), QRect(0, clientTop + 280, 359, 22));
  EXPECT_FALSE(form->StatusBar1->isSizeGripEnabled());

  // Geometry is relative to each widget's parent, so the central widget starts below the menu bar
  // while Panel1 starts at 0,0.
  const QPoint client(0, clientTop);
  EXPECT_EQ(form->centralWidget()->pos(), client);
  EXPECT_EQ(form->Panel1->geometry(), QRect(0, 0, 280, 280));
  // The enlarged view keeps a margin of 7 on both sides of the 280 pixels: 7 + 266 + 7.
  EXPECT_EQ(form->Image2->geometry(), QRect(7, 7, 266, 266));
  EXPECT_EQ(form->Panel2->geometry(), QRect(288, 0, 65, 65));
  EXPECT_EQ(form->Image1->geometry(), QRect(8, 16, 45, 45));

  const std::string hint = "Click here to change background color";
  EXPECT_EQ(form->Panel2->toolTip().toStdString(), hint);
  EXPECT_EQ(form->Image1->toolTip().toStdString(), hint);
}

TEST_F(MainFormTest, BuildsTheMenuBarAsListed) {
  Create();
  struct Item {
    QAction* action;
    const char* caption;
    bool enabled;
  };
  const Item topLevel[] = {{form->OpenBMP1, "&Open BMP", true},
                           {form->MaskIcon1, "&Mask Icon", false},
                           {form->SaveICO1, "&Save ICO", false},
                           {form->Refresh1, "&Refresh", false},
                           {form->About1, "&About", true}};
  const QList<QAction*> bar = form->menuBar()->actions();
  // Must be fatal, since the loop indexes the bar by position.
  ASSERT_EQ(bar.size(), static_cast<qsizetype>(std::size(topLevel)));
  for (std::size_t i = 0; i < std::size(topLevel); ++i) {
    SCOPED_TRACE(topLevel[i].caption);
    // Checks identity as well as caption, so two actions with swapped captions would be noticed.
    EXPECT_EQ(bar[static_cast<qsizetype>(i)], topLevel[i].action);
    EXPECT_EQ(bar[static_cast<qsizetype>(i)]->text().toStdString(), topLevel[i].caption);
    EXPECT_EQ(topLevel[i].action->isEnabled(), topLevel[i].enabled);
    EXPECT_TRUE(topLevel[i].action->shortcut().isEmpty());
    // Only "&Mask Icon" opens a submenu; the others act when clicked.
    EXPECT_EQ(topLevel[i].action->menu() != nullptr, topLevel[i].action == form->MaskIcon1);
  }
  const QList<QAction*> sub = form->MaskIcon1Menu->actions();
  ASSERT_EQ(sub.size(), 2);
  EXPECT_EQ(sub[0], form->Selectcolor1);
  EXPECT_EQ(sub[0]->text().toStdString(), "&Select color from picture");
  EXPECT_EQ(sub[1], form->Painttotoggletransparency1);
  EXPECT_EQ(sub[1]->text().toStdString(), "&Paint to toggle transparency");
  // The sub-items are enabled even without a picture; it is their disabled parent item that keeps
  // the user from reaching them.
  EXPECT_TRUE(sub[0]->isEnabled() && sub[1]->isEnabled());
}

TEST_F(MainFormTest, ClickingATopLevelItemRunsItsCommandAtOnce) {
  Create();
  ASSERT_NO_FATAL_FAILURE(Show());
  QMenuBar* bar = form->menuBar();
  // Disabled before a picture is accepted: a click does nothing.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(form->SaveICO1).center());
  EXPECT_TRUE(script.saveAsked.empty());
  // A queued nullopt means the user cancels. That differs from an empty queue, which reports an
  // unexpected dialog as a failure.
  script.openAnswers.push_back(std::nullopt);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(form->OpenBMP1).center());
  EXPECT_EQ(script.openAsked.size(), 1u);
  // An empty queue shows that the cancel was really consumed by the dialog.
  EXPECT_TRUE(script.openAnswers.empty());
}

TEST_F(MainFormTest, NoMenuBarItemStaysHighlightedUnderAnErrorBox) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  ASSERT_NO_FATAL_FAILURE(Show());
  QMenuBar* bar = form->menuBar();
  // The bytes are a good picture; the name alone makes the load fail, which brings up the error
  // box in the middle of the click.
  script.openAnswers.push_back(WriteBmp("s.dib", Bmp16()));
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(form->OpenBMP1).center());
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_EQ(script.errors[0].text, "Unknown picture file extension (.dib).");
  // The fake records the active item inside ShowError, that is, at the moment the box would be on
  // screen and not after the click has finished.
  EXPECT_EQ(script.errors[0].highlightedMenuItem, nullptr);
  // Nor is the bar left open: passing over "&Mask Icon" afterwards does not drop its menu.
  QTest::mouseMove(bar, bar->actionGeometry(form->MaskIcon1).center());
  // Gives a menu that was about to drop down the chance to do so before the check.
  QCoreApplication::processEvents();
  EXPECT_FALSE(form->MaskIcon1Menu->isVisible());
  // Matters when the check above fails: an open popup would otherwise hold on to mouse input.
  form->MaskIcon1Menu->hide();
}

TEST_F(MainFormTest, HoveringMenuItemsLeavesTheStatusText) {
  Create();
  ASSERT_NO_FATAL_FAILURE(Show());
  // What a menu sends while the pointer passes over items without a status tip.
  QStatusTipEvent tip(QString{});
  // QMainWindow's default handling would pass the empty tip on to the status bar as a message.
  // sendEvent delivers at once, so the result can be checked straight away.
  QApplication::sendEvent(form.get(), &tip);
  EXPECT_EQ(form->StatusText(), msg::kStatusFirst);
  EXPECT_TRUE(form->StatusBar1->currentMessage().isEmpty());
}

TEST_F(MainFormTest, StartsEmptyWithoutAnArgument) {
  Create();
  EXPECT_EQ(form->StatusText(), msg::kStatusFirst);
  EXPECT_EQ(form->Core().EditMode(), EditMode::NoPicture);
  EXPECT_EQ(form->Core().SwatchColor(), clWhite);
  EXPECT_EQ(form->Panel2->Color(), QColor(255, 255, 255));
  EXPECT_EQ(form->Core().BackColor(), clWhite);
  EXPECT_TRUE(form->Core().WorkingCopy().IsEmpty());
  // isHidden() rather than isVisible(): the window has not been shown here, and isVisible() is
  // false for every child of a window that is not on screen.
  EXPECT_FALSE(form->Image2->isHidden());
  EXPECT_EQ(form->Image2->cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(EditingMenusDisabled(*form));
  EXPECT_TRUE(script.errors.empty());
}

TEST_F(MainFormTest, StartUpLoadsTheFirstArgumentOrIgnoresIt) {
  std::filesystem::create_directory(dir.File("a folder"));
  struct Case {
    const char* what;
    std::string argument;
    bool accepted;
    std::string error;  // the error box's text, empty when none is shown
  };
  // A folder and a missing file are passed over in silence, while an existing file with an unknown
  // extension is tried and ends in an error box.
  const Case cases[] = {
      {"a path with blanks", WriteBmp("my sample 16.bmp", Bmp16()), true, ""},
      {"a 256-colour picture", WriteBmp("s.bmp", Bmp256()), true, ""},
      {"a folder", dir.File("a folder"), false, ""},
      {"a missing file", dir.File("missing.bmp"), false, ""},
      {"an unknown extension", WriteBmp("picture.dib", Bmp16()), false,
       "Unknown picture file extension (.dib)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigned in place because the fake dialogs hold a reference to this object; clearing it
    // keeps the errors of one case out of the next.
    script = {};
    Create(c.argument);
    if (c.error.empty()) {
      EXPECT_TRUE(script.errors.empty());
    } else {
      ASSERT_EQ(script.errors.size(), 1u);
      EXPECT_EQ(script.errors[0].caption, "Glyphwright");
      EXPECT_EQ(script.errors[0].text, c.error);
      EXPECT_FALSE(script.errors[0].windowVisible);  // shown before the window appears
      // The name is kept even though the load failed.
      EXPECT_EQ(form->Core().SourceFileName(), c.argument);
    }
    EXPECT_EQ(form->Core().PictureValid(), c.accepted);
    EXPECT_EQ(form->StatusText(), c.accepted ? msg::kStatusLoaded : msg::kStatusFirst);
    // Picks the predicate that fits the case. Comparing EditingMenusEnabled with c.accepted would
    // let a half-enabled menu bar pass for a rejected file, because it returns false there too.
    EXPECT_EQ(c.accepted ? EditingMenusEnabled(*form) : EditingMenusDisabled(*form), true);
    if (c.accepted) {
      EXPECT_EQ(form->Core().WorkingCopy().Width(), form->Core().Source().Width());
      ExpectViewFollowsMask(*form);
    }
    // Start-up goes on whatever happened to the load.
    ASSERT_NO_FATAL_FAILURE(Show());
    EXPECT_TRUE(form->isVisible());
  }
}

TEST_F(MainFormTest, MaskingCommandsSetModeCursorAndStatus) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  EXPECT_EQ(form->StatusText(), msg::kStatusLoaded);

  form->Selectcolor1->trigger();
  EXPECT_EQ(form->Core().EditMode(), EditMode::SelectingColour);
  EXPECT_EQ(form->Image2->cursor().shape(), Qt::CrossCursor);
  EXPECT_EQ(form->StatusText(), msg::kStatusSelectColor);

  // The second round starts in PaintReady already: the command is no toggle, and choosing it again
  // must leave the same state behind.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    form->Painttotoggletransparency1->trigger();
    EXPECT_EQ(form->Core().EditMode(), EditMode::PaintReady);
    EXPECT_EQ(form->Image2->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(form->StatusText(), msg::kStatusPaint);
    // 50 lies outside both kinds of picture, whose cells end at 31 or 47, so the remembered last
    // cell equals no real cell before the first stroke.
    EXPECT_EQ(form->Core().LastCellX(), 50);
    EXPECT_EQ(form->Core().LastCellY(), 50);
  }
  // Only the main window's own cursor is the cross's business.
  EXPECT_EQ(form->Image1->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(form->Panel2->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(MainFormTest, DisabledCommandsDoNothingBeforeAPictureIsAccepted) {
  Create();
  // QAction::trigger() does nothing on a disabled action, so neither handler is reached.
  form->SaveICO1->trigger();
  form->Refresh1->trigger();
  EXPECT_TRUE(script.saveAsked.empty());
  EXPECT_FALSE(form->Image2->isHidden());  // a rebuild would have hidden it
  EXPECT_EQ(form->StatusText(), msg::kStatusFirst);
}

TEST_F(MainFormTest, OpenLoadsTheChosenFileAndRemembersIt) {
  Create();
  const std::string first = WriteBmp("first.bmp", Bmp16());
  std::filesystem::create_directory(dir.File("other"));
  Open(first);
  ASSERT_TRUE(form->Core().PictureValid());
  EXPECT_EQ(form->Core().EditMode(), EditMode::PictureLoaded);
  EXPECT_TRUE(EditingMenusEnabled(*form));
  EXPECT_EQ(form->StatusText(), msg::kStatusLoaded);
  // The preview is centred in a square of 64: a 32-pixel picture starts at (64 - 32) / 2 = 16, a
  // 48-pixel one at 8 and a 64-pixel one at 0.
  EXPECT_EQ(form->Image1->geometry(), QRect(16, 16, 32, 32));
  EXPECT_FALSE(form->Image2->isHidden());
  ExpectViewFollowsMask(*form);
  ASSERT_EQ(script.openAsked.size(), 1u);
  EXPECT_EQ(script.openAsked[0].Filter, msg::kOpenFilter);
  EXPECT_FALSE(script.openAsked[0].OverwritePrompt);
  // With no argument and nothing opened yet, the dialog has no name to start from.
  EXPECT_EQ(script.openAsked[0].FileName, "");

  // A second picture from another folder: the dialog opens on the first, the folder of
  // the confirmed file becomes current, and the marks of the first picture are gone.
  form->Core().ToggleCell(3, 4);
  const std::string second = dir.File("other/second.bmp");
  WriteFileBytes(second, BuildBmp(Bmp256()));
  Open(second);
  EXPECT_EQ(script.openAsked[1].FileName, first);
  // The current folder belongs to the whole process and is compared in canonical form, since the
  // temporary folder may be reached through a link.
  EXPECT_EQ(std::filesystem::current_path().string(), Canonical(dir.File("other")));
  // Cell 3,4 exists in the larger picture as well, so an unmarked cell here means the mask was
  // cleared, not that the cell fell outside it.
  EXPECT_FALSE(form->Core().Mask().IsMarked(3, 4));
  EXPECT_EQ(form->Image1->geometry(), QRect(8, 8, 48, 48));
  ExpectViewFollowsMask(*form);
}

TEST_F(MainFormTest, CancelledOpenKeepsTheModeButResetsCursorAndRebuilds) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  form->Painttotoggletransparency1->trigger();
  form->Core().MarkMatchingCells(5, 6);  // marks the view does not show yet
  // Taken after the set-up, so that just the cancelled open is counted.
  const int rebuilds = form->rebuilds;
  script.openAnswers.push_back(std::nullopt);
  form->OpenBMP1->trigger();
  // Mode and status stay on painting while the cursor goes back to the arrow, so after a cancelled
  // open the cursor no longer tells which mode is active.
  EXPECT_EQ(form->Core().EditMode(), EditMode::PaintReady);
  EXPECT_EQ(form->StatusText(), msg::kStatusPaint);
  EXPECT_EQ(form->Image2->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(form->rebuilds, rebuilds + 1);
  // The marks set behind the view's back are visible now, which shows that the rebuild read the
  // current mask.
  ExpectViewFollowsMask(*form);
}

TEST_F(MainFormTest, RejectedLoadAfterAnAcceptedOneHidesTheViewOnly) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  form->Selectcolor1->trigger();
  form->Core().ToggleCell(1, 2);
  BmpSpec big = Bmp256();
  // At 64 x 64 the file can be read but is not an accepted size. It is therefore loaded and judged
  // invalid, with no exception on the way.
  big.width = big.height = 64;
  Open(WriteBmp("big.bmp", big));
  EXPECT_FALSE(form->Core().PictureValid());
  EXPECT_EQ(form->StatusText(), msg::kStatusInvalid);
  EXPECT_EQ(form->Image1->geometry(), QRect(0, 0, 64, 64));  // the preview shows it
  EXPECT_EQ(form->Core().Source().Width(), 64);
  EXPECT_TRUE(form->Image2->isHidden());
  // A rejected picture does not disable the menus again once an earlier one has enabled them, so
  // the commands must cope with an invalid picture themselves.
  EXPECT_TRUE(EditingMenusEnabled(*form));
  EXPECT_EQ(form->Core().EditMode(), EditMode::SelectingColour);
  // Marks are dropped for an accepted picture; a rejected one leaves the old mask and mode in
  // place.
  EXPECT_TRUE(form->Core().Mask().IsMarked(1, 2));
}

TEST_F(MainFormTest, FailedOpenShowsTheErrorAndSkipsTheLaterSteps) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  form->Painttotoggletransparency1->trigger();
  // Baseline for showing that the failed open caused no rebuild.
  const int rebuilds = form->rebuilds;
  Open(WriteBmp("s.dib", Bmp16()));
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_EQ(script.errors[0].caption, "Glyphwright");
  EXPECT_EQ(script.errors[0].text, "Unknown picture file extension (.dib).");
  // The exception strikes after the new name is stored and the old picture has lost its validity,
  // so the core is already invalid while the view still looks as before. A merely rejected
  // picture, by contrast, hides the view and changes the status text.
  EXPECT_FALSE(form->Core().PictureValid());
  EXPECT_EQ(form->Core().SourceFileName(), dir.File("s.dib"));
  // Neither the cursor reset nor the rebuild ran: the view still shows the last copy.
  EXPECT_EQ(form->Image2->cursor().shape(), Qt::CrossCursor);
  EXPECT_EQ(form->rebuilds, rebuilds);
  EXPECT_FALSE(form->Image2->isHidden());
  EXPECT_EQ(form->StatusText(), msg::kStatusPaint);
}

TEST_F(MainFormTest, SaveWritesTheIconAndEndsEditing) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp256()));
  form->Painttotoggletransparency1->trigger();
  // The target gets a folder of its own, so that a leftover temporary file would show up in the
  // count below.
  std::filesystem::create_directory(dir.File("out"));
  // No extension is added to a name typed without one.
  const std::string target = dir.File("out/icon");
  script.saveAnswers.push_back(target);
  form->SaveICO1->trigger();
  ASSERT_TRUE(script.errors.empty()) << script.errors[0].text;
  ASSERT_EQ(script.saveAsked.size(), 1u);
  EXPECT_EQ(script.saveAsked[0].Filter, msg::kSaveFilter);
  EXPECT_TRUE(script.saveAsked[0].OverwritePrompt);
  // The size follows from the icon format for 48 x 48 at 256 colours: 6 + 16 bytes of directory, a
  // 40-byte header, 256 * 4 = 1024 for the colour table, 48 * 48 = 2304 for the pixels and 48 rows
  // of 8 bytes = 384 for the mask. A mask row needs 6 bytes and is padded to a multiple of 4.
  EXPECT_EQ(std::filesystem::file_size(target), 3774u);
  EXPECT_FALSE(std::filesystem::exists(target + ".ico"));
  EXPECT_EQ(std::filesystem::current_path().string(), Canonical(dir.File("out")));
  EXPECT_EQ(form->StatusText(), msg::kStatusSaved);
  // Saving ends the paint mode, and the cursor returns to the arrow with it.
  EXPECT_EQ(form->Core().EditMode(), EditMode::IconSaved);
  EXPECT_EQ(form->Image2->cursor().shape(), Qt::ArrowCursor);
  // Nothing but the icon is left in the folder it went to.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("out")),
                          std::filesystem::directory_iterator()),
            1);

  // The dialog opens on the name last chosen in it.
  script.saveAnswers.push_back(std::nullopt);
  // The picture stays valid after a save, so the command asks again.
  form->SaveICO1->trigger();
  EXPECT_EQ(script.saveAsked[1].FileName, target);
}

TEST_F(MainFormTest, TheFirstSaveDialogOpensInTheFolderOfTheOpenedPicture) {
  std::filesystem::create_directory(dir.File("elsewhere"));
  std::filesystem::create_directory(dir.File("pictures"));
  // Qt opens a new file dialog where the last accepted one was; make that another folder.
  {
    QFileDialog earlier;
    // Allows a name that does not exist yet; x.bmp is never written, and a dialog for existing
    // files would refuse it.
    earlier.setFileMode(QFileDialog::AnyFile);
    earlier.setDirectory(QString::fromStdString(dir.File("elsewhere")));
    earlier.selectFile(QString::fromStdString(dir.File("elsewhere/x.bmp")));
    earlier.open();  // not exec(): no modal loop to wait on
    // accept() is protected in QFileDialog, but as a slot it can be called by name through the
    // meta-object system.
    QMetaObject::invokeMethod(&earlier, "accept");
  }
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  const std::string picture = dir.File("pictures/p.bmp");
  WriteFileBytes(picture, BuildBmp(Bmp256()));
  // Goes through the menu command, because confirming a file there is what has to steer the later
  // save dialog away from "elsewhere".
  Open(picture);
  ASSERT_TRUE(form->Core().PictureValid());

  // A real Qt dialog is needed here: the fake just records the settings and would not show which
  // folder Qt ends up in.
  QFileDialog dialog;
  ui::PrepareFileDialog(dialog, form->SaveDialog1, true);
  EXPECT_EQ(Canonical(dialog.directory().absolutePath().toStdString()),
            Canonical(dir.File("pictures")));
}

TEST_F(MainFormTest, CancelledOrFailedSaveChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  form->Selectcolor1->trigger();
  // A folder already bearing the target's name makes the write fail.
  std::filesystem::create_directory(dir.File("taken"));
  struct Case {
    const char* what;
    std::optional<std::string> answer;
    std::string error;
  };
  const Case cases[] = {{"cancelled", std::nullopt, ""},
                        {"target is a folder", dir.File("taken"), "File access denied."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The window is kept between the cases, so its mode from the first must survive for the
    // second; the error list alone is reset.
    script.errors.clear();
    script.saveAnswers.push_back(c.answer);
    form->SaveICO1->trigger();
    if (c.error.empty()) {
      EXPECT_TRUE(script.errors.empty());
    } else {
      ASSERT_EQ(script.errors.size(), 1u);
      EXPECT_EQ(script.errors[0].text, c.error);
    }
    EXPECT_EQ(form->Core().EditMode(), EditMode::SelectingColour);
    EXPECT_EQ(form->StatusText(), msg::kStatusSelectColor);
    // The cross stays, unlike after a cancelled open, which resets the cursor.
    EXPECT_EQ(form->Image2->cursor().shape(), Qt::CrossCursor);
  }
}

TEST_F(MainFormTest, SaveWithoutAValidPictureAsksNothingAndWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  BmpSpec wrong = Bmp16();
  wrong.bitCount = 8;  // 32 x 32 at 256 colours is not one of the two kinds
  Open(WriteBmp("wrong.bmp", wrong));
  ASSERT_FALSE(form->Core().PictureValid());
  // Still works because the menus stay enabled after the rejection. It also replaces the status
  // text, so the invalid message checked below must come from the save command.
  form->Selectcolor1->trigger();
  // Taken after wrong.bmp is written, so any difference afterwards comes from the save.
  const std::string listing = dir.Listing();
  form->SaveICO1->trigger();
  EXPECT_TRUE(script.saveAsked.empty());
  EXPECT_EQ(form->StatusText(), msg::kStatusInvalid);
  EXPECT_EQ(form->Core().EditMode(), EditMode::SelectingColour);
  EXPECT_EQ(dir.Listing(), listing);
}

TEST_F(MainFormTest, ColourDialogOpensOnItsOwnColourAndRecoloursTheView) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  ASSERT_NO_FATAL_FAILURE(Show());
  // Marks the first and the last cell of the 32 x 32 picture, so that a new background colour has
  // something to show in the view.
  form->Core().ToggleCell(0, 0);
  form->Core().ToggleCell(31, 31);
  const TColor red = RGB(255, 0, 0), teal = RGB(0, 128, 128);

  // A click on the swatch's rim, outside the preview.
  script.colorAnswers.push_back(red);
  QTest::mouseClick(form->Panel2, Qt::LeftButton, {}, QPoint(2, 2));
  ASSERT_EQ(script.colorOffered.size(), 1u);
  // The dialog remembers its own colour, which starts as black and follows the last confirmed
  // choice, while the swatch starts as white.
  EXPECT_EQ(script.colorOffered[0], clBlack);  // not the white of the swatch
  EXPECT_EQ(form->Core().SwatchColor(), red);
  EXPECT_EQ(form->Panel2->Color(), QColor(255, 0, 0));
  EXPECT_EQ(form->Core().BackColor(), red);
  ExpectViewFollowsMask(*form);

  // A click on the preview: the dialog now opens on red; cancelling changes nothing.
  const int rebuilds = form->rebuilds;
  script.colorAnswers.push_back(std::nullopt);
  QTest::mouseClick(form->Image1, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(script.colorOffered.size(), 2u);
  EXPECT_EQ(script.colorOffered[1], red);
  EXPECT_EQ(form->Core().SwatchColor(), red);
  // A cancelled choice must not even rebuild; comparing the pictures could not reveal that, since
  // the result would look the same.
  EXPECT_EQ(form->rebuilds, rebuilds);

  script.colorAnswers.push_back(teal);
  QTest::mouseClick(form->Image1, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(form->Core().SwatchColor(), teal);
  EXPECT_EQ(form->Panel2->Color(), QColor(0, 128, 128));
  // BackColor keeps the exact colour chosen, while marked cells hold the nearest entry of the
  // picture's colour table.
  EXPECT_EQ(form->Core().BackColor(), teal);
  ExpectViewFollowsMask(*form);
  // Choosing a background leaves the editing mode alone.
  EXPECT_EQ(form->Core().EditMode(), EditMode::PictureLoaded);
}

TEST_F(MainFormTest, ColourChosenWithoutAValidPictureWaitsForTheNextRebuild) {
  Create();
  script.colorAnswers.push_back(RGB(0, 0, 255));
  // Calls the handler directly, since the window is not on screen to be clicked.
  form->Panel2Click();
  EXPECT_EQ(form->Core().SwatchColor(), RGB(0, 0, 255));
  // The swatch takes the colour at once, but BackColor is updated in a rebuild with a valid
  // picture. Without one, the rebuild just hides the view.
  EXPECT_EQ(form->Core().BackColor(), clWhite);
  EXPECT_TRUE(form->Image2->isHidden());
}

TEST_F(MainFormTest, RefreshRebuildsTheViewFromTheMask) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  form->Core().MarkMatchingCells(7, 8);  // marks the view does not show yet
  // Marking changes the mask alone; the working copy catches up when this command rebuilds it.
  form->Refresh1->trigger();
  ExpectViewFollowsMask(*form);
}

TEST_F(MainFormTest, AboutShowsTheAboutBox) {
  Create();
  // Local to the test body, so it is destroyed before the fixture lets go of the window passed to
  // it.
  ui::TForm2 about(form.get());
  form->SetAboutBox(&about);
  form->About1->trigger();
  ASSERT_EQ(script.aboutShown.size(), 1u);
  EXPECT_EQ(script.aboutShown[0], &about);
  EXPECT_FALSE(about.isVisible());  // the fake never runs the modal
}

// Repacks the colour from TColor, which has red in its lowest byte, into Qt's order. qRgb sets
// alpha to 255, as pixel() reports for Format_RGB32, so the two can be compared directly.
QRgb ShownColour(const Picture& picture, int x, int y) {
  const TColor c = picture.Pixel(x, y);
  return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

TEST_F(MainFormTest, DrawsTheViewEnlargedWithoutSmoothingAndThePreviewAsIs) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp256()));
  // One marked cell makes the copy differ from the source, so the grabs can tell which picture
  // each control draws.
  form->Core().ToggleCell(10, 20);
  form->Refresh1->trigger();
  ASSERT_NO_FATAL_FAILURE(Show());
  const Picture& copy = form->Core().WorkingCopy();
  const Picture& source = form->Core().Source();
  // Confirms that the mark has reached the copy before any pixels are compared.
  ASSERT_EQ(copy.Pixel(10, 20),
            copy.ColorTable()[static_cast<std::size_t>(copy.NearestIndex(clWhite))]);

  const QImage view = form->Image2->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Also requires one image pixel per widget pixel; the coordinate sums below depend on that.
  ASSERT_EQ(view.size(), QSize(266, 266));
  // Every view pixel shows its own cell or, on a border between cells, a neighbour:
  // never a blend of the two.
  for (int y = 0; y < 266; ++y)
    for (int x = 0; x < 266; ++x) {
      // Maps a view pixel to its cell. A cell is 266 / 48, about 5.5 pixels wide, so x = 5 gives
      // 240 / 266 = 0 and x = 6 gives 288 / 266 = 1.
      const int cx = x * 48 / 266, cy = y * 48 / 266;
      bool found = false;
      for (int dx = -1; dx <= 1 && !found; ++dx)
        for (int dy = -1; dy <= 1 && !found; ++dy) {
          // Clamping keeps the neighbours of the outermost cells within 0 to 47.
          const int nx = std::clamp(cx + dx, 0, 47), ny = std::clamp(cy + dy, 0, 47);
          found = view.pixel(x, y) == ShownColour(copy, nx, ny);
        }
      ASSERT_TRUE(found) << x << "," << y;
    }
  // The neighbour rule above would tolerate a picture shifted by one cell, so the centre of each
  // cell must match exactly. Centres lie at (2c + 1) / 96 of the width: cell 0 is sampled at 266 /
  // 96 = 2, cell 47 at 95 * 266 / 96 = 263.
  for (int cy = 0; cy < 48; ++cy)
    for (int cx = 0; cx < 48; ++cx)
      ASSERT_EQ(view.pixel((2 * cx + 1) * 266 / 96, (2 * cy + 1) * 266 / 96),
                ShownColour(copy, cx, cy))
          << cx << "," << cy;

  const QImage preview = form->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The preview is drawn at one pixel per cell, so its coordinates are the source's own.
  ASSERT_EQ(preview.size(), QSize(48, 48));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x)
      ASSERT_EQ(preview.pixel(x, y), ShownColour(source, x, y)) << x << "," << y;  // no mark
}

TEST_F(MainFormTest, DispatcherTurnsEveryFailureIntoTheErrorBox) {
  Create();
  struct Case {
    const char* what;
    std::function<void()> fail;
    std::string text;
  };
  // Covers the program's own exception type and a plain standard one; both must end in the same
  // kind of box.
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
    script.errors.clear();
    // Dispatch runs the function and catches what it throws. An exception that got past it would
    // end the test here, before the box is checked.
    form->Dispatch(c.fail);
    ASSERT_EQ(script.errors.size(), 1u);
    EXPECT_EQ(script.errors[0].caption, "Glyphwright");
    // The expected text is the exception's message with one full stop added.
    EXPECT_EQ(script.errors[0].text, c.text);
  }
}

}  // namespace
}  // namespace gw::test
