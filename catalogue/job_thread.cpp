#include "catalogue/job_thread.h"

#include "catalogue/job_delegate.h"
#include "platform/user_interaction.h"
#include "platform/thread_user_interaction.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace {

// The work's side of the display: called on the work's thread, it queues what
// the display must show and asks it on the GUI thread (home's).
class JobRelay final : public JobDelegate {
 public:
  JobRelay(JobDelegate& display, QObject& home) : display_(display), home_(home) {}

  bool PumpAndCheckCancel() override {
    post();
    return cancel_.exchange(false);
  }
  void SetProgressText(const std::string& text) override {
    update([&](Pending& p) {
      p.CountBelongsToTheShownText();
      p.text = text;
      p.together = false;
    });
  }
  void SetProgressDetail(const std::string& text) override {
    update([&](Pending& p) {
      p.CountBelongsToTheShownText();
      p.detail = text;
      p.together = false;
    });
  }
  void SetProgressTexts(const std::string& text, const std::string& detail) override {
    update([&](Pending& p) {
      p.CountBelongsToTheShownText();
      p.text = text;
      p.detail = detail;
      p.together = true;
    });
  }
  void SetProgressCount(int done, int total) override {
    update([&](Pending& p) { p.count = std::make_pair(done, total); });
  }
  platform::Answer Ask(const std::string& text, platform::Buttons buttons, platform::Icon icon,
                       const std::string& caption) override {
    platform::Answer answer = platform::escapeAnswerOf(buttons);
    QMetaObject::invokeMethod(
        &home_,
        [&] {
          Flush();
          answer = display_.Ask(text, buttons, icon, caption);
        },
        Qt::BlockingQueuedConnection);
    return answer;
  }
  void ReportError(const std::string& text, const std::string& caption) override {
    QMetaObject::invokeMethod(
        &home_,
        [&] {
          Flush();
          display_.ReportError(text, caption);
        },
        Qt::BlockingQueuedConnection);
  }
  void Tell(const std::string& text, platform::Icon icon, const std::string& caption) override {
    QMetaObject::invokeMethod(
        &home_,
        [&] {
          Flush();
          display_.Tell(text, icon, caption);
        },
        Qt::BlockingQueuedConnection);
  }
  // A box the work's own code shows is a question to the display.
  platform::UserInteraction& Boxes() { return boxes_; }

  // GUI thread: shows what came since the last time and takes the cancel request.
  void Flush() {
    flushPosted_ = false;
    Pending p;
    {
      std::lock_guard lock(mutex_);
      p = std::exchange(pending_, Pending{});
    }
    if (p.countBefore) display_.SetProgressCount(p.countBefore->first, p.countBefore->second);
    if (p.together && p.text && p.detail) {
      display_.SetProgressTexts(*p.text, *p.detail);
    } else {
      if (p.text) display_.SetProgressText(*p.text);
      if (p.detail) display_.SetProgressDetail(*p.detail);
    }
    if (p.count) display_.SetProgressCount(p.count->first, p.count->second);
    if (display_.TakeCancelRequest() || JobTracker::Instance().CancelRequested()) cancel_ = true;
  }

 private:
  struct Pending {
    std::optional<std::string> text;
    std::optional<std::string> detail;
    bool together = false;
    std::optional<std::pair<int, int>> count;
    // A count that came before a new text is the count of the text shown
    // now: shown after the new text it would move that text's bar back.
    std::optional<std::pair<int, int>> countBefore;

    // Called as a text comes: a count waiting behind a text that is itself
    // still waiting belongs to a line never shown, and goes.
    void CountBelongsToTheShownText() {
      if (count && !text && !detail) countBefore = count;
      count.reset();
    }
  };
  template <typename F>
  void update(F&& change) {
    {
      std::lock_guard lock(mutex_);
      change(pending_);
    }
    post();
  }
  // One flush waits in the loop at a time; it shows everything come by then.
  void post() {
    if (flushPosted_.exchange(true)) return;
    QMetaObject::invokeMethod(&home_, [this] { Flush(); }, Qt::QueuedConnection);
  }

  JobDelegate& display_;
  QObject& home_;
  std::mutex mutex_;
  Pending pending_;
  std::atomic<bool> flushPosted_{false};
  std::atomic<bool> cancel_{false};
  platform::ForwardingUserInteraction boxes_{
      [this](const std::string& text, platform::Buttons buttons, platform::Icon icon, const std::string& caption) {
        return Ask(text, buttons, icon, caption);
      }};
};

}  // namespace

JobTracker& JobTracker::Instance() {
  static JobTracker tracker;
  return tracker;
}

void JobTracker::Begin() {
  if (holds_++ == 0) emit jobStarted();
}

void JobTracker::End() {
  if (--holds_ > 0) return;
  cancelRequested_ = false;
  emit jobsEnded();
}

void RunJobOffGuiThread(JobDelegate& display, const std::function<void(JobDelegate&)>& work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) {
    work(display);
    return;
  }
  const JobHold hold;
  std::exception_ptr failure;
  {
    // The relay's calls are queued to home, which goes last: no call still
    // queued then ever runs.
    QObject home;
    JobRelay relay(display, home);
    // Not an event loop's exec: once the application is told to quit, exec
    // returns at once, and the work would wait for an answer that nobody
    // gives while this thread waits for the work.
    bool ended = false;
    std::thread worker([&] {
      platform::UserInteraction* previous = platform::setThreadUserInteraction(&relay.Boxes());
      try {
        work(relay);
      } catch (...) {
        failure = std::current_exception();
      }
      platform::setThreadUserInteraction(previous);
      QMetaObject::invokeMethod(&home, [&ended] { ended = true; }, Qt::QueuedConnection);
    });
    while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    worker.join();
    // What came after the last flush in the loop.
    relay.Flush();
  }
  if (failure) std::rethrow_exception(failure);
}
