#include "ui/main/main_form.h"

#include <optional>

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

#include "core/window_layout.h"
#include "platform/errors.h"
#include "platform/picture_file.h"
#include "ui/about/program_identity.h"
#include "ui/picture/qt_picture.h"

namespace gw::ui {

namespace {

constexpr int kPanel1Size = 280;
constexpr int kPanel1Bevel = 1, kPanel1Border = 5;
// The view fills Panel1 inside its two bevels and its border.
static_assert(kPanel1Size - 2 * (2 * kPanel1Bevel + kPanel1Border) == layout::kViewSize);
constexpr int kPanel2Left = 288;
constexpr int kPanel2Bevel = 1;
constexpr int kFontPixelHeight = 11;

}  // namespace

TForm1::TForm1(std::unique_ptr<Dialogs> dialogs, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>()) {
  setWindowTitle(msg::kApplicationTitle);
  setAcceptDrops(true);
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

template <class Sender, class Signal, class... Args>
void TForm1::Route(Sender* sender, Signal signal, void (TForm1::*handler)(Args...)) {
  connect(sender, signal, this,
          [this, handler](Args... args) { Dispatch([&] { (this->*handler)(args...); }); });
}

QAction* TForm1::AddCommand(const char* caption, void (TForm1::*handler)()) {
  // A menu-bar item without a submenu acts as soon as it is clicked.
  QAction* action = menuBar()->addAction(QString::fromUtf8(caption));
  Route(action, &QAction::triggered, handler);
  return action;
}

void TForm1::BuildMenu() {
  OpenBMP1 = AddCommand(msg::kMenuOpenBmp, &TForm1::OpenBMP1Click);
  MaskIcon1Menu = menuBar()->addMenu(QString::fromUtf8(msg::kMenuMaskIcon));
  MaskIcon1 = MaskIcon1Menu->menuAction();
  Selectcolor1 = MaskIcon1Menu->addAction(QString::fromUtf8(msg::kMenuSelectColor));
  Route(Selectcolor1, &QAction::triggered, &TForm1::Selectcolor1Click);
  Painttotoggletransparency1 = MaskIcon1Menu->addAction(QString::fromUtf8(msg::kMenuPaint));
  Route(Painttotoggletransparency1, &QAction::triggered, &TForm1::Painttotoggletransparency1Click);
  SaveICO1 = AddCommand(msg::kMenuSaveIco, &TForm1::SaveICO1Click);
  Refresh1 = AddCommand(msg::kMenuRefresh, &TForm1::Refresh1Click);
  About1 = AddCommand(msg::kMenuAbout, &TForm1::About1Click);
  EditingItemsEnabledChanged(core_.EditingItemsEnabled());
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
  Image2->SetPicture(&core_.WorkingCopy());
  Image2->setVisible(core_.ViewShown());
  Route(Image2, &ImageControl::pressed, &TForm1::Image2MouseDown);
  Route(Image2, &ImageControl::moved, &TForm1::Image2MouseMove);
  Route(Image2, &ImageControl::released, &TForm1::Image2MouseUp);

  const QString hint = QString::fromUtf8(msg::kSwatchHint);
  Panel2 =
      new BevelPanel(client, BevelPanel::Bevel::Lowered, BevelPanel::Bevel::None, kPanel2Bevel, 0);
  Panel2->setGeometry(kPanel2Left, 0, layout::kSwatchSize, layout::kSwatchSize);
  Panel2->setToolTip(hint);
  Route(Panel2, &BevelPanel::clicked, &TForm1::Panel2Click);
  Image1 = new ImageControl(Panel2, ImageControl::Sizing::ActualSize);
  Image1->setGeometry(core_.PreviewLeft(), core_.PreviewTop(), core_.PreviewWidth(),
                      core_.PreviewHeight());
  Image1->SetPicture(&core_.Source());
  Image1->setToolTip(hint);
  Route(Image1, &ImageControl::clicked, &TForm1::Image1Click);

  StatusBar1 = statusBar();
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setFixedHeight(kStatusBarHeight);
  // A label, not showMessage(): hovering a menu item would clear a status-bar message.
  statusText_ = new QLabel(StatusBar1);
  statusText_->setTextFormat(Qt::PlainText);
  // A text too long for the bar is cut off at its end rather than widening the window.
  statusText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  StatusBar1->addWidget(statusText_, 1);
  StatusTextChanged(core_.StatusText());
}

void TForm1::ShowError(const std::exception& error) {
  // The pointer is given up first, so no stroke goes on under the error box.
  Image2->ReleaseCapture();
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  // A command clicked on the menu bar keeps its item highlighted until the pointer leaves
  // the bar, which no event tells it while a modal box is up. Trap: setActiveAction(nullptr)
  // would clear the highlight but leave the bar in its open-menu state, so that merely
  // passing over "&Mask Icon" afterwards opens its menu; a leave resets both.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(menuBar(), &leave);
  dialogs_->ShowError(this, msg::kApplicationTitle, ErrorBoxText(error));
}

std::string TForm1::StatusText() const {
  return statusText_->text().toStdString();
}

// --- Handlers ---

void TForm1::FormCreate(const std::string& firstArgument) {
  Dispatch([&] {
    core_.StartEditing();
    // Anything else (nothing given, a folder, a name that does not exist) is ignored.
    if (!firstArgument.empty() && FileExists(firstArgument)) core_.DoLoadBMP(firstArgument);
  });
}

void TForm1::OpenBMP1Click() {
  if (const auto path = dialogs_->OpenFileName(this, OpenDialog1))
    OpenConfirmedFile(*path);
  else
    FinishOpen();
}

void TForm1::FormDropFile(const std::string& path) {
  OpenConfirmedFile(path);
}

void TForm1::OpenConfirmedFile(const std::string& path) {
  OpenDialog1.FileName = path;
  MakeFolderCurrent(path);
  core_.DoLoadBMP(path);
  FinishOpen();
}

void TForm1::FinishOpen() {
  Image2->setCursor(Qt::ArrowCursor);
  core_.RefreshImage();
}

namespace {
// The first local file a drag carries; several files open the first.
std::optional<std::string> FirstLocalFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return std::nullopt;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return url.toLocalFile().toStdString();
  return std::nullopt;
}
}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (FirstLocalFile(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const auto path = FirstLocalFile(event->mimeData());
  if (!path) return;
  event->acceptProposedAction();
  Dispatch([&] { FormDropFile(*path); });
}

void TForm1::Selectcolor1Click() {
  Image2->setCursor(Qt::CrossCursor);
  core_.EnterSelectingColour();
}

void TForm1::Painttotoggletransparency1Click() {
  Image2->setCursor(Qt::CrossCursor);
  core_.EnterPaintReady();
}

void TForm1::SaveICO1Click() {
  if (!core_.BeginSave()) return;
  const auto path = dialogs_->SaveFileName(this, SaveDialog1);
  if (!path) return;
  SaveDialog1.FileName = *path;
  MakeFolderCurrent(*path);
  core_.FinishSave(*path);
  Image2->setCursor(Qt::ArrowCursor);
}

void TForm1::Refresh1Click() {
  core_.RefreshImage();
}

void TForm1::About1Click() {
  if (Form2) dialogs_->ShowAbout(*Form2);
}

void TForm1::Panel2Click() {
  const auto color = dialogs_->ChooseColor(this, ColorDialog1Color);
  if (!color) return;
  ColorDialog1Color = *color;
  core_.ApplyBackgroundColor(*color);
}

void TForm1::Image1Click() {
  Panel2Click();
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

// --- What the core tells its view ---

void TForm1::PreviewChanged(const Picture& source, int left, int top, int width, int height) {
  Image1->SetPicture(&source);
  Image1->setGeometry(left, top, width, height);
}

void TForm1::SwatchColorChanged(TColor color) {
  Panel2->SetColor(ToQColor(color));
}

void TForm1::WorkingCopyChanged(const Picture& copy) {
  Image2->SetPicture(&copy);
}

void TForm1::CellChanged(int x, int y) {
  Image2->PixelChanged(x, y);
}

void TForm1::ViewShownChanged(bool shown) {
  Image2->setVisible(shown);
}

void TForm1::StatusTextChanged(const std::string& text) {
  statusText_->setText(QString::fromStdString(text));
}

void TForm1::EditingItemsEnabledChanged(bool enabled) {
  MaskIcon1->setEnabled(enabled);
  SaveICO1->setEnabled(enabled);
  Refresh1->setEnabled(enabled);
}

}  // namespace gw::ui
