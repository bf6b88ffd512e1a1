// Files dropped on the main window: opened as "&Open BMP" opens a file confirmed in its
// dialog, through the same steps, texts and error box.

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
#include "format/ani_file.h"
#include "support/bmp_builder.h"
#include "support/icon_builder.h"
#include "support/icon_set_builder.h"
#include "support/pe_builder.h"

namespace gw::test {
namespace {

class DropTest : public WindowTest {
 protected:
  static std::unique_ptr<QMimeData> Files(const std::vector<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(QList<QUrl>(urls.begin(), urls.end()));
    return data;
  }
  static QUrl Local(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
  }
  // A drag entering the window with data, as a file manager starts it; whether the
  // window would take it.
  bool Enter(const QMimeData& data) {
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    return enter.isAccepted();
  }
  // The drag entering and then dropping; whether the drop was taken.
  bool Drop(const QMimeData& data) {
    if (!Enter(data)) return false;
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    return drop.isAccepted();
  }
};

TEST_F(DropTest, ADroppedPictureGoesToTheFormWithoutADialog) {
  Create();
  const std::string path = WriteBmp("dropped.bmp", Bmp256());
  ASSERT_TRUE(Drop(*Files({Local(path)})));
  EXPECT_EQ(script.openAsked, 0);  // no dialog: the drop is the confirmation
  EXPECT_TRUE(script.errors.empty());
  EXPECT_EQ(window->Core().SourceFileName(), path);
  EXPECT_EQ(window->StatusText(), msg::kStatusLoaded);
}

TEST_F(DropTest, OfSeveralFilesTheFirstLocalOneOpens) {
  Create();
  const std::string first = WriteBmp("first.bmp", Bmp16());
  const std::string second = WriteBmp("second.bmp", Bmp256());
  ASSERT_TRUE(Drop(*Files({QUrl("https://example.org/remote.bmp"), Local(first), Local(second)})));
  EXPECT_EQ(window->Core().SourceFileName(), first);
  EXPECT_EQ(window->Image1->geometry(), QRect(16, 16, 32, 32));
}

// The window takes the files Windows keeps icons in as it takes an icon: an animated
// cursor opens on its first frame, a program on its icon.
TEST_F(DropTest, ADroppedAnimatedCursorOrProgramOpensOnItsIcon) {
  for (const ContainerSample& c : ContainerSamples()) {
    SCOPED_TRACE(c.name);
    Create();
    const std::string path = dir.File(c.name);
    WriteFileBytes(path, c.bytes);
    ASSERT_TRUE(Drop(*Files({Local(path)})));
    EXPECT_TRUE(script.errors.empty());
    EXPECT_EQ(window->StatusText(), msg::kStatusLoaded);
    EXPECT_EQ(window->Image1->geometry().size(), QSize(c.size, c.size));
    EXPECT_TRUE(window->SaveICO1->isEnabled());
  }
}

TEST_F(DropTest, ADragWithoutLocalFilesIsRefused) {
  Create();
  QMimeData text;
  text.setText("not a file");
  EXPECT_FALSE(Enter(text));
  EXPECT_FALSE(Enter(*Files({QUrl("https://example.org/remote.bmp")})));
  EXPECT_EQ(window->Core().SourceFileName(), "");
  EXPECT_EQ(window->StatusText(), msg::kStatusFirst);
}

}  // namespace
}  // namespace gw::test
