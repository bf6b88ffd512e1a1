#include "ui/main/dialogs.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>

#include "ui/about/about_form.h"
#include "ui/picture/qt_picture.h"

namespace gw::ui {

namespace {

QString PatternsForLinux(const QString& patterns) {
  QStringList out;
  for (const QString& p : patterns.split(';', Qt::SkipEmptyParts))
    out << (p.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : p.trimmed());
  return out.join(' ');
}

std::optional<std::string> RunFileDialog(QWidget* parent, const FileDialogSettings& settings,
                                         bool saving) {
  QFileDialog dialog(parent);
  PrepareFileDialog(dialog, settings, saving);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.first().toStdString();
}

}  // namespace

void KeepNoSettingsBetweenRuns() {
  // A file below a device: every open fails, so nothing is read and nothing is created.
  const QString nowhere = QStringLiteral("/dev/null");
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
      QSettings::setPath(format, scope, nowhere);
}

void PrepareFileDialog(QFileDialog& dialog, const FileDialogSettings& settings, bool saving) {
  dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // The name typed need not exist: a missing file is for the load to report.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !settings.OverwritePrompt);
  // No default suffix: a name typed without an extension is used as typed.
  dialog.setDefaultSuffix(QString());
  dialog.setNameFilters(QtNameFilters(settings.Filter));
  if (!settings.FileName.empty()) {
    dialog.selectFile(QString::fromStdString(settings.FileName));
  } else {
    // Qt would open where its last dialog of the process was, or where the program was
    // started; a dialog opened for the first time starts in the current directory, which a
    // file confirmed in the other dialog has made that file's folder.
    dialog.setDirectory(QDir::currentPath());
  }
}

void PrepareErrorBox(QMessageBox& box, const std::string& caption, const std::string& text) {
  box.setIcon(QMessageBox::Critical);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(text));
  box.setStandardButtons(QMessageBox::Ok);
}

QStringList QtNameFilters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i];
    const qsizetype open = name.lastIndexOf('(');
    if (open >= 0) name.truncate(open);
    out << name.trimmed() + " (" + PatternsForLinux(parts[i + 1]) + ")";
  }
  return out;
}

std::optional<std::string> QtDialogs::OpenFileName(QWidget* parent,
                                                   const FileDialogSettings& dialog) {
  return RunFileDialog(parent, dialog, false);
}

std::optional<std::string> QtDialogs::SaveFileName(QWidget* parent,
                                                   const FileDialogSettings& dialog) {
  return RunFileDialog(parent, dialog, true);
}

std::optional<TColor> QtDialogs::ChooseColor(QWidget* parent, TColor initial) {
  // The custom colours are QColorDialog's own, kept for the life of the process.
  const QColor chosen = QColorDialog::getColor(ToQColor(initial), parent);
  if (!chosen.isValid()) return std::nullopt;
  return ToTColor(chosen);
}

void QtDialogs::ShowError(QWidget* parent, const std::string& caption, const std::string& text) {
  QMessageBox box(parent);
  PrepareErrorBox(box, caption, text);
  box.exec();
}

void QtDialogs::ShowAbout(TForm2& aboutBox) {
  aboutBox.ShowModal();  // its result means nothing to the main window
}

}  // namespace gw::ui
