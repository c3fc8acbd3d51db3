#pragma once
// JobInputGate: while a job runs (JobTracker), the user's input does not
// reach the window that shows the document. Mouse, wheel, keys, shortcuts,
// context menus and drops meant for the guarded window, its menus and its
// floating bars are dropped; what goes to other windows passes: the job's
// progress dialog (its Cancel is the one way in), and the modal boxes and
// dialogs the job or its command opened. A close of the guarded window
// passes as well: the window decides what a close during a job means.
//
// The gate follows the tracker by itself: it is installed on the
// application when the first job starts and taken away when the last ends.

#include <QObject>
#include <QPointer>

class QWidget;

class JobInputGate : public QObject {
  Q_OBJECT

 public:
  // guarded: the main window (not owned; the gate goes before it).
  explicit JobInputGate(QWidget* guarded);
  ~JobInputGate() override;

  // The event is the user's input for the guarded window.
  bool Holds(QObject* receiver, const QEvent* event) const;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  void Follow(bool running);

  QPointer<QWidget> guarded_;
  bool installed_ = false;
};
