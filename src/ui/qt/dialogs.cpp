#include "ui/qt/dialogs.h"

#include <memory>

#include <QColorDialog>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QSettings>

#include "ui/main_form.h"
#include "ui/qt/about_box.h"
#include "ui/qt/qt_picture.h"
#include "ui/window_texts.h"

namespace gw::qt {

namespace {

QString PatternsForLinux(const QString& patterns) {
  QStringList out;
  // Turns "*.bmp;*.*" into "*.bmp *": Qt separates patterns by spaces, and "*.*" would hide names
  // that have no dot.
  for (const QString& p : patterns.split(';', Qt::SkipEmptyParts))
    out << (p.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : p.trimmed());
  return out.join(' ');
}

// Chooses icons and type names from the file name alone, so listing a folder does not open the
// files in it.
class NameOnlyProvider : public QFileIconProvider {
 public:
  // Called from the dialog's file-information thread as well: QMimeDatabase is safe there.
  QIcon icon(const QFileInfo& info) const override {
    if (info.isRoot()) return QFileIconProvider::icon(Drive);
    if (info.isDir()) return QFileIconProvider::icon(Folder);
    const QIcon themed = QIcon::fromTheme(TypeByName(info).iconName());
    // The icon theme may lack an icon for the type; the generic file icon then takes its place.
    return themed.isNull() ? QFileIconProvider::icon(File) : themed;
  }
  QString type(const QFileInfo& info) const override {
    // Folders, devices, FIFOs and sockets are told by Qt without reading them.
    if (!info.isFile()) return QFileIconProvider::type(info);
    const QMimeType type = TypeByName(info);
    return type.comment().isEmpty() ? type.name() : type.comment();
  }

 private:
  static QMimeType TypeByName(const QFileInfo& info) {
    return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
  }
};

std::optional<std::string> RunFileDialog(QWidget* parent, const ui::FileDialogRequest& request,
                                         bool saving) {
  std::unique_ptr<QFileDialog> made =
      saving ? std::make_unique<SaveFileDialog>(parent) : std::make_unique<QFileDialog>(parent);
  QFileDialog& dialog = *made;
  PrepareFileDialog(dialog, request, saving);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.first().toStdString();
}

}  // namespace

void SaveFileDialog::accept() {
  const QStringList files = selectedFiles();
  if (!files.isEmpty()) {
    if (const auto refusal = ui::SaveNameRefusal(files.first().toStdString())) {
      QMessageBox box(this);
      PrepareErrorBox(box, msg::kApplicationTitle, *refusal);
      box.exec();
      return;
    }
  }
  QFileDialog::accept();
}

void KeepNoSettingsBetweenRuns() {
  // A file below a device: every open fails, so nothing is read and nothing is created.
  const QString nowhere = QStringLiteral("/dev/null");
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
      QSettings::setPath(format, scope, nowhere);
}

QAbstractFileIconProvider& NameOnlyIconProvider() {
  // The dialog does not take ownership of its icon provider, so one static object serves every
  // dialog and outlives them.
  static NameOnlyProvider provider;
  return provider;
}

void PrepareFileDialog(QFileDialog& dialog, const ui::FileDialogRequest& request, bool saving) {
  dialog.setIconProvider(&NameOnlyIconProvider());
  dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // The name typed need not exist: a missing file is for the load to report.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.OverwritePrompt);
  // A desktop's own save dialog closes before the program sees the name, so it could not
  // refuse one and stay open; Qt's own dialog asks SaveFileDialog::accept first.
  dialog.setOption(QFileDialog::DontUseNativeDialog, saving);
  // No default suffix: a name typed without an extension is used as typed.
  dialog.setDefaultSuffix(QString());
  dialog.setNameFilters(QtNameFilters(request.Filter));
  if (!request.InitialFolder.empty())
    dialog.setDirectory(QString::fromStdString(request.InitialFolder));
  if (!request.FileName.empty()) dialog.selectFile(QString::fromStdString(request.FileName));
}

void PrepareErrorBox(QMessageBox& box, const std::string& caption, const std::string& text) {
  box.setIcon(QMessageBox::Critical);
  box.setWindowTitle(QString::fromStdString(caption));
  // Keeps a message containing "<" or "&" from being taken for rich text.
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(text));
  box.setStandardButtons(QMessageBox::Ok);
}

void PrepareDiscardBox(QMessageBox& box) {
  box.setIcon(QMessageBox::Warning);
  box.setWindowTitle(QString::fromUtf8(msg::kApplicationTitle));
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromUtf8(msg::kDiscardMarksText));
  box.setStandardButtons(QMessageBox::Discard | QMessageBox::Cancel);
  // Enter and Esc both land on Cancel, so the marks are lost only when Discard is chosen on
  // purpose.
  box.setDefaultButton(QMessageBox::Cancel);
  box.setEscapeButton(QMessageBox::Cancel);
}

QStringList QtNameFilters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList out;
  // Parts come in pairs of caption and patterns. "Icons (*.ico)|*.ico" gives "Icons (*.ico)": the
  // caption is cut at its last "(" and the converted patterns are appended. A last part without a
  // partner is dropped, and an empty filter gives an empty list.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i];
    const qsizetype open = name.lastIndexOf('(');
    if (open >= 0) name.truncate(open);
    out << name.trimmed() + " (" + PatternsForLinux(parts[i + 1]) + ")";
  }
  return out;
}

std::optional<std::string> QtDialogs::OpenFileName(const ui::FileDialogRequest& request) {
  return RunFileDialog(owner_, request, false);
}

std::optional<std::string> QtDialogs::SaveFileName(const ui::FileDialogRequest& request) {
  return RunFileDialog(owner_, request, true);
}

std::optional<TColor> QtDialogs::ChooseColor(TColor initial) {
  // The custom colours are QColorDialog's own, kept for the life of the process.
  const QColor chosen = QColorDialog::getColor(ToQColor(initial), owner_);
  // An invalid colour is how QColorDialog reports a cancel.
  if (!chosen.isValid()) return std::nullopt;
  return ToTColor(chosen);
}

bool QtDialogs::ConfirmDiscardMarks() {
  QMessageBox box(owner_);
  PrepareDiscardBox(box);
  box.exec();
  // Closing the box by Esc counts as Cancel, so this gives false.
  return box.clickedButton() == box.button(QMessageBox::Discard);
}

void QtDialogs::ShowAbout() {
  // Without a box the command does nothing; otherwise the call returns once the box is closed.
  if (aboutBox_) aboutBox_->ShowModal();
}

}  // namespace gw::qt
