#include "ui/main/main_form.h"

#include <filesystem>
#include <system_error>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "core/window_layout.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/picture_file.h"
#include "ui/about/program_identity.h"

namespace gw::ui {

namespace {

constexpr int kPanel1Size = 280;
constexpr int kPanel1Bevel = 1, kPanel1Border = 5;
// The view fills Panel1 inside its two bevels and its border.
static_assert(kPanel1Size - 2 * (2 * kPanel1Bevel + kPanel1Border) == layout::kViewSize);
constexpr int kPanel2Left = 288;
constexpr int kPanel2Bevel = 1;
constexpr int kFontPixelHeight = 11;

// Confirming a file in a file dialog makes its folder the current directory; the icon
// writer puts its temporary copy there.
void MakeFolderCurrent(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) return;
  std::error_code ignored;  // a folder that vanished meanwhile leaves the old one current
  std::filesystem::current_path(folder, ignored);
}

}  // namespace

TForm1::TForm1(std::unique_ptr<Dialogs> dialogs, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>()) {
  setWindowTitle(msg::kApplicationTitle);
  setWindowIcon(ProgramIcon());
  // The layout was drawn for a font 11 pixels high; at the desktop's usual larger size the
  // longest status text would not fit the 359-pixel window.
  QFont font = this->font();
  font.setPixelSize(kFontPixelHeight);
  setFont(font);
  BuildMenu();
  BuildControls();
  int menuHeight = menuBar()->heightForWidth(kClientWidth);
  if (menuHeight < 0) menuHeight = menuBar()->sizeHint().height();
  setFixedSize(kClientWidth, menuHeight + kClientHeight);
  move(kLeft, kTop);
}

TForm1::~TForm1() = default;

void TForm1::OnTriggered(QAction* action, void (TForm1::*handler)()) {
  connect(action, &QAction::triggered, this,
          [this, handler] { Dispatch([&] { (this->*handler)(); }); });
}

QAction* TForm1::AddCommand(const char* caption, void (TForm1::*handler)()) {
  // A menu-bar item without a submenu acts as soon as it is clicked.
  QAction* action = menuBar()->addAction(QString::fromUtf8(caption));
  OnTriggered(action, handler);
  return action;
}

void TForm1::BuildMenu() {
  OpenBMP1 = AddCommand(msg::kMenuOpenBmp, &TForm1::OpenBMP1Click);
  MaskIcon1Menu = menuBar()->addMenu(QString::fromUtf8(msg::kMenuMaskIcon));
  MaskIcon1 = MaskIcon1Menu->menuAction();
  Selectcolor1 = MaskIcon1Menu->addAction(QString::fromUtf8(msg::kMenuSelectColor));
  OnTriggered(Selectcolor1, &TForm1::Selectcolor1Click);
  Painttotoggletransparency1 = MaskIcon1Menu->addAction(QString::fromUtf8(msg::kMenuPaint));
  OnTriggered(Painttotoggletransparency1, &TForm1::Painttotoggletransparency1Click);
  SaveICO1 = AddCommand(msg::kMenuSaveIco, &TForm1::SaveICO1Click);
  Refresh1 = AddCommand(msg::kMenuRefresh, &TForm1::Refresh1Click);
  About1 = AddCommand(msg::kMenuAbout, &TForm1::About1Click);
  // Usable only once a picture has been accepted; nothing disables them again.
  MaskIcon1->setEnabled(false);
  SaveICO1->setEnabled(false);
  Refresh1->setEnabled(false);
}

void TForm1::BuildControls() {
  auto* client = new QWidget(this);
  client->setFixedSize(kClientWidth, kClientHeight - kStatusBarHeight);
  setCentralWidget(client);

  Panel1 = new BevelPanel(client, BevelPanel::Bevel::Raised, BevelPanel::Bevel::Lowered,
                          kPanel1Bevel, kPanel1Border);
  Panel1->setGeometry(0, 0, kPanel1Size, kPanel1Size);
  Image2 = new ImageControl(Panel1, ImageControl::Sizing::Stretch);
  Image2->setGeometry(Panel1->ClientRect());
  Image2->OnMouseDown = [this](Qt::MouseButton, std::int32_t x, std::int32_t y) {
    Dispatch([&] { Image2MouseDown(x, y); });
  };
  Image2->OnMouseMove = [this](std::int32_t x, std::int32_t y) {
    Dispatch([&] { Image2MouseMove(x, y); });
  };
  Image2->OnMouseUp = [this](Qt::MouseButton, std::int32_t x, std::int32_t y) {
    Dispatch([&] { Image2MouseUp(x, y); });
  };

  const QString hint = QString::fromUtf8(msg::kSwatchHint);
  Panel2 =
      new BevelPanel(client, BevelPanel::Bevel::Lowered, BevelPanel::Bevel::None, kPanel2Bevel, 0);
  Panel2->setGeometry(kPanel2Left, 0, layout::kSwatchSize, layout::kSwatchSize);
  Panel2->setToolTip(hint);
  Panel2->OnClick = [this] { Dispatch([this] { Panel2Click(); }); };
  Image1 = new ImageControl(Panel2, ImageControl::Sizing::AutoSize);
  Image1->setGeometry(layout::kPreviewStartLeft, layout::kPreviewStartTop,
                      layout::kPreviewStartSize, layout::kPreviewStartSize);
  Image1->setToolTip(hint);
  Image1->OnClick = [this] { Dispatch([this] { Image1Click(); }); };

  StatusBar1 = statusBar();
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setFixedHeight(kStatusBarHeight);
  // A label, not showMessage(): hovering a menu item would clear a status-bar message.
  statusText_ = new QLabel(StatusBar1);
  statusText_->setTextFormat(Qt::PlainText);
  // A text too long for the bar is cut off at its end rather than widening the window.
  statusText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  StatusBar1->addWidget(statusText_, 1);
}

void TForm1::ShowError(const std::exception& error) {
  // The pointer is given up first, so no stroke goes on under the error box.
  Image2->ReleaseCapture();
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  dialogs_->ShowError(this, msg::kApplicationTitle, ErrorBoxText(error));
}

std::string TForm1::StatusText() const {
  return statusText_->text().toStdString();
}

// --- Handlers ---

void TForm1::FormCreate(const std::string& firstArgument) {
  Dispatch([&] {
    StartEditing();
    // Anything else (nothing given, a folder, a name that does not exist) is ignored.
    if (!firstArgument.empty() && FileExists(firstArgument)) DoLoadBMP(firstArgument);
  });
}

void TForm1::OpenBMP1Click() {
  if (const auto path = dialogs_->OpenFileName(this, OpenDialog1)) {
    OpenDialog1.FileName = *path;
    MakeFolderCurrent(*path);
    DoLoadBMP(*path);
  }
  Image2->setCursor(Qt::ArrowCursor);
  RefreshImage();
}

void TForm1::Selectcolor1Click() {
  Image2->setCursor(Qt::CrossCursor);
  EnterSelectingColour();
}

void TForm1::Painttotoggletransparency1Click() {
  Image2->setCursor(Qt::CrossCursor);
  EnterPaintReady();
}

void TForm1::SaveICO1Click() {
  // A rejected or failed load leaves nothing that could be saved as one of the two icon
  // layouts; say so instead of asking for a file name.
  if (!PictureValid) {
    SetStatusText(msg::kStatusInvalid);
    return;
  }
  const auto path = dialogs_->SaveFileName(this, SaveDialog1);
  if (!path) return;
  SaveDialog1.FileName = *path;
  MakeFolderCurrent(*path);
  SaveIcon(*path);
  Image2->setCursor(Qt::ArrowCursor);
}

void TForm1::Refresh1Click() {
  RefreshImage();
}

void TForm1::About1Click() {
  if (Form2) dialogs_->ShowAbout(*Form2);
}

void TForm1::Panel2Click() {
  const auto color = dialogs_->ChooseColor(this, ColorDialog1Color);
  if (!color) return;
  ColorDialog1Color = *color;
  ApplyBackgroundColor(*color);
}

void TForm1::Image1Click() {
  Panel2Click();
}

// --- Window points ---

const Picture& TForm1::Image1Picture() const {
  return Image1->GetPicture();
}
void TForm1::SetImage1Picture(Picture picture) {
  Image1->SetPicture(std::move(picture));
}
int TForm1::Image1Width() const {
  return Image1->width();
}
int TForm1::Image1Height() const {
  return Image1->height();
}
void TForm1::SetImage1Position(int left, int top) {
  Image1->move(left, top);
}
int TForm1::Panel2Width() const {
  return Panel2->width();
}
int TForm1::Panel2Height() const {
  return Panel2->height();
}
TColor TForm1::Panel2Color() const {
  return Panel2->Color();
}
void TForm1::SetPanel2Color(TColor color) {
  Panel2->SetColor(color);
}
Picture& TForm1::Image2Picture() {
  return Image2->MutablePicture();
}
void TForm1::SetImage2Picture(Picture picture) {
  Image2->SetPicture(std::move(picture));
}
void TForm1::Image2Changed() {
  Image2->PictureChanged();
}
int TForm1::Image2Width() const {
  return Image2->width();
}
int TForm1::Image2Height() const {
  return Image2->height();
}
void TForm1::SetImage2Visible(bool visible) {
  Image2->setVisible(visible);
}
void TForm1::SetStatusText(const std::string& text) {
  statusText_->setText(QString::fromStdString(text));
}
void TForm1::EnableEditingMenus() {
  MaskIcon1->setEnabled(true);
  SaveICO1->setEnabled(true);
  Refresh1->setEnabled(true);
}

}  // namespace gw::ui
