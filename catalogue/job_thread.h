#pragma once
// Long work off the GUI thread.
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
//
// Returns when the work has ended (an exception of the work is passed on).
// Without an application object, or called off the application's thread,
// the work runs in place with display itself.

#include <functional>

class JobDelegate;

void RunJobOffGuiThread(JobDelegate& display, const std::function<void(JobDelegate&)>& work);
