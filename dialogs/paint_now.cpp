/*
 * Lays out and repaints a visible window synchronously, without running the event loop.
 */
#include "dialogs/paint_now.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

void PaintNow(QWidget* window) {
  if (window == nullptr || !window->isVisible()) return;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  window->repaint();
}
