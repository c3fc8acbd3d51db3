#include "dialogs/job_input_gate.h"

#include "catalogue/job_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

bool isUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::InputMethod:
      return true;
    default:
      return false;
  }
}

// The window an event for receiver lands in: the widget's own, or, for an
// action or shortcut, its nearest widget's.
QWidget* landingWindow(QObject* receiver) {
  QObject* o = receiver;
  while (o && !o->isWidgetType()) o = o->parent();
  return o ? static_cast<QWidget*>(o)->window() : nullptr;
}

}  // namespace

JobInputGate::JobInputGate(QWidget* guarded) : guarded_(guarded) {
  JobTracker& tracker = JobTracker::Instance();
  connect(&tracker, &JobTracker::jobStarted, this, [this] { Follow(true); });
  connect(&tracker, &JobTracker::jobsEnded, this, [this] { Follow(false); });
  Follow(tracker.Running());
}

JobInputGate::~JobInputGate() { Follow(false); }

void JobInputGate::Follow(bool running) {
  if (running == installed_ || !QCoreApplication::instance()) return;
  installed_ = running;
  if (running)
    QCoreApplication::instance()->installEventFilter(this);
  else
    QCoreApplication::instance()->removeEventFilter(this);
}

bool JobInputGate::Holds(QObject* receiver, const QEvent* event) const {
  if (!guarded_ || !isUserInput(event->type())) return false;
  // A menu, a floating bar or any other window without a modality of its
  // own belongs to the window it came from; a modal one stands alone.
  for (QWidget* window = landingWindow(receiver); window; window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
    if (window == guarded_) return true;
    if (window->isModal()) return false;
  }
  return false;
}

bool JobInputGate::eventFilter(QObject* receiver, QEvent* event) {
  if (Holds(receiver, event)) {
    event->ignore();
    return true;
  }
  return QObject::eventFilter(receiver, event);
}
