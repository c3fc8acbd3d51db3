/*
 * Answers a message box from the first source that applies: the ending session, the calling
 * thread's own service, the program-wide service, or a fallback on standard error. An ending
 * session gives the answer of a closed box, while a missing service gives the first button's.
 * RecordingUserInteraction sits in the program-wide slot, so a box asked on a thread with its own
 * service goes past it.
 */
#include "platform/user_interaction.h"
#include "platform/thread_user_interaction.h"

#include <atomic>
#include <cstdio>
#include <utility>

namespace platform {
namespace {

UserInteraction* gService = nullptr;
// Atomic, so that one thread can set it while others are in messageBox.
std::atomic<bool> gSessionEnding{false};

}  // namespace

Answer firstAnswerOf(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok:
    case Buttons::OkCancel: return Answer::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoCancel: return Answer::Yes;
    case Buttons::RetryCancel: return Answer::Retry;
    case Buttons::AbortRetryIgnore: return Answer::Abort;
  }
  return Answer::Ok;
}

Answer escapeAnswerOf(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo: return Answer::No;
    case Buttons::AbortRetryIgnore: return Answer::Abort;
    // Left here are OkCancel, YesNoCancel and RetryCancel, each with a Cancel button.
    default: return Answer::Cancel;
  }
}

UserInteraction* setUserInteraction(UserInteraction* service) {
  UserInteraction* previous = gService;
  gService = service;
  return previous;
}

namespace {
thread_local UserInteraction* tThreadService = nullptr;
}  // namespace

UserInteraction* setThreadUserInteraction(UserInteraction* service) {
  return std::exchange(tThreadService, service);
}

void setSessionEnding(bool ending) { gSessionEnding = ending; }

bool sessionEnding() { return gSessionEnding; }

Answer messageBox(const std::string& text, Buttons buttons, Icon icon, const std::string& caption) {
  // Tested before both services, so not even an installed one is asked; a YesNo box then gives No,
  // where firstAnswerOf would give Yes.
  if (gSessionEnding) {
    std::fprintf(stderr, "%s (not shown, the session ends): %s\n", caption.c_str(), text.c_str());
    return escapeAnswerOf(buttons);
  }
  if (tThreadService) return tThreadService->messageBox(text, caption, buttons, icon);
  if (gService) return gService->messageBox(text, caption, buttons, icon);
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  return firstAnswerOf(buttons);
}

RecordingUserInteraction::RecordingUserInteraction() { previous_ = setUserInteraction(this); }

// Puts back the service found at construction, so nested recorders have to end in reverse order.
RecordingUserInteraction::~RecordingUserInteraction() { setUserInteraction(previous_); }

std::vector<std::string> RecordingUserInteraction::texts() const {
  std::vector<std::string> out;
  for (const auto& s : shown_) out.push_back(s.text);
  return out;
}

Answer RecordingUserInteraction::messageBox(const std::string& text, const std::string& caption,
                                            Buttons buttons, Icon icon) {
  Answer answer = firstAnswerOf(buttons);
  if (!script_.empty()) {
    answer = script_.front();
    script_.pop_front();
  }
  // Recorded, and its script answer taken, before the callback runs: boxes the callback opens come
  // after this one and use the answers that follow.
  shown_.push_back({text, caption, buttons, icon, answer});
  if (whileShown) {
    // A copy: the callback may show boxes of its own.
    const Shown box = shown_.back();
    whileShown(box);
  }
  return answer;
}

}  // namespace platform
