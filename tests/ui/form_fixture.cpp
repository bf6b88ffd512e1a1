/*
 * Defines the fixture's helpers, which write pictures into the temporary folder, bring the window
 * up on them and drive the open command.
 */
#include "form_fixture.h"

#include <QAction>
#include <QTest>

#include "support/bmp_builder.h"

namespace gw::test {

void FormTest::CreateLoaded(const BmpSpec& spec, const std::string& name) {
  Create(WriteBmp(name, spec));
  ASSERT_TRUE(script.errors.empty()) << script.errors[0].text;
  ASSERT_TRUE(form->Core().PictureValid());
}

void FormTest::Show() {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
}

std::string FormTest::WriteBmp(const std::string& name, const BmpSpec& spec) {
  const std::string path = dir.File(name);
  WriteFileBytes(path, BuildBmp(spec));
  return path;
}

void FormTest::Open(const std::string& path) {
  // Queued before the trigger: the command runs inside trigger(), and an empty queue fails the
  // test.
  script.openAnswers.push_back(path);
  form->OpenBMP1->trigger();
}

}  // namespace gw::test
