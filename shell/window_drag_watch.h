#pragma once
// WindowDragWatch: whether a drag is over a window, from the drag's entering
// the window to its drop there or its leaving it: files dragged from a file
// manager, most of all, which run no loop of their own in the program. The
// window is watched as the platform hands it the drag, before any widget of
// it sees the drag, so that the drag counts over every part of the window:
// the panes that take a drop, and the bars and the pane separator between
// them. A mouse event of the window's own ends it too: the pointer is the
// window's again, whatever became of a drag whose end never reached it.

#include <QObject>
#include <QPointer>

class QWindow;

class WindowDragWatch : public QObject {
  Q_OBJECT
 public:
  explicit WindowDragWatch(QObject* parent = nullptr) : QObject(parent) {}
  // Watches window (not owned) instead of the one watched before.
  void Watch(QWindow* window);
  bool DragOver() const { return over_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWindow> window_;
  bool over_ = false;
};
