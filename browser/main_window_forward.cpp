#include "browser/main_window_forward.h"

#include "document/fd3_doc.h"

#include <QWidget>

void MainWindowForward::BringForward() {
  if (QWidget* window = doc_.MainWindow()) {
    window->raise();
    window->activateWindow();
  }
}
