#include "ui/qt/main_window.h"

#include <optional>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

#include "ui/form_layout.h"
#include "ui/qt/program_identity.h"
#include "ui/qt/qt_picture.h"
#include "ui/window_texts.h"

namespace gw::qt {

using namespace ui::layout;
using ui::TForm1;

MainWindow::MainWindow(std::unique_ptr<ui::FormDialogs> dialogs, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      dialogs_(dialogs ? std::move(dialogs) : MakeQtDialogs()),
      form_(*this, *dialogs_) {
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
  move(kFormLeft, kFormTop);
}

MainWindow::~MainWindow() = default;

std::unique_ptr<ui::FormDialogs> MainWindow::MakeQtDialogs() {
  auto made = std::make_unique<QtDialogs>(this);
  qtDialogs_ = made.get();
  return made;
}

template <class Sender, class Signal, class... Args>
void MainWindow::Route(Sender* sender, Signal signal, void (TForm1::*handler)(Args...)) {
  connect(sender, signal, this,
          [this, handler](Args... args) { form_.Dispatch(handler, args...); });
}

QAction* MainWindow::AddCommand(const char* caption, void (TForm1::*handler)()) {
  // A menu-bar item without a submenu acts as soon as it is clicked.
  QAction* action = menuBar()->addAction(QString::fromUtf8(caption));
  Route(action, &QAction::triggered, handler);
  return action;
}

void MainWindow::BuildMenu() {
  OpenBMP1 = AddCommand(msg::kMenuOpenBmp, &TForm1::OpenBMP1Click);
  MaskIcon1Menu = menuBar()->addMenu(QString::fromUtf8(msg::kMenuMaskIcon));
  MaskIcon1 = MaskIcon1Menu->menuAction();
  // The menu grabs the pointer as it opens, by Alt+M as by a click, and a button held on the
  // view is then released over the menu, where the view never hears of it.
  connect(MaskIcon1Menu, &QMenu::aboutToShow, this, &MainWindow::CancelPointerMode);
  Selectcolor1 = MaskIcon1Menu->addAction(QString::fromUtf8(msg::kMenuSelectColor));
  Route(Selectcolor1, &QAction::triggered, &TForm1::Selectcolor1Click);
  Painttotoggletransparency1 = MaskIcon1Menu->addAction(QString::fromUtf8(msg::kMenuPaint));
  Route(Painttotoggletransparency1, &QAction::triggered, &TForm1::Painttotoggletransparency1Click);
  SaveICO1 = AddCommand(msg::kMenuSaveIco, &TForm1::SaveICO1Click);
  Refresh1 = AddCommand(msg::kMenuRefresh, &TForm1::Refresh1Click);
  About1 = AddCommand(msg::kMenuAbout, &TForm1::About1Click);
  EditingItemsEnabledChanged(Core().EditingItemsEnabled());
  BindAccelerators();
}

void MainWindow::BindAccelerators() {
  // Actions of the window itself, in no menu, so the menu bar shows no shortcut text. The
  // keys are spelt out: QKeySequence::Redo is Ctrl+Y on some desktops and Ctrl+Shift+Z on
  // others, and both windows take both.
  for (const ui::Accelerator& accelerator : ui::kAccelerators) {
    auto* action = new QAction(this);
    const Qt::KeyboardModifiers modifiers =
        Qt::ControlModifier | (accelerator.shift ? Qt::ShiftModifier : Qt::NoModifier);
    // Qt's letter keys are their upper-case character codes.
    action->setShortcut(
        QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(accelerator.key))));
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    Route(action, &QAction::triggered, accelerator.handler);
  }
}

void MainWindow::BuildControls() {
  auto* client = new QWidget(this);
  client->setFixedSize(kClientWidth, kClientHeight - kStatusBarHeight);
  setCentralWidget(client);

  Panel1 = new BevelPanel(client, BevelPanel::Bevel::Raised, BevelPanel::Bevel::Lowered,
                          kPanel1Bevel, kPanel1Border);
  Panel1->setGeometry(0, 0, kPanel1Size, kPanel1Size);
  Image2 = new ImageControl(Panel1, ImageControl::Sizing::Stretch);
  Image2->setGeometry(Panel1->ClientRect());
  Image2->SetPicture(&Core().ShownCopy());
  Image2->setVisible(Core().ViewShown());
  Route(Image2, &ImageControl::pressed, &TForm1::Image2MouseDown);
  Route(Image2, &ImageControl::moved, &TForm1::Image2MouseMove);
  Route(Image2, &ImageControl::released, &TForm1::Image2MouseUp);

  const QString hint = QString::fromUtf8(msg::kSwatchHint);
  Panel2 =
      new BevelPanel(client, BevelPanel::Bevel::Lowered, BevelPanel::Bevel::None, kPanel2Bevel, 0);
  Panel2->setGeometry(kPanel2Left, 0, kSwatchSize, kSwatchSize);
  Panel2->setToolTip(hint);
  Route(Panel2, &BevelPanel::clicked, &TForm1::Panel2Click);
  Image1 = new ImageControl(Panel2, ImageControl::Sizing::ActualSize);
  Image1->setGeometry(Core().PreviewLeft(), Core().PreviewTop(), Core().PreviewWidth(),
                      Core().PreviewHeight());
  Image1->SetPicture(&Core().Source());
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
  StatusTextChanged(Core().StatusText());
}

void MainWindow::ReleasePointer() {
  Image2->ReleaseCapture();
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  // A command clicked on the menu bar keeps its item highlighted until the pointer leaves
  // the bar, which no event tells it while a modal box is up. Trap: setActiveAction(nullptr)
  // would clear the highlight but leave the bar in its open-menu state, so that merely
  // passing over "&Mask Icon" afterwards opens its menu; a leave resets both.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(menuBar(), &leave);
}

void MainWindow::CancelPointerMode() {
  Image2->ReleaseCapture();
  form_.Dispatch(&TForm1::Image2CancelMode);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Kept open unless the form says otherwise, also when asking it failed: the marks are
  // still there to be saved, and the window can be closed again.
  bool canClose = false;
  form_.Dispatch(&TForm1::FormCloseQuery, canClose);
  if (canClose)
    event->accept();
  else
    event->ignore();
}

void MainWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) CancelPointerMode();
  QMainWindow::changeEvent(event);
}

void MainWindow::ShowError(const std::string& caption, const std::string& text) {
  QMessageBox box(this);
  PrepareErrorBox(box, caption, text);
  box.exec();
}

void MainWindow::SetAboutBox(AboutBox* aboutBox) {
  if (qtDialogs_) qtDialogs_->SetAboutBox(aboutBox);
}

void MainWindow::SetViewCursor(ui::TCursor cursor) {
  Image2->setCursor(cursor == ui::TCursor::crCross ? Qt::CrossCursor : Qt::ArrowCursor);
}

std::string MainWindow::StatusText() const {
  return statusText_->text().toStdString();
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

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (FirstLocalFile(event->mimeData())) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const auto path = FirstLocalFile(event->mimeData());
  if (!path) return;
  event->acceptProposedAction();
  form_.Dispatch(&TForm1::FormDropFile, *path);
}

// --- What the core and the form tell their view ---

void MainWindow::PreviewChanged(const Picture& source, int left, int top, int width, int height) {
  Image1->SetPicture(&source);
  Image1->setGeometry(left, top, width, height);
}

void MainWindow::SwatchColorChanged(TColor color) {
  Panel2->SetColor(ToQColor(color));
}

void MainWindow::WorkingCopyChanged(const Picture& copy) {
  Image2->SetPicture(&copy);
}

void MainWindow::CellChanged(int x, int y) {
  Image2->PixelChanged(x, y);
}

void MainWindow::ViewShownChanged(bool shown) {
  Image2->setVisible(shown);
}

void MainWindow::StatusTextChanged(const std::string& text) {
  statusText_->setText(QString::fromStdString(text));
}

void MainWindow::EditingItemsEnabledChanged(bool enabled) {
  MaskIcon1->setEnabled(enabled);
  SaveICO1->setEnabled(enabled);
  Refresh1->setEnabled(enabled);
}

}  // namespace gw::qt
