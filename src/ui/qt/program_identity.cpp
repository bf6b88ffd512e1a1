#include "ui/qt/program_identity.h"

#include <QApplication>
#include <QPixmap>

#include "glyphwright_version.h"
#include "ui/qt/about_artwork.h"

namespace gw::qt {

QIcon ProgramIcon() {
  // Every size of the set, so that the desktop draws the one it needs rather than scaling.
  QIcon icon;
  for (const QImage& image : ProgramIconImages()) icon.addPixmap(QPixmap::fromImage(image));
  return icon;
}

void ApplyProgramIdentity(QApplication& app) {
  app.setApplicationVersion(QString::fromLatin1(version::kProductVersion));
  app.setWindowIcon(ProgramIcon());
  // Lets the desktop match the running windows with the installed desktop entry.
  app.setDesktopFileName(QString::fromLatin1(version::kDesktopId));
}

}  // namespace gw::qt
