#pragma once
// The export dialog answered by a test: each file proposed is recorded and
// written unconverted, under its proposed name, into a folder of the test's.

#include "browser/board_export.h"
#include "dialogs/export_dlg.h"

#include <QComboBox>
#include <QLineEdit>

#include <string>
#include <vector>

inline ExportDialogRunner ExportUnconvertedInto(const std::string& folder, std::vector<std::string>& proposed) {
  return [folder, &proposed](CDlgExport2& dialog) {
    proposed.push_back(dialog.fileNameEdit()->text().toStdString());
    dialog.formatList()->setCurrentIndex(dialog.formatList()->findData(0));
    dialog.fileNameEdit()->setText(QString::fromStdString(folder) + "/" + dialog.fileNameEdit()->text());
    dialog.accept();
    return dialog.result();
  };
}
