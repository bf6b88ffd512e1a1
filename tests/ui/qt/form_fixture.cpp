/*
 * Stands in for the user in the window tests: a faked modal counts that it was asked and replies
 * at once, mostly from the front of a queue the test filled beforehand, so nothing waits for
 * input. The window and its dialogs write to one shared script, which the test reads afterwards.
 */
#include "form_fixture.h"

#include <QMenuBar>
#include <QTest>

namespace gw::test {

namespace {

// The next answer, or a failure when the test gave none.
template <class T>
std::optional<T> Answer(std::deque<std::optional<T>>& answers) {
  EXPECT_FALSE(answers.empty()) << "a dialog nobody expected";
  // EXPECT does not leave the function, so this return is what keeps front() from running on an
  // empty deque, which is undefined.
  if (answers.empty()) return std::nullopt;
  const std::optional<T> next = answers.front();
  answers.pop_front();
  return next;
}

}  // namespace

std::optional<std::string> QtFakeDialogs::OpenFileName(const ui::FileDialogRequest&) {
  ++modals_.openAsked;
  return Answer(modals_.openAnswers);
}

std::optional<std::string> QtFakeDialogs::SaveFileName(const ui::FileDialogRequest&) {
  ++modals_.saveAsked;
  return std::nullopt;
}

bool QtFakeDialogs::ConfirmDiscardMarks() {
  ++modals_.discardAsked;
  if (modals_.discardAnswers.empty()) {
    ADD_FAILURE() << "unexpected discard question";
    return false;
  }
  const bool answer = modals_.discardAnswers.front();
  modals_.discardAnswers.pop_front();
  return answer;
}

std::optional<TColor> QtFakeDialogs::ChooseColor(TColor) {
  ++modals_.colorAsked;
  return Answer(modals_.colorAnswers);
}

void RecordingWindow::ShowError(const std::string& caption, const std::string& text) {
  EXPECT_EQ(caption, "Glyphwright");
  // The state is copied while the box would be up; a test looking after the call could find the
  // highlight or capture already gone.
  modals_.errors.push_back({text, isVisible(), menuBar()->activeAction(), Image2->HasCapture()});
}

// A second call replaces the window, but script keeps its counts and queues.
void WindowTest::Create(const std::string& firstArgument) {
  // As start-up does it: the creation's errors go through the dispatcher too.
  window = std::make_unique<RecordingWindow>(script);
  ui::TForm1& form = window->Form();
  form.Dispatch([&] { form.FormCreate(firstArgument); });
}

void WindowTest::CreateLoaded(const BmpSpec& spec, const std::string& name) {
  Create(WriteBmp(name, spec));
  ASSERT_TRUE(window->Core().PictureValid() && script.errors.empty());
}

void WindowTest::Show() {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

std::string WindowTest::WriteBmp(const std::string& name, const BmpSpec& spec) {
  const std::string path = dir.File(name);
  WriteFileBytes(path, BuildBmp(spec));
  return path;
}

}  // namespace gw::test
