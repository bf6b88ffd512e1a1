#include "ui/qt/about_box.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "platform/errors.h"
#include "ui/qt/about_artwork.h"
#include "ui/qt/qt_picture.h"
#include "ui/window_texts.h"

namespace gw::qt {

namespace {

// The box was laid out in this face; where it is missing the system's sans-serif stands in.
QFont BoxFont(int pixelHeight, bool bold) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  return font;
}

// Labels size themselves to their text at the height given and fill their rectangle
// with the window colour, so on the picture they show as plain bands behind the text.
QLabel* MakeLabel(QWidget* parent, const ui::TForm2::LabelDesign& design) {
  auto* label = new QLabel(QString::fromUtf8(design.Caption), parent);
  const QFont font = BoxFont(design.FontPixelHeight, design.Bold);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ToQColor(design.Color));
  label->setPalette(palette);
  label->setAutoFillBackground(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(design.Left, design.Top, QFontMetrics(font).horizontalAdvance(label->text()),
                     design.Height);
  return label;
}

QRect ToQRect(const ui::TForm2::Rect& r) {
  return QRect(r.Left, r.Top, r.Width, r.Height);
}

}  // namespace

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(QString::fromUtf8(msg::kAboutCaption));
  setFont(BoxFont(ui::TForm2::kFontPixelHeight, false));
  setFixedSize(ui::TForm2::kClientWidth, ui::TForm2::kClientHeight);
}

void AboutBox::CreateComponents() {
  using ui::TForm2;
  if (Image1) return;
  // The picture spans the client width; it is drawn from the top-left at its own size and
  // the strip to its right keeps the window colour.
  Image1 = new QLabel(this);
  Image1->setPixmap(QPixmap::fromImage(AboutPicture()));
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setAutoFillBackground(true);
  Image1->setGeometry(TForm2::kImage1Left, TForm2::kImage1Top, TForm2::kClientWidth,
                      Image1->pixmap().height());

  Label1 = MakeLabel(this, TForm2::Label1);
  Label2 = MakeLabel(this, TForm2::Label2);
  Label3 = MakeLabel(this, TForm2::Label3);
  Label4 = MakeLabel(this, TForm2::Label4);

  // No background of its own: the icon's transparent cells show the picture beneath.
  Image2 = new QLabel(this);
  Image2->setPixmap(QPixmap::fromImage(ProgramIconImage()));
  Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image2->setGeometry(ToQRect(TForm2::Image2));

  Button1 = new QPushButton(QString::fromUtf8(msg::kAboutOk), this);
  Button1->setGeometry(ToQRect(TForm2::Button1));
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &AboutBox::Button1Click);

  Edit1 = new QLineEdit(QString::fromUtf8(msg::kAboutEditLine), this);
  Edit1->setGeometry(ToQRect(TForm2::Edit1));
  Edit1->setFrame(false);
  Edit1->setReadOnly(true);
  QPalette editPalette = Edit1->palette();
  editPalette.setColor(QPalette::Base, ToQColor(TForm2::kSilver));
  Edit1->setPalette(editPalette);
  Edit1->setCursorPosition(0);

  setTabOrder(Button1, Edit1);
}

QSize AboutBox::OuterSize() {
  // The outer size needs the frame, which only a created window knows.
  (void)winId();
  QSize outer = size();
  if (const QWindow* handle = windowHandle()) {
    const QMargins m = handle->frameMargins();
    outer += QSize(m.left() + m.right(), m.top() + m.bottom());
  }
  return outer;
}

QRect AboutBox::ScreenArea() const {
  const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

void AboutBox::Centre(const ui::TForm2::Point& place) {
  move(ScreenArea().topLeft() + QPoint(place.X, place.Y));
}

int AboutBox::ShowModal() {
  if (isVisible()) throw GlyphError(msg::kCannotMakeVisibleModal);
  CreateComponents();
  const QRect area = ScreenArea();
  const QSize outer = OuterSize();
  ui::TForm2::Point place{};
  if (Form2.PlaceForShowing(area.width(), area.height(), outer.width(), outer.height(), place)) {
    Centre(place);
    // Trap: on X11 a window learns its frame from the window manager only once mapped, so
    // the first showing is centred again when it is first exposed if the frame then
    // turns out another size.
    centringPending_ = true;
    centredOuter_ = outer;
    if (QWindow* handle = windowHandle()) handle->installEventFilter(this);
  }
  // Every showing starts on the first control in tab order, whatever had the focus last.
  Button1->setFocus(Qt::OtherFocusReason);
  const int result = exec();
  // An exit of the application ends the modal loop without closing the box; it must not
  // stay up with nobody to close it.
  if (isVisible()) hide();
  return result;
}

void AboutBox::Button1Click() {
  // Like the caption bar's close box: the modal loop ends and the box is hidden.
  close();
}

void AboutBox::keyPressEvent(QKeyEvent* event) {
  // No button of the box cancels it, so Esc does nothing.
  if (event->matches(QKeySequence::Cancel)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
  if (centringPending_ && event->type() == QEvent::Expose && watched == windowHandle()) {
    centringPending_ = false;
    watched->removeEventFilter(this);
    const QRect area = ScreenArea();
    const QSize outer = OuterSize();
    if (outer != centredOuter_)
      Centre(
          ui::TForm2::CentredOnScreen(area.width(), area.height(), outer.width(), outer.height()));
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace gw::qt
