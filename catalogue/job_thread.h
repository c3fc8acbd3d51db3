#pragma once
// Long work off the GUI thread, and the jobs that run now.
//
// RunJobOffGuiThread runs work on a thread of its own and hands it a relay of
// display. Progress lines and counts reach the display on the calling thread
// (the newest of each, in the order they came, so a quick job cannot flood the
// loop); each cancel point takes the user's request from the display with
// TakeCancelRequest (the loop already runs); questions and errors, and the
// message boxes the work shows through platform::messageBox, wait for the
// display's answer on the calling thread.
// Meanwhile the calling thread runs its event loop, so its windows repaint and
// stay live. The work touches no widget and no object of the calling thread
// that the loop may use; what it returns it leaves in its own captures.
// The loop runs until the work has ended, even when the application is told
// to quit meanwhile (the work is then cancelled at its next cancel point).
//
// Returns when the work has ended (an exception of the work is passed on).
// Without an application object, or called off the application's thread,
// the work runs in place with display itself.
//
// JobTracker knows whether a job runs: every RunJobOffGuiThread, and every
// wait that holds a JobHold (a progress dialog's), is one. While one runs,
// the window lets nothing reach the document but the job's own Cancel: it
// holds back requests, posted commands and the user's input, and a close
// of the window cancels the jobs (CancelAll) before the program ends.

#include <QObject>

#include <functional>

class JobDelegate;

void RunJobOffGuiThread(JobDelegate& display, const std::function<void(JobDelegate&)>& work);

class JobTracker : public QObject {
  Q_OBJECT

 public:
  // The process's tracker (used on the application's thread).
  static JobTracker& Instance();

  // A job runs now.
  bool Running() const { return holds_ > 0; }
  // Every running job stops at its next cancel point, as at its display's
  // Cancel; the request lasts until the last job has ended.
  void CancelAll() { cancelRequested_ = true; }
  bool CancelRequested() const { return cancelRequested_; }

 signals:
  // The first job began.
  void jobStarted();
  // The last running job ended.
  void jobsEnded();

 private:
  friend class JobHold;
  void Begin();
  void End();

  int holds_ = 0;
  bool cancelRequested_ = false;
};

// One job's hold on the tracker, for the length of a scope.
class JobHold {
 public:
  JobHold() { JobTracker::Instance().Begin(); }
  ~JobHold() { JobTracker::Instance().End(); }
  JobHold(const JobHold&) = delete;
  JobHold& operator=(const JobHold&) = delete;
};
