#pragma once
// A message-box service for one thread alone, ahead of the program's
// (user_interaction.h). Work running off the GUI thread sends its boxes
// through one, so that none is ever built on the wrong thread.

namespace platform {

class UserInteraction;

// Installs service for the calling thread (not owned; nullptr takes it
// away). Returns the thread's previous one.
UserInteraction* setThreadUserInteraction(UserInteraction* service);

}  // namespace platform
