// Files dropped on the main window: opened as "&Open BMP" opens a file confirmed in its
// dialog, through the same steps, texts and error box.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "core/status_texts.h"
#include "form_fixture.h"
#include "support/bmp_builder.h"

namespace gw::test {
namespace {

// Drags are simulated by sending Qt events straight to the form. sendEvent returns only after the
// form has handled the event, so its accepted flag can be read at once.
class DropTest : public FormTest {
 protected:
  static std::unique_ptr<QMimeData> Files(const std::vector<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    // The list keeps the order given, which matters where the first local file is to win.
    data->setUrls(QList<QUrl>(urls.begin(), urls.end()));
    return data;
  }
  static QUrl Local(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
  }
  // A drag entering the window with data, as a file manager starts it; whether the
  // window would take it.
  bool Enter(const QMimeData& data) {
    // The event only points to the data, so the caller keeps it alive; a temporary from Files
    // lasts until the end of the full expression, long enough for both events in Drop.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    return enter.isAccepted();
  }
  // The drag entering and then dropping; whether the drop was taken.
  bool Drop(const QMimeData& data) {
    // A refused drag is never followed by a drop, so a false result from Drop can come from either
    // step.
    if (!Enter(data)) return false;
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    return drop.isAccepted();
  }
};

TEST_F(DropTest, ADroppedPictureOpensAsIfConfirmedInTheOpenDialog) {
  Create();
  form->Core().EnterPaintReady();
  // A folder of its own lets the test see that the drop makes the file's folder the current
  // directory, as checked below.
  std::filesystem::create_directory(dir.File("in"));
  const std::string path = dir.File("in/dropped.bmp");
  WriteFileBytes(path, BuildBmp(Bmp256()));
  ASSERT_TRUE(Drop(*Files({Local(path)})));
  EXPECT_TRUE(script.openAsked.empty());  // no dialog: the drop is the confirmation
  EXPECT_TRUE(script.errors.empty());
  EXPECT_TRUE(form->Core().PictureValid());
  EXPECT_EQ(form->Core().SourceFileName(), path);
  EXPECT_EQ(form->OpenDialog1.FileName, path);
  // The expected path is made canonical because the current directory may be reported with
  // symbolic links resolved.
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir.File("in")));
  EXPECT_EQ(form->StatusText(), msg::kStatusLoaded);
  // The preview is centred on (32, 32): 8 + 48 / 2 here, and 16 + 32 / 2 for the 32-pixel preview
  // in the next test.
  EXPECT_EQ(form->Image1->geometry(), QRect(8, 8, 48, 48));
  EXPECT_FALSE(form->Image2->isHidden());
  EXPECT_EQ(form->Image2->cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(form->SaveICO1->isEnabled());
}

TEST_F(DropTest, OfSeveralFilesTheFirstLocalOneOpens) {
  Create();
  const std::string first = WriteBmp("first.bmp", Bmp16());
  const std::string second = WriteBmp("second.bmp", Bmp256());
  // The remote address comes first, so taking simply the first URL would fail; the two local
  // pictures differ in preview size, so the geometry also tells which one opened.
  ASSERT_TRUE(Drop(*Files({QUrl("https://example.org/remote.bmp"), Local(first), Local(second)})));
  EXPECT_EQ(form->Core().SourceFileName(), first);
  EXPECT_EQ(form->Image1->geometry(), QRect(16, 16, 32, 32));
}

TEST_F(DropTest, AFailingDropShowsTheErrorBoxAndSkipsTheLaterSteps) {
  ASSERT_NO_FATAL_FAILURE(CreateLoaded(Bmp16()));
  form->Painttotoggletransparency1->trigger();
  // Counted after painting mode is entered, so any later rise could only come from the drop.
  const int rebuilds = form->rebuilds;
  // The contents are an ordinary BMP and only the extension is unknown. The drop still counts as
  // taken: acceptance does not depend on the file opening.
  ASSERT_TRUE(Drop(*Files({Local(WriteBmp("s.dib", Bmp16()))})));
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_EQ(script.errors[0].caption, "Glyphwright");
  EXPECT_EQ(script.errors[0].text, "Unknown picture file extension (.dib).");
  // The picture is no longer valid, yet the cursor, rebuild count and status remain those of
  // painting mode.
  EXPECT_FALSE(form->Core().PictureValid());
  EXPECT_EQ(form->Image2->cursor().shape(), Qt::CrossCursor);
  EXPECT_EQ(form->rebuilds, rebuilds);
  EXPECT_EQ(form->StatusText(), msg::kStatusPaint);
}

TEST_F(DropTest, ADragWithoutLocalFilesIsRefused) {
  Create();
  QMimeData text;
  text.setText("not a file");
  EXPECT_FALSE(Enter(text));
  EXPECT_FALSE(Enter(*Files({QUrl("https://example.org/remote.bmp")})));
  EXPECT_EQ(form->Core().SourceFileName(), "");
  EXPECT_EQ(form->StatusText(), msg::kStatusFirst);
}

}  // namespace
}  // namespace gw::test
