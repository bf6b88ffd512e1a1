#include "form_fixture.h"

namespace gw::test {

namespace {

template <class T>
std::optional<T> Next(std::deque<std::optional<T>>& answers, const char* what) {
  if (answers.empty()) {
    ADD_FAILURE() << "unexpected " << what;
    return std::nullopt;
  }
  std::optional<T> answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

}  // namespace

std::optional<std::string> FakeDialogs::OpenFileName(const ui::FileDialogRequest& request) {
  script_.openAsked.push_back(request);
  return Next(script_.openAnswers, "open dialog");
}

std::optional<std::string> FakeDialogs::SaveFileName(const ui::FileDialogRequest& request) {
  script_.saveAsked.push_back(request);
  return Next(script_.saveAnswers, "save dialog");
}

std::optional<TColor> FakeDialogs::ChooseColor(TColor initial) {
  script_.colorOffered.push_back(initial);
  return Next(script_.colorAnswers, "colour dialog");
}

void FormTest::Create(const std::string& firstArgument) {
  form.reset();
  view = RecordingFormView();
  form = std::make_unique<ui::TForm1>(view, dialogs);
  Run(&ui::TForm1::FormCreate, firstArgument);
}

void FormTest::CreateLoaded(const BmpSpec& spec, const std::string& name) {
  Create(WriteBmp(name, spec));
  ASSERT_TRUE(view.errors.empty()) << view.errors[0].text;
  ASSERT_TRUE(Core().PictureValid());
}

std::string FormTest::WriteBmp(const std::string& name, const BmpSpec& spec) {
  const std::string path = dir.File(name);
  WriteFileBytes(path, BuildBmp(spec));
  return path;
}

void FormTest::Open(const std::string& path) {
  script.openAnswers.push_back(path);
  Run(&ui::TForm1::OpenBMP1Click);
}

void FormTest::Save(const std::string& path) {
  script.saveAnswers.push_back(path);
  Run(&ui::TForm1::SaveICO1Click);
}

void FormTest::Mark(int x, int y) {
  if (!Marked(x, y)) form->Core().ToggleCell(x, y);
}

bool FormTest::Marked(int x, int y) const {
  return Core().Mask().IsMarked(x, y);
}

void ExpectViewFollowsMask(const IconCore& core) {
  const Picture& source = core.Source();
  const Picture& copy = core.WorkingCopy();
  ASSERT_EQ(copy.Width(), source.Width());
  ASSERT_EQ(copy.Height(), source.Height());
  const auto back = static_cast<std::uint32_t>(copy.NearestIndex(core.BackColor()));
  for (int x = 0; x < source.Width(); ++x)
    for (int y = 0; y < source.Height(); ++y)
      ASSERT_EQ(copy.RawPixel(x, y), core.Mask().IsMarked(x, y) ? back : source.RawPixel(x, y))
          << x << "," << y;
}

}  // namespace gw::test
