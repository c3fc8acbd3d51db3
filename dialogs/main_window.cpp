/*
 * Holds one process-wide guarded pointer, which QPointer nulls when the window is destroyed.
 */
#include "dialogs/main_window.h"

#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget> gMainWindow;
}  // namespace

void SetMainWindow(QWidget* window) { gMainWindow = window; }
QWidget* MainWindow() { return gMainWindow.data(); }
