/*
 * Follows one window's drag and mouse events through an event filter to keep a flag of whether a
 * drag is over it, and passes each event on unconsumed.
 */
#include "shell/window_drag_watch.h"

#include <QEvent>
#include <QWindow>

void WindowDragWatch::Watch(QWindow* window) {
  if (window == window_) return;
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  // A drag over the former window says nothing about the new one.
  over_ = false;
  if (window_) window_->installEventFilter(this);
}

bool WindowDragWatch::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return false;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
      over_ = true;
      break;
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
      over_ = false;
      break;
    default:
      break;
  }
  return false;
}
