/*
 * Checks the About box as a user meets it: its frame, layout, texts and pixels, then its behaviour
 * as a modal dialog with keyboard, mouse, close box and application quit. The fixture builds the
 * components up front, so the static tests can inspect them without showing the box. Showing it
 * modally blocks, so the behavioural tests queue a function on a timer that runs inside the modal
 * loop and has to close the box for the call to return. An owner window with a click counter
 * stands behind the box to show when input is blocked.
 */
#include "ui/qt/about_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

#include "ui/qt/about_artwork.h"
#include "ui/window_texts.h"

namespace gw::qt {
namespace {

// A stand-in for the main window: a top-level window with a button that counts clicks,
// to see whether it takes input while the box is up.
struct Owner {
  // The button is created with the window as its parent, so the window must be constructed first;
  // declaring it before the pointer ensures that. The window also deletes the button.
  Owner() : button(new QPushButton("Open", &window)) {
    window.resize(300, 200);
    button->setGeometry(10, 10, 80, 30);
    window.show();
  }
  QWidget window;
  QPushButton* button;
};

class AboutBoxTest : public ::testing::Test {
 protected:
  // CreateComponents is called here so that tests can read the labels and controls of a box that
  // has not been shown yet.
  AboutBoxTest() : form(std::make_unique<AboutBox>(&owner.window)) { form->CreateComponents(); }

  // Shows the box modally and runs whileShown inside the modal loop. A box that
  // whileShown leaves open is closed afterwards and counted as a failure, so no test can
  // hang on the loop.
  int ShowModalAnd(const std::function<void()>& whileShown, bool expectClosed = true) {
    // A zero timer fires once an event loop runs, which is the one inside ShowModal. Capturing by
    // reference works because ShowModal does not return before the box is closed, so the arguments
    // are still alive when the function runs.
    QTimer::singleShot(0, form.get(), [&] {
      whileShown();
      if (form->isVisible()) {
        // A fatal assertion in whileShown leaves just that function, so the box may still be open
        // here. Passing false for expectClosed suppresses the extra failure but the box is closed
        // all the same.
        if (expectClosed) ADD_FAILURE() << "the box was still open";
        form->close();
      }
    });
    return form->ShowModal();
  }

  // Handles pending events after the key, so that effects which were posted rather than run at
  // once are finished before the caller checks anything.
  static void Press(QWidget* target, Qt::Key key) {
    QTest::keyClick(target, key);
    QCoreApplication::processEvents();
  }

  // Declared before the box, so it is destroyed after it: the box never outlives the window it was
  // given.
  Owner owner;
  std::unique_ptr<AboutBox> form;
};

TEST_F(AboutBoxTest, HasTheFixedDialogFrameAndCaption) {
  EXPECT_EQ(form->windowTitle(), "About Glyphwright");
  EXPECT_EQ(form->size(), QSize(266, 230));
  // Equal minimum and maximum sizes leave a window nothing to be resized to.
  EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "the user cannot resize the box";
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
  EXPECT_FALSE(form->isVisible()) << "created hidden";
}

// A second build would replace the pointers or leave a second set of children behind, so both the
// label's address and the numbers of children are checked after a showing.
TEST_F(AboutBoxTest, ShowingBuildsTheComponentsOnlyOnce) {
  QLabel* const label1 = form->Label1;
  ShowModalAnd([&] { form->Button1->click(); });
  EXPECT_EQ(form->Label1, label1);
  EXPECT_EQ(form->findChildren<QLabel*>().size(), 6);
  EXPECT_EQ(form->findChildren<QLineEdit*>().size(), 1);

  // This box skips the fixture's CreateComponents, so its pointers are still null and ShowModal
  // has to build the parts itself. ShowModalAnd works on the fixture's box, hence the separate
  // timer that closes this one.
  AboutBox fresh;
  EXPECT_EQ(fresh.Button1, nullptr) << "nothing is built before it is needed";
  QTimer::singleShot(0, &fresh, [&] { fresh.close(); });
  fresh.ShowModal();
  ASSERT_NE(fresh.Button1, nullptr);
  EXPECT_EQ(fresh.Button1->text(), "OK");
}

// Positions are relative to the box, so the parent is checked along with them; inside another
// container the same numbers would mean another place.
TEST_F(AboutBoxTest, PlacesEveryComponentAsDesigned) {
  struct Case {
    const char* name;
    QWidget* widget;
    QRect rect;  // width -1: sized to its text
  } cases[] = {
      {"Image1", form->Image1, {0, 0, 266, 180}},    {"Label1", form->Label1, {96, 8, -1, 20}},
      {"Label2", form->Label2, {224, 11, -1, 14}},   {"Label3", form->Label3, {128, 40, -1, 14}},
      {"Label4", form->Label4, {136, 64, -1, 14}},   {"Image2", form->Image2, {32, 16, 32, 32}},
      {"Button1", form->Button1, {96, 200, 75, 25}}, {"Edit1", form->Edit1, {2, 176, 265, 22}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.widget->parentWidget(), form.get());
    EXPECT_EQ(c.widget->pos(), c.rect.topLeft());
    EXPECT_EQ(c.widget->height(), c.rect.height());
    if (c.rect.width() >= 0) {
      EXPECT_EQ(c.widget->width(), c.rect.width());
    } else {
      // The cast holds because the rows with width -1 are the four labels. Their width depends on
      // the font in use, so it is measured from the text instead of being written down.
      auto* label = static_cast<QLabel*>(c.widget);
      EXPECT_EQ(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
      EXPECT_GT(label->width(), 0);
      // QRect::right() is the last column inside the rectangle, so 265 is the last one of a box
      // 266 wide.
      EXPECT_LE(label->geometry().right(), 265) << "the text fits in the box";
    }
  }
}

TEST_F(AboutBoxTest, ShowsTheTextsInTheirFontsAndColours) {
  struct Case {
    const char* name;
    QLabel* label;
    QString text;
    int pixelSize;
    bool bold;
    QColor color;
  } cases[] = {
      {"Label1", form->Label1, "Glyphwright", 16, true, QColor(255, 0, 0)},
      {"Label2", form->Label2, "1.1.00", 11, false, QColor(255, 0, 0)},
      {"Label3", form->Label3, msg::kAboutProductLine, 11, false, QColor(0, 0, 128)},
      {"Label4", form->Label4, msg::kAboutCredit, 11, false, QColor(0, 0, 128)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.label->text(), c.text);
    EXPECT_EQ(c.label->font().pixelSize(), c.pixelSize);
    EXPECT_EQ(c.label->font().bold(), c.bold);
    // A label paints its text with the WindowText role, so that is the entry to compare.
    EXPECT_EQ(c.label->palette().color(QPalette::WindowText), c.color);
    EXPECT_TRUE(c.label->autoFillBackground()) << "labels are opaque";
  }
  EXPECT_FALSE(form->Label3->text().isEmpty());
  EXPECT_FALSE(form->Label4->text().isEmpty());
  EXPECT_EQ(form->font().pixelSize(), 11);
  EXPECT_EQ(form->Button1->text(), "OK");
  EXPECT_TRUE(form->Button1->isDefault());
  // Read-only rather than disabled: the text can still take the focus, be selected and be copied,
  // which another test relies on.
  EXPECT_TRUE(form->Edit1->isReadOnly());
  EXPECT_FALSE(form->Edit1->hasFrame());
  EXPECT_EQ(form->Edit1->palette().color(QPalette::Base), QColor(192, 192, 192));
  // No placeholder address: the program has no home page.
  EXPECT_EQ(form->Edit1->text().toStdString(), msg::kAboutEditLine);
  EXPECT_FALSE(form->Edit1->text().contains("example"));
}

// What the box looks like: the picture from the top-left, the window colour right of it,
// the icon through its mask over the picture, the labels as bands, the edit over the
// picture's last rows.
TEST_F(AboutBoxTest, DrawsTheIconThroughItsMaskOverThePicture) {
  // The expected image is put together from the same two sources the box uses, so a change of
  // artwork needs no change here as long as the sizes stay the same.
  const QImage picture = AboutPicture();
  const QImage icon = ProgramIconImage();
  ASSERT_EQ(picture.size(), QSize(250, 180));
  ASSERT_EQ(icon.size(), QSize(32, 32));
  // Grabbing renders the box without showing it. The size check that follows also confirms one
  // image pixel per widget pixel, which the coordinates below need.
  const QImage shot = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), QSize(266, 230));
  const QRgb windowColor = form->palette().color(QPalette::Window).rgb();

  // Text pixels depend on the font, so the labels are left out of this comparison and examined in
  // the next test.
  const QRect labels[] = {form->Label1->geometry(), form->Label2->geometry(),
                          form->Label3->geometry(), form->Label4->geometry()};
  const QRect iconRect = form->Image2->geometry(), editRect = form->Edit1->geometry();
  int transparentCells = 0, opaqueCells = 0;
  // Stops at the picture's height. The picture is 250 wide in a box of 266, so columns 250 to 265
  // must show the window colour.
  for (int y = 0; y < 180; ++y) {
    for (int x = 0; x < 266; ++x) {
      const QPoint p(x, y);
      // The edit begins at row 176 and covers the picture's last four rows, so its pixels are left
      // out here.
      if (editRect.contains(p)) continue;
      bool onLabel = false;
      for (const QRect& r : labels) onLabel = onLabel || r.contains(p);
      if (onLabel) continue;
      // Drops the alpha byte so that just the colour channels are compared, as is done with the
      // expected value.
      const QRgb seen = shot.pixel(p) & 0xFFFFFF;
      QRgb expected = x < 250 ? picture.pixel(p) : windowColor;
      if (iconRect.contains(p)) {
        const QRgb cell = icon.pixel(p - iconRect.topLeft());
        // A clear icon cell keeps the expected value set above, the picture's pixel. The icon sits
        // at (32, 16), so point (40, 20) is looked up as icon cell (8, 4).
        if (qAlpha(cell) == 0) {
          ++transparentCells;
        } else {
          ++opaqueCells;
          expected = cell;
        }
      }
      ASSERT_EQ(seen, expected & 0xFFFFFF) << "at " << x << "," << y;
    }
  }
  // Without both counts an icon that was wholly clear or wholly opaque would pass while testing
  // one of the two branches.
  EXPECT_GT(transparentCells, 0) << "the icon has transparent cells to show the picture through";
  EXPECT_GT(opaqueCells, 0);
}

TEST_F(AboutBoxTest, DrawsTheLabelsAsBandsAndTheEditInSilver) {
  const QImage shot = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb windowColor = form->palette().color(QPalette::Window).rgb() & 0xFFFFFF;
  struct Case {
    const char* name;
    QLabel* label;
    QColor ink;
  } cases[] = {{"Label1", form->Label1, Qt::red},
               {"Label2", form->Label2, Qt::red},
               {"Label3", form->Label3, QColor(0, 0, 128)},
               {"Label4", form->Label4, QColor(0, 0, 128)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cutting the label down to the box keeps the pixel reads inside the grabbed image.
    const QRect r = c.label->geometry() & QRect(0, 0, 266, 230);
    int background = 0, ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) {
        const QRgb seen = shot.pixel(x, y) & 0xFFFFFF;
        if (seen == windowColor) ++background;
        // Counts pixels in the exact text colour. Smoothed edges of letters are a blend and fall
        // into neither count, which is why the checks ask for more than half and more than none.
        if (seen == (c.ink.rgb() & 0xFFFFFF)) ++ink;
      }
    }
    EXPECT_GT(background, r.width() * r.height() / 2) << "the band is the window colour";
    EXPECT_GT(ink, 0) << "the text is drawn in its colour";
  }
  // Right of the text, the edit's rows over the picture are silver.
  const QRgb silver = qRgb(192, 192, 192) & 0xFFFFFF;
  // Rows 176 to 179 are where the edit overlaps the picture; column 250 is within the edit, which
  // starts at 2 and is 265 wide.
  for (int y = 176; y < 180; ++y) EXPECT_EQ(shot.pixel(250, y) & 0xFFFFFF, silver) << y;
}

// Checks blocking from both sides: the same click is lost while the box is up and counted once it
// has gone.
TEST_F(AboutBoxTest, IsModalWithTheFocusOnButton1) {
  int ownerClicks = 0;
  QObject::connect(owner.button, &QPushButton::clicked, [&] { ++ownerClicks; });
  // The click goes to the native window and not to the button, so the point has to be in window
  // coordinates. The button's centre (39, 14) plus its position (10, 10) gives (49, 24).
  const QPoint onButton = owner.button->mapTo(&owner.window, owner.button->rect().center());
  ShowModalAnd([&] {
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), form.get());
    EXPECT_EQ(form->focusWidget(), form->Button1);
    // A click from the window system on the owner does not get through.
    QTest::mouseClick(owner.window.windowHandle(), Qt::LeftButton, {}, onButton);
    // Gives the click a chance to be delivered, so that a count of 0 means it was blocked and not
    // that it was still waiting.
    QCoreApplication::processEvents();
    EXPECT_EQ(ownerClicks, 0);
    form->Button1->click();
  });
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // Repeating the click at the same point also proves that the point was right, without which the
  // 0 above would mean little.
  QTest::mouseClick(owner.window.windowHandle(), Qt::LeftButton, {}, onButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(ownerClicks, 1) << "the owner takes input again once the box is closed";
}

TEST_F(AboutBoxTest, EnterClosesTheBoxFromEitherControl) {
  struct Case {
    const char* what;
    bool tabToEdit;
    Qt::Key key;
  } cases[] = {{"Return on Button1", false, Qt::Key_Return},
               {"Enter on Button1", false, Qt::Key_Enter},
               {"Return on Edit1", true, Qt::Key_Return},
               {"Enter on Edit1", true, Qt::Key_Enter}};
  // The four cases reuse one box, so each relies on a showing starting with the focus on Button1,
  // wherever the one before left it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowModalAnd([&] {
      if (c.tabToEdit) {
        // The focus widget is read again for each key, because Tab has moved it by the time the
        // closing key is sent.
        Press(form->focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(form->focusWidget(), form->Edit1);
      }
      Press(form->focusWidget(), c.key);
      EXPECT_FALSE(form->isVisible());
    });
  }
}

// With two controls in the tab order, the second Tab has to come back to the first.
TEST_F(AboutBoxTest, TabMovesBetweenTheTwoControlsAndEachShowingStartsOnButton1) {
  ShowModalAnd([&] {
    Press(form->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(form->focusWidget(), form->Edit1);
    Press(form->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(form->focusWidget(), form->Button1);
    // The third Tab leaves the focus on Edit1 when the box closes. The next showing can thus tell
    // a reset to Button1 from a focus that merely stayed.
    Press(form->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(form->focusWidget(), form->Edit1);
    form->close();
  });
  ShowModalAnd([&] {
    EXPECT_EQ(form->focusWidget(), form->Button1);
    form->close();
  });
}

// A QDialog closes on Escape by default, so this behaviour has to be overridden. The key is tried
// on both controls because either may be the one to receive it.
TEST_F(AboutBoxTest, EscLeavesTheBoxOpen) {
  ShowModalAnd([&] {
    Press(form->Button1, Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    Press(form->focusWidget(), Qt::Key_Tab);
    Press(form->Edit1, Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    form->Button1->click();
    EXPECT_FALSE(form->isVisible());
  });
}

TEST_F(AboutBoxTest, TheCloseBoxBehavesLikeOkAndTheSameBoxComesBack) {
  const int byOk = ShowModalAnd([&] { form->Button1->click(); });
  const int byCloseBox = ShowModalAnd([&] {
    // What the caption bar's close box sends.
    form->windowHandle()->close();
    // Lets the close request take effect before ShowModalAnd looks at whether the box is still
    // open.
    QCoreApplication::processEvents();
  });
  EXPECT_EQ(byCloseBox, byOk);
  // Rejected is what a QDialog reports when it is simply closed, so callers cannot tell the two
  // ways out apart by the result.
  EXPECT_EQ(byOk, QDialog::Rejected) << "the box has no OK result of its own";
  EXPECT_FALSE(form->isVisible());
  // Closing must hide the box and not delete it. The uses of form after each closing, and the
  // further showing below, depend on that.
  AboutBox* const before = form.get();
  bool shownAgain = false;
  ShowModalAnd([&] {
    shownAgain = form->isVisible();
    form->Button1->click();
  });
  EXPECT_TRUE(shownAgain);
  EXPECT_EQ(form.get(), before);
}

TEST_F(AboutBoxTest, TypingIntoEdit1ChangesNothing) {
  const QString address = form->Edit1->text();
  // Gives Ctrl+V something to insert; with an empty clipboard the paste would change nothing
  // whatever the edit allowed.
  QGuiApplication::clipboard()->setText("pasted");
  ShowModalAnd([&] {
    form->Edit1->setFocus();
    QTest::keyClicks(form->Edit1, "typed");
    // Mixes direct deletion, a paste, a cut and a deletion after selecting everything, and an
    // undo. The text is compared after each key, so a change that a later key reverts is still
    // seen.
    struct Key {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Backspace, {}},          {Qt::Key_Delete, {}},
                {Qt::Key_V, Qt::ControlModifier}, {Qt::Key_A, Qt::ControlModifier},
                {Qt::Key_X, Qt::ControlModifier}, {Qt::Key_Backspace, {}},
                {Qt::Key_Z, Qt::ControlModifier}};
    for (const Key& k : keys) {
      QTest::keyClick(form->Edit1, k.key, k.modifiers);
      EXPECT_EQ(form->Edit1->text(), address) << "after key " << k.key;
    }
    // Selecting and copying still work.
    QTest::keyClick(form->Edit1, Qt::Key_A, Qt::ControlModifier);
    // The clipboard held other text until now, so finding the address there shows that the copy
    // really happened.
    QTest::keyClick(form->Edit1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), address);
    form->close();
  });
  EXPECT_EQ(form->Edit1->text(), address);
}

TEST_F(AboutBoxTest, FirstShowingIsCentredAndLaterOnesWhereTheBoxWasLeft) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Leaves at least 100 pixels to spare in each direction, so that moving the box by -40 and +30
  // keeps it on the screen.
  ASSERT_GT(screen.width(), 266 + 100);
  ASSERT_GT(screen.height(), 230 + 100);
  QRect first;
  ShowModalAnd([&] {
    // The frame's size is known once the window is really on screen; reading frameGeometry earlier
    // could return the size without a frame.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    first = form->frameGeometry();
    // move() positions the frame's corner for a top-level window, so the later comparison uses
    // frameGeometry as well.
    form->move(first.topLeft() + QPoint(-40, 30));  // the user drags it
    form->close();
  });
  // Centred by its outer size, frame included.
  ASSERT_GT(first.size().width(), form->width());
  // CentredOnScreen works from sizes alone and gives an offset within the screen, so the screen's
  // own corner is added before comparing.
  const ui::TForm2::Point centred = ui::TForm2::CentredOnScreen(
      screen.width(), screen.height(), first.size().width(), first.size().height());
  EXPECT_EQ(first.topLeft(), screen.topLeft() + QPoint(centred.X, centred.Y));
  EXPECT_NE(first.topLeft(), QPoint(253, 166)) << "never at the design position";
  QPoint second;
  ShowModalAnd([&] {
    second = form->frameGeometry().topLeft();
    form->close();
  });
  EXPECT_EQ(second, first.topLeft() + QPoint(-40, 30));
}

// Registered separately, on an offscreen screen smaller than the box.
TEST(SmallScreenAboutBox, FirstShowingSitsAtTheScreensCorner) {
  // Under an ordinary run the screen is larger than the box and the assertions below could not
  // hold, so the test is skipped and not failed.
  if (!qEnvironmentVariable("QT_QPA_PLATFORM").contains("configfile="))
    GTEST_SKIP() << "needs an offscreen screen smaller than the box; CTest gives it one";
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  ASSERT_LT(screen.width(), 266);
  ASSERT_LT(screen.height(), 230);
  AboutBox form;
  // Starts at a value the check would reject on a screen whose corner is (0, 0), so a timer that
  // never ran does not pass unnoticed. Plain centring on a screen 200 wide would give (200 - 266)
  // / 2 = -33, which would push the caption off the left edge.
  QPoint where(-1, -1);
  QTimer::singleShot(0, &form, [&] {
    where = form.frameGeometry().topLeft();
    form.close();
  });
  form.ShowModal();
  EXPECT_EQ(where, screen.topLeft());
}

// Ending the application must also end the nested modal loop, or ShowModal would never return to
// its caller.
TEST_F(AboutBoxTest, QuitWhileShownEndsTheShowingAsIfClosed) {
  struct Case {
    const char* what;
    void (*end)();
  } cases[] = {{"quit, which closes the windows first", [] { QCoreApplication::quit(); }},
               {"exit, which only ends the loops", [] { QCoreApplication::exit(0); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both end the application's loop, so the box must be up inside one.
    bool returned = false, leftVisible = true, closedByGuard = false;
    // Order matters: this runs inside QApplication::exec, queues the ending call, and then enters
    // ShowModal, so the ending call is handled by the inner loop while the box is up.
    QTimer::singleShot(0, form.get(), [&] {
      QTimer::singleShot(0, form.get(), c.end);
      // Should the loop not end, this ends it instead and the test fails.
      QTimer::singleShot(1000, form.get(), [&] {
        // Records whether the box was still open, so that a rescue by this timer is told apart
        // from a showing that ended by itself.
        closedByGuard = form->isVisible();
        form->close();
      });
      form->ShowModal();
      returned = true;
      leftVisible = form->isVisible();
    });
    // Returns after the ending call; the flags start at the failing values, so they also reveal a
    // ShowModal that did not return.
    QApplication::exec();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(closedByGuard);
    EXPECT_FALSE(leftVisible);
    // The next showing still runs its own loop.
    bool shownAgain = false;
    // A leftover quit state would end this loop at once or keep the box from showing, which the
    // flag would reveal.
    ShowModalAnd([&] {
      shownAgain = form->isVisible();
      form->close();
    });
    EXPECT_TRUE(shownAgain);
  }
}

// The second call comes from inside the first one's loop, where the box is already visible, and
// has to fail without opening another loop.
TEST_F(AboutBoxTest, ShowingAVisibleBoxModallyIsRefused) {
  ShowModalAnd([&] {
    try {
      form->ShowModal();
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      // The exception is caught here, within the timer's function, since it must not travel up
      // through Qt's event loop.
      EXPECT_STREQ(e.what(), "Cannot make a visible window modal");
    }
    // The refused call must leave the first showing intact, so the box still has to be closed for
    // the outer ShowModal to return.
    form->close();
  });
}

}  // namespace
}  // namespace gw::qt
