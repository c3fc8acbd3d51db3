/*
 * Raises and activates the main window; without one, nothing happens.
 */
#include "browser/main_window_forward.h"

#include "document/fd3_doc.h"
#include "dialogs/main_window.h"

#include <QWidget>

void MainWindowForward::BringForward() {
  if (QWidget* window = MainWindow()) {
    window->raise();
    window->activateWindow();
  }
}
