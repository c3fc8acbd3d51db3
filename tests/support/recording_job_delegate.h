#pragma once
// A job delegate that keeps what the work told and asked the user, one line
// each in order, and answers its questions from a script. A line reads
// "<icon> [<caption>] <text>", a question's "? <icon> [<caption>] <text>".

#include "catalogue/job_delegate.h"

#include <deque>
#include <string>
#include <vector>

namespace testsupport {

inline const char* iconName(platform::Icon icon) {
  switch (icon) {
    case platform::Icon::None: return "none";
    case platform::Icon::Information: return "information";
    case platform::Icon::Warning: return "warning";
    case platform::Icon::Error: return "error";
    case platform::Icon::Question: return "question";
  }
  return "?";
}

class RecordingJobDelegate : public virtual JobDelegate {
 public:
  bool PumpAndCheckCancel() override { return false; }
  platform::Answer Ask(const std::string& text, platform::Buttons buttons, platform::Icon icon,
                       const std::string& caption) override {
    said.push_back(std::string("? ") + iconName(icon) + " [" + caption + "] " + text);
    if (answers.empty()) return platform::escapeAnswerOf(buttons);
    const platform::Answer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Tell(const std::string& text, platform::Icon icon, const std::string& caption) override {
    said.push_back(std::string(iconName(icon)) + " [" + caption + "] " + text);
  }

  std::vector<std::string> said;
  // Answers to the questions in turn; once used up, a question is closed
  // without a choice.
  std::deque<platform::Answer> answers;
};

}  // namespace testsupport
