#include "form_fixture.h"

#include <QMenuBar>
#include <QTest>

namespace gw::test {

namespace {

template <class T>
std::optional<T> Answer(std::deque<std::optional<T>>& answers) {
  if (answers.empty()) {
    ADD_FAILURE() << "a dialog nobody expected";
    return std::nullopt;
  }
  std::optional<T> answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

}  // namespace

std::optional<std::string> QtFakeDialogs::OpenFileName(const ui::FileDialogRequest&) {
  ++script_.openAsked;
  return Answer(script_.openAnswers);
}

std::optional<std::string> QtFakeDialogs::SaveFileName(const ui::FileDialogRequest&) {
  ++script_.saveAsked;
  return Answer(script_.saveAnswers);
}

std::optional<TColor> QtFakeDialogs::ChooseColor(TColor) {
  ++script_.colorAsked;
  return Answer(script_.colorAnswers);
}

void QtFakeDialogs::ShowError(const std::string&, const std::string& text) {
  auto* owner = owner_ ? qobject_cast<QMainWindow*>(owner_->window()) : nullptr;
  script_.errors.push_back(
      {text, owner && owner->isVisible(), owner ? owner->menuBar()->activeAction() : nullptr});
}

void WindowTest::Create(const std::string& firstArgument) {
  window = std::make_unique<CountingWindow>(std::make_unique<QtFakeDialogs>(script));
  window->Form().Dispatch(&ui::TForm1::FormCreate, firstArgument);
}

void WindowTest::CreateLoaded(const BmpSpec& spec, const std::string& name) {
  Create(WriteBmp(name, spec));
  ASSERT_TRUE(script.errors.empty()) << script.errors[0].text;
  ASSERT_TRUE(window->Core().PictureValid);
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
