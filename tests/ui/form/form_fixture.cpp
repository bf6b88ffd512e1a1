/*
 * Drives the form without real windows. A test queues answers in the script, a handler runs
 * through Dispatch, and FakeDialogs records each request and hands back the next answer, while the
 * recording view collects what the form reports. Create must come before the other helpers that
 * use the form.
 */
#include "form_fixture.h"

namespace gw::test {

namespace {

// An empty optional in the queue is a scripted cancel. An exhausted queue fails the test and also
// returns an empty optional, so the handler can still finish.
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

void FakeDialogs::Shown() {
  // Each dialog calls this before anything else, so the mode recorded is the one in force as the
  // dialog comes up.
  if (form_) script_.strokeHeldUnderModal.push_back(form_->Core().EditMode() == EditMode::Painting);
}

std::optional<std::string> FakeDialogs::OpenFileName(const ui::FileDialogRequest& request) {
  Shown();
  script_.openAsked.push_back(request);
  return Next(script_.openAnswers, "open dialog");
}

std::optional<std::string> FakeDialogs::SaveFileName(const ui::FileDialogRequest& request) {
  Shown();
  script_.saveAsked.push_back(request);
  return Next(script_.saveAnswers, "save dialog");
}

std::optional<TColor> FakeDialogs::ChooseColor(TColor initial) {
  Shown();
  script_.colorOffered.push_back(initial);
  return Next(script_.colorAnswers, "colour dialog");
}

void FakeDialogs::ShowAbout() {
  Shown();
  ++script_.aboutShown;
}

bool FakeDialogs::ConfirmDiscardMarks() {
  Shown();
  ++script_.discardAsked;
  // Answers here are plain bools, so Next does not fit; an unexpected question fails the test and
  // goes back.
  if (script_.discardAnswers.empty()) {
    ADD_FAILURE() << "unexpected discard question";
    return false;
  }
  const bool answer = script_.discardAnswers.front();
  script_.discardAnswers.pop_front();
  return answer;
}

void FormTest::Create(const std::string& firstArgument) {
  // The old form goes before the view it refers to is reset. The new one is given to the dialogs
  // before FormCreate runs, so a dialog raised during start-up can read its mode. The script is
  // not cleared: requests and unused answers carry over to the next form.
  form.reset();
  view = RecordingFormView();
  form = std::make_unique<ui::TForm1>(view, dialogs);
  dialogs.SetForm(form.get());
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
  // The answer must be queued first, because the handler asks for it while it runs.
  script.openAnswers.push_back(path);
  Run(&ui::TForm1::OpenBMP1Click);
}

void FormTest::Save(const std::string& path) {
  script.saveAnswers.push_back(path);
  Run(&ui::TForm1::SaveICO1Click);
}

void FormTest::Mark(int x, int y) {
  // Toggling a marked cell would clear it, so the check makes repeated calls harmless.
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
  // The working copy is compared by table index, so a marked cell can hold only the entry nearest
  // to the background colour.
  const auto back = static_cast<std::uint32_t>(copy.NearestIndex(core.BackColor()));
  for (int x = 0; x < source.Width(); ++x)
    for (int y = 0; y < source.Height(); ++y)
      ASSERT_EQ(copy.RawPixel(x, y), core.Mask().IsMarked(x, y) ? back : source.RawPixel(x, y))
          << x << "," << y;
  // What the view draws: every mark in the background colour itself, whatever the table.
  const Picture& shown = core.ShownCopy();
  // This copy is compared by colour instead, since the background colour may not be in the
  // source's table. The first differing cell ends the check, which avoids a failure for every
  // cell.
  ASSERT_TRUE(shown.IsBitmap());
  ASSERT_EQ(shown.Width(), source.Width());
  ASSERT_EQ(shown.Height(), source.Height());
  for (int x = 0; x < source.Width(); ++x)
    for (int y = 0; y < source.Height(); ++y)
      ASSERT_EQ(shown.Pixel(x, y),
                core.Mask().IsMarked(x, y) ? core.BackColor() : source.Pixel(x, y))
          << x << "," << y;
}

}  // namespace gw::test
