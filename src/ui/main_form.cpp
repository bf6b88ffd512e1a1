#include "ui/main_form.h"

#include <filesystem>
#include <system_error>

#include "core/icon_container.h"
#include "core/program_target.h"
#include "platform/errors.h"
#include "platform/paths.h"

namespace gw::ui {

namespace {

// The window writes no program (the converter's rule) and, unlike the converter, no
// resource file either.
bool IsRefusedSaveName(const std::string& path) {
  return IsProgramName(path) || IsResPath(path);
}

GlyphError SaveRefusal(const std::string& path) {
  return GlyphError(FormatMessage(msg::kSaveNotIntoProgram, ExtensionOf(path)));
}

std::string CurrentFolder() {
  std::error_code ignored;
  const std::u8string folder = std::filesystem::current_path(ignored).u8string();
  return std::string(folder.begin(), folder.end());
}

}  // namespace

std::optional<std::string> SaveNameRefusal(const std::string& path) {
  if (!IsRefusedSaveName(path)) return std::nullopt;
  return ErrorBoxText(SaveRefusal(path));
}

TForm1::TForm1(FormView& view, FormDialogs& dialogs)
    : view_(view), dialogs_(dialogs), core_(view) {}

TCursor TForm1::CursorFor(gw::EditMode mode) {
  switch (mode) {
    case gw::EditMode::SelectingColour:
    case gw::EditMode::PaintReady:
    case gw::EditMode::Painting:
      return TCursor::crCross;
    default:
      return TCursor::crDefault;
  }
}

void TForm1::ShowCursorOfMode() {
  view_.SetViewCursor(CursorFor(core_.EditMode()));
}

void TForm1::ShowError(const std::exception& error) {
  view_.ReleasePointer();
  core_.EndStroke();
  view_.ShowError(msg::kApplicationTitle, ErrorBoxText(error));
}

FormDialogs& TForm1::Modal() {
  core_.EndStroke();
  return dialogs_;
}

bool TForm1::MayDiscardMarks() {
  return !core_.MarksChangedSinceSave() || Modal().ConfirmDiscardMarks();
}

void TForm1::ChooseInitialFolder(FileDialogRequest& dialog) {
  // Left to themselves the systems disagree: Qt opens where its last dialog of the
  // process was, Windows in a folder it remembers for the program from earlier runs.
  dialog.InitialFolder = dialog.FileName.empty() ? CurrentFolder() : std::string();
}

// --- Handlers ---

void TForm1::FormCreate(const std::string& firstArgument) {
  core_.StartEditing();
  view_.SetViewCursor(TCursor::crDefault);
  // Anything else (nothing given, a folder, a name that does not exist) is ignored.
  if (!firstArgument.empty() && FileExists(firstArgument)) core_.DoLoadBMP(firstArgument);
}

void TForm1::FormCloseQuery(bool& CanClose) {
  CanClose = MayDiscardMarks();
}

void TForm1::OpenBMP1Click() {
  if (!MayDiscardMarks()) return;
  ChooseInitialFolder(OpenDialog1);
  if (const auto path = Modal().OpenFileName(OpenDialog1))
    OpenConfirmedFile(*path);
  else
    FinishOpen();
}

void TForm1::FormDropFile(const std::string& path) {
  if (!MayDiscardMarks()) return;
  OpenConfirmedFile(path);
}

void TForm1::OpenConfirmedFile(const std::string& path) {
  OpenDialog1.FileName = path;
  // The name last saved belongs to the file opened before.
  SaveDialog1.FileName.clear();
  // Windows' dialogs make the folder current themselves, Qt's and a drop do not.
  MakeFolderCurrent(path);
  core_.DoLoadBMP(path);
  FinishOpen();
}

void TForm1::FinishOpen() {
  // The arrow even when the mode keeps a masking method: the one place the cursor does
  // not follow the mode, and painting goes on under the arrow.
  view_.SetViewCursor(TCursor::crDefault);
  core_.RefreshImage();
}

void TForm1::Selectcolor1Click() {
  if (!core_.EditingItemsEnabled()) return;
  core_.EnterSelectingColour();
  ShowCursorOfMode();
}

void TForm1::Painttotoggletransparency1Click() {
  if (!core_.EditingItemsEnabled()) return;
  core_.EnterPaintReady();
  ShowCursorOfMode();
}

void TForm1::SaveICO1Click() {
  if (!core_.EditingItemsEnabled()) return;
  // A rejected or failed load leaves nothing that fits either icon layout; the core says
  // so on the status line instead of a file being asked for.
  if (!core_.BeginSave()) return;
  const ContainerSource* container = core_.Container();
  SaveDialog1.Filter = container && container->IsAni() ? msg::kSaveAniFilter
                       : core_.Document().cursor       ? msg::kSaveCursorFilter
                                                       : msg::kSaveFilter;
  ChooseInitialFolder(SaveDialog1);
  const auto path = Modal().SaveFileName(SaveDialog1);
  if (!path) return;
  // Kept, so that the dialog opens on it again to be put right.
  SaveDialog1.FileName = *path;
  // Both toolkits' dialogs refuse such a name before they close; a dialog that let one
  // through still writes nothing, and the save applies the converter's rule again to what
  // the file holds.
  if (IsRefusedSaveName(*path)) throw SaveRefusal(*path);
  MakeFolderCurrent(*path);
  core_.FinishSave(*path);
  ShowCursorOfMode();
}

void TForm1::Refresh1Click() {
  if (!core_.EditingItemsEnabled()) return;
  core_.RefreshImage();
}

void TForm1::About1Click() {
  Modal().ShowAbout();
}

void TForm1::Panel2Click() {
  const auto color = Modal().ChooseColor(ColorDialog1Color);
  if (!color) return;
  ColorDialog1Color = *color;
  core_.ApplyBackgroundColor(*color);
}

void TForm1::Image1Click() {
  Panel2Click();
}

void TForm1::Undo1Execute() {
  core_.Undo();
}

void TForm1::Redo1Execute() {
  core_.Redo();
}

void TForm1::Image2MouseDown(int X, int Y) {
  core_.Image2MouseDown(X, Y);
}

void TForm1::Image2MouseMove(int X, int Y) {
  core_.Image2MouseMove(X, Y);
}

void TForm1::Image2MouseUp(int X, int Y) {
  core_.Image2MouseUp(X, Y);
}

void TForm1::Image2CancelMode() {
  core_.EndStroke();
}

}  // namespace gw::ui
