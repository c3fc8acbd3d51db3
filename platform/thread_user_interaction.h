#pragma once
// A message-box service for one thread alone, ahead of the program's
// (user_interaction.h). Work running off the GUI thread sends its boxes
// through one, so that none is ever built on the wrong thread.

#include "platform/user_interaction.h"

#include <functional>
#include <string>
#include <utility>

namespace platform {

// Installs service for the calling thread (not owned; nullptr takes it
// away). Returns the thread's previous one.
UserInteraction* setThreadUserInteraction(UserInteraction* service);

// A service that hands every box, as a question, to a function: the work's
// display, on whatever thread that answers.
class ForwardingUserInteraction final : public UserInteraction {
 public:
  using Asker = std::function<Answer(const std::string& text, Buttons buttons, Icon icon, const std::string& caption)>;
  explicit ForwardingUserInteraction(Asker ask) : ask_(std::move(ask)) {}
  Answer messageBox(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) override {
    return ask_(text, buttons, icon, caption);
  }

 private:
  Asker ask_;
};

}  // namespace platform
