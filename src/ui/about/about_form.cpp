#include "ui/about/about_form.h"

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

#include "glyphwright_version.h"
#include "platform/errors.h"
#include "ui/about/about_artwork.h"
#include "window/window_texts.h"

namespace gw::ui {

namespace {

// The box was laid out in this face; where it is missing the system's sans-serif stands in.
QFont BoxFont(int pixelHeight, bool bold) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  return font;
}

const QColor kRed(0xFF, 0x00, 0x00);
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kSilver(0xC0, 0xC0, 0xC0);

// Labels size themselves to their text at the height given and fill their rectangle
// with the window colour, so on the picture they show as plain bands behind the text.
QLabel* MakeLabel(QWidget* parent, const char* text, int left, int top, int height,
                  const QFont& font, const QColor& color) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setAutoFillBackground(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(left, top, QFontMetrics(font).horizontalAdvance(label->text()), height);
  return label;
}

}  // namespace

QPoint CentredOnScreen(const QRect& screen, const QSize& outer) {
  // Integer division truncates towards zero, as the halving must; the clamp then keeps
  // a box larger than the screen at the screen's corner.
  const int left = std::max(0, (screen.width() - outer.width()) / 2);
  const int top = std::max(0, (screen.height() - outer.height()) / 2);
  return screen.topLeft() + QPoint(left, top);
}

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(QString::fromUtf8(msg::kAboutCaption));
  setFont(BoxFont(11, false));
  setFixedSize(kClientWidth, kClientHeight);
}

void TForm2::CreateComponents() {
  if (Image1) return;
  // The picture spans the client width; it is drawn from the top-left at its own size and
  // the strip to its right keeps the window colour.
  Image1 = new QLabel(this);
  Image1->setPixmap(QPixmap::fromImage(AboutPicture()));
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setAutoFillBackground(true);
  Image1->setGeometry(0, 0, kClientWidth, Image1->pixmap().height());

  const QFont small = BoxFont(11, false);
  Label1 = MakeLabel(this, msg::kAboutProgramName, 96, 8, 20, BoxFont(16, true), kRed);
  Label2 = MakeLabel(this, version::kProductVersion, 224, 11, 14, small, kRed);
  Label3 = MakeLabel(this, msg::kAboutProductLine, 128, 40, 14, small, kNavy);
  Label4 = MakeLabel(this, msg::kAboutCredit, 136, 64, 14, small, kNavy);

  // No background of its own: the icon's transparent cells show the picture beneath.
  Image2 = new QLabel(this);
  Image2->setPixmap(QPixmap::fromImage(ProgramIconImage()));
  Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image2->setGeometry(32, 16, 32, 32);

  Button1 = new QPushButton(QString::fromUtf8(msg::kAboutOk), this);
  Button1->setGeometry(96, 200, 75, 25);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);

  Edit1 = new QLineEdit(QString::fromUtf8(msg::kAboutHomePage), this);
  Edit1->setGeometry(2, 176, 265, 22);
  Edit1->setFrame(false);
  Edit1->setReadOnly(true);
  QPalette editPalette = Edit1->palette();
  editPalette.setColor(QPalette::Base, kSilver);
  Edit1->setPalette(editPalette);
  Edit1->setCursorPosition(0);

  setTabOrder(Button1, Edit1);
}

int TForm2::ShowModal() {
  if (isVisible()) throw GlyphError(msg::kCannotMakeVisibleModal);
  CreateComponents();
  if (Position == poScreenCenter) {
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    // The outer size needs the frame, which only a created window knows. Trap: on X11
    // even a created window learns its frame from the window manager only once mapped,
    // so there the first centring uses the client size.
    (void)winId();
    QSize outer = size();
    if (const QWindow* handle = windowHandle()) {
      const QMargins m = handle->frameMargins();
      outer += QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    if (screen) move(CentredOnScreen(screen->geometry(), outer));
    Position = poDesigned;
  }
  // Every showing starts on the first control in tab order, whatever had the focus last.
  Button1->setFocus(Qt::OtherFocusReason);
  const int result = exec();
  // An exit of the application ends the modal loop without closing the box; it must not
  // stay up with nobody to close it.
  if (isVisible()) hide();
  return result;
}

void TForm2::Button1Click() {
  // Like the caption bar's close box: the modal loop ends and the box is hidden.
  close();
}

void TForm2::keyPressEvent(QKeyEvent* event) {
  // No button of the box cancels it, so Esc does nothing.
  if (event->matches(QKeySequence::Cancel)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace gw::ui
