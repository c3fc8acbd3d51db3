#pragma once
// Long work as one kind of job. Every long operation (import, rescan,
// search, copy, rotation, migration, compaction) takes a JobDelegate and
// reports through it alone, so it runs and is tested without widgets; the
// GUI implements it with its progress dialogs, tests with recorders.
//
//   progress   the item at hand (SetProgressText), what is done with it
//              (SetProgressDetail, or both at once with SetProgressTexts)
//              and the counts (SetProgressCount): done of total, or a
//              running count when the end is not known
//   cancel     the work asks at its cancel points (PumpAndCheckCancel); the
//              user sets it through the display, and a caller whose own
//              event loop runs takes it without pumping (TakeCancelRequest)
//   questions  Ask: one message box's choice
//   errors     ReportError: a failure the user must be told of; Tell: a
//              notice or failure that carries an icon of its own
//
// Every call but PumpAndCheckCancel is optional for an implementer. Questions
// and errors go, unless the delegate takes them itself, to the program's
// delegate: the one the GUI installs at start-up (SetProgramJobDelegate),
// which shows them as message boxes. The cores show no box of their own.

#include "platform/user_interaction.h"

#include <atomic>
#include <cstdio>
#include <string>

class JobDelegate;

namespace jobdelegate_detail {
inline std::atomic<JobDelegate*> gProgramDelegate{nullptr};
// Where asked gets its questions and errors when it does not take them
// itself: the program's delegate, unless that is asked itself.
inline JobDelegate* programDelegateFor(const JobDelegate* asked) {
  JobDelegate* program = gProgramDelegate.load();
  return program == asked ? nullptr : program;
}
// No program delegate (a tool without a GUI): the text on standard error,
// and the answer of a box that nobody sees.
inline platform::Answer unseen(const std::string& text, platform::Buttons buttons, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  return platform::sessionEnding() ? platform::escapeAnswerOf(buttons) : platform::firstAnswerOf(buttons);
}
}  // namespace jobdelegate_detail

class JobDelegate {
 public:
  virtual ~JobDelegate() = default;
  // Lets waiting events through; true when the user asked to cancel since the
  // last call (reading clears the request).
  virtual bool PumpAndCheckCancel() = 0;
  // The user's cancel request as PumpAndCheckCancel gives it, but without
  // letting events through, for a caller whose own loop already runs (the
  // off-thread runner). A display that pumps overrides it.
  virtual bool TakeCancelRequest() { return PumpAndCheckCancel(); }
  // The main line of text, e.g. the file being worked on.
  virtual void SetProgressText(const std::string& text) {}
  // A second line under it, e.g. how far a count has come.
  virtual void SetProgressDetail(const std::string& text) {}
  // Both lines at once, where a display shows them together.
  virtual void SetProgressTexts(const std::string& text, const std::string& detail) {
    SetProgressText(text);
    SetProgressDetail(detail);
  }
  // done of total; total 0 when the end is not known (a search's hits so far).
  virtual void SetProgressCount(int done, int total) {}
  // A question to the user; the answer is one of buttons'.
  virtual platform::Answer Ask(const std::string& text, platform::Buttons buttons, platform::Icon icon,
                               const std::string& caption) {
    if (JobDelegate* program = jobdelegate_detail::programDelegateFor(this))
      return program->Ask(text, buttons, icon, caption);
    return jobdelegate_detail::unseen(text, buttons, caption);
  }
  // A failure to tell the user of.
  virtual void ReportError(const std::string& text, const std::string& caption) {
    Tell(text, platform::Icon::Warning, caption);
  }
  // Something the user is told, with one button: Information for news the
  // work goes on after, Error for a failure it cannot go past. A display
  // that takes Tell alone sees ReportError's failures as well.
  virtual void Tell(const std::string& text, platform::Icon icon, const std::string& caption) {
    if (JobDelegate* program = jobdelegate_detail::programDelegateFor(this)) {
      program->Tell(text, icon, caption);
      return;
    }
    jobdelegate_detail::unseen(text, platform::Buttons::Ok, caption);
  }
};

// For callers that need none.
class NullJobDelegate : public JobDelegate {
 public:
  bool PumpAndCheckCancel() override { return false; }
};

// Installs the program's delegate (not owned; nullptr takes it away) and
// returns the previous one. The GUI installs its box-showing one at
// start-up (dialogs/box_job_delegate.h), before any work runs.
inline JobDelegate* SetProgramJobDelegate(JobDelegate* delegate) {
  return jobdelegate_detail::gProgramDelegate.exchange(delegate);
}

class ScopedProgramJobDelegate {
 public:
  explicit ScopedProgramJobDelegate(JobDelegate* delegate) : previous_(SetProgramJobDelegate(delegate)) {}
  ~ScopedProgramJobDelegate() { SetProgramJobDelegate(previous_); }
  ScopedProgramJobDelegate(const ScopedProgramJobDelegate&) = delete;
  ScopedProgramJobDelegate& operator=(const ScopedProgramJobDelegate&) = delete;

 private:
  JobDelegate* previous_;
};

// Questions and errors to the program's delegate, never a cancel: for a
// caller that has no display of its own to lend.
inline JobDelegate& MessageBoxDelegate() {
  static NullJobDelegate boxes;
  return boxes;
}
