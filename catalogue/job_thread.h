#pragma once
// Long work off the GUI thread.
//
// RunJobOffGuiThread runs work on a thread of its own and hands it a relay of
// display. Progress lines and counts reach the display on the calling thread
// (the newest of each, in the order they came, so a quick job cannot flood the
// loop); each cancel point takes the user's request from the display (without
// pumping, when it is a CancelRequestSource); questions and errors, and the
// message boxes the work shows through platform::messageBox, wait for the
// display's answer on the calling thread.
// Meanwhile the calling thread runs its event loop, so its windows repaint and
// stay live. The work touches no widget and no object of the calling thread
// that the loop may use; what it returns it leaves in its own captures.
//
// Returns when the work has ended (an exception of the work is passed on).
// Without an application object, or called off the application's thread,
// the work runs in place with display itself.

#include <functional>

class JobDelegate;

// A display that gives the user's cancel request without letting events
// through (the GUI thread's loop already runs); any other display is asked
// with PumpAndCheckCancel.
class CancelRequestSource {
 public:
  virtual ~CancelRequestSource() = default;
  // True when the user asked to cancel since the last call (reading clears it).
  virtual bool TakeCancelRequest() = 0;
};

void RunJobOffGuiThread(JobDelegate& display, const std::function<void(JobDelegate&)>& work);
