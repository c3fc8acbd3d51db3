#pragma once
// The program's job delegate: questions and errors of work that was lent no
// display of its own are the program's message boxes (the message-box
// service, platform/user_interaction.h, which work off the GUI thread
// relays to it). The application installs one at start-up.

#include "catalogue/job_delegate.h"
#include "platform/user_interaction.h"

class BoxJobDelegate final : public NullJobDelegate {
 public:
  platform::Answer Ask(const std::string& text, platform::Buttons buttons, platform::Icon icon,
                       const std::string& caption) override {
    return platform::messageBox(text, buttons, icon, caption);
  }
  void Tell(const std::string& text, platform::Icon icon, const std::string& caption) override {
    platform::messageBox(text, platform::Buttons::Ok, icon, caption);
  }
};
