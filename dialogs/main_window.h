#pragma once
// The program's main window: the owner of the dialogs that are given none,
// and the window that commands bring forward. Not owned; forgotten once it
// is destroyed, so a dialog opened late in shutting down gets no owner
// rather than a dangling one.

class QWidget;

void SetMainWindow(QWidget* window);
QWidget* MainWindow();
