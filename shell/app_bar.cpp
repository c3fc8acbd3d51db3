/*
 * Finds the program behind a registration, then tries ever more general sources for its picture
 * until one gives an icon.
 */
#include "shell/app_bar.h"

#include "document/sibling_applications.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QStyle>

QIcon IconOfRegistration(const AppRegistration& entry) {
  const QIcon generic = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  QString program;
  if (entry.code == kOcrApplicationCode) {
    std::string folder;
    if (FindOcrApplication(&folder) > 0) program = QString::fromStdString(folder) + QStringLiteral("/lumora.exe");
  } else if (entry.code >= 0) {
    program = FindProgram(entry.programPath);
  }
  if (program.isEmpty()) return generic;
  const QString desktop = DesktopEntryOf(program);
  if (!desktop.isEmpty()) {
    const QString iconName = DesktopEntryValue(desktop, QStringLiteral("Icon"));
    if (!iconName.isEmpty()) {
      // An absolute Icon value names a picture file; anything else is looked up as a name in the
      // icon theme.
      const QIcon themed = QFileInfo(iconName).isAbsolute() ? QIcon(iconName) : QIcon::fromTheme(iconName);
      if (!themed.isNull()) return themed;
    }
  }
  const QIcon fileIcon = QFileIconProvider().icon(QFileInfo(program));
  return fileIcon.isNull() ? generic : fileIcon;
}
