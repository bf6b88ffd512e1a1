#include "ui/main/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "ui/about/about_form.h"

namespace gw::ui {

namespace {

QString PatternsForLinux(const QString& patterns) {
  QStringList out;
  for (const QString& p : patterns.split(';', Qt::SkipEmptyParts))
    out << (p.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : p.trimmed());
  return out.join(' ');
}

std::optional<std::string> RunFileDialog(QWidget* parent, const FileDialogSettings& settings,
                                         QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(mode);
  // The name typed need not exist: a missing file is for the load to report.
  dialog.setFileMode(QFileDialog::AnyFile);
  if (!settings.OverwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilters(QtNameFilters(settings.Filter));
  if (!settings.FileName.empty()) dialog.selectFile(QString::fromStdString(settings.FileName));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.first().toStdString();
}

}  // namespace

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
  return RunFileDialog(parent, dialog, QFileDialog::AcceptOpen);
}

std::optional<std::string> QtDialogs::SaveFileName(QWidget* parent,
                                                   const FileDialogSettings& dialog) {
  // No default suffix: a name typed without an extension is used as typed.
  return RunFileDialog(parent, dialog, QFileDialog::AcceptSave);
}

std::optional<TColor> QtDialogs::ChooseColor(QWidget* parent, TColor initial) {
  // The custom colours are QColorDialog's own, kept for the life of the process.
  const QColor chosen = QColorDialog::getColor(
      QColor(GetRValue(initial), GetGValue(initial), GetBValue(initial)), parent);
  if (!chosen.isValid()) return std::nullopt;
  return RGB(static_cast<std::uint8_t>(chosen.red()), static_cast<std::uint8_t>(chosen.green()),
             static_cast<std::uint8_t>(chosen.blue()));
}

void QtDialogs::ShowError(QWidget* parent, const std::string& caption, const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption),
                  QString::fromStdString(text), QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void QtDialogs::ShowAbout(TForm2& aboutBox) {
  aboutBox.ShowModal();  // its result means nothing to the main window
}

}  // namespace gw::ui
