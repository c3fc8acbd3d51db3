#include "catalogue/job_thread.h"

#include "catalogue/folder_database.h"
#include "catalogue/job_delegate.h"
#include "platform/user_interaction.h"
#include "tests/support/recording_job_delegate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A display that shows progress and nothing else.
class JobDisplayOfProgress : public JobDelegate {
 public:
  bool PumpAndCheckCancel() override { return false; }
  void SetProgressText(const std::string&) override {}
};

// The GUI's display: records what it is shown and on which thread.
class JobDisplayRecorder : public JobDelegate {
 public:
  bool PumpAndCheckCancel() override {
    ++pumps;
    return false;
  }
  bool TakeCancelRequest() override {
    note("cancel?");
    return cancelOnRequest;
  }
  void SetProgressText(const std::string& text) override { note("text " + text); }
  void SetProgressDetail(const std::string& text) override { note("detail " + text); }
  void SetProgressCount(int done, int total) override {
    note("count " + std::to_string(done) + "/" + std::to_string(total));
  }
  platform::Answer Ask(const std::string& text, platform::Buttons, platform::Icon,
                       const std::string& caption) override {
    note("ask " + text + " [" + caption + "]");
    return platform::Answer::No;
  }
  void ReportError(const std::string& text, const std::string& caption) override {
    note("error " + text + " [" + caption + "]");
  }
  void Tell(const std::string& text, platform::Icon icon, const std::string& caption) override {
    note("tell " + text + (icon == platform::Icon::Information ? " (i)" : " (?)") + " [" + caption + "]");
  }

  // The calls but the cancel polls, which come as often as the loop runs.
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c != "cancel?") out.push_back(c);
    return out;
  }

  std::vector<std::string> calls;
  bool offGuiThread = false;
  bool cancelOnRequest = false;
  int pumps = 0;

 private:
  void note(std::string call) {
    offGuiThread = offGuiThread || QThread::currentThread() != QCoreApplication::instance()->thread();
    calls.push_back(std::move(call));
  }
};

TEST(JobOffGuiThread, ProgressQuestionsErrorsAndBoxesReachTheDisplayOnTheGuiThreadInOrder) {
  JobDisplayRecorder display;
  const std::thread::id gui = std::this_thread::get_id();
  std::thread::id worker;
  platform::Answer asked = platform::Answer::Ok;
  platform::Answer boxed = platform::Answer::Ok;
  RunJobOffGuiThread(display, [&](JobDelegate& job) {
    worker = std::this_thread::get_id();
    job.SetProgressText("one");
    job.SetProgressDetail("first");
    asked = job.Ask("go on?", platform::Buttons::YesNo, platform::Icon::Question, "cap");
    // A box shown deep inside the work is a question to the display too.
    boxed = platform::messageBox("deep", platform::Buttons::YesNo, platform::Icon::Warning, "inner");
    job.ReportError("failed", "cap");
    job.Tell("news", platform::Icon::Information, "cap");
    job.SetProgressCount(3, 0);
  });
  EXPECT_NE(worker, gui);
  EXPECT_FALSE(display.offGuiThread);
  EXPECT_EQ(asked, platform::Answer::No);
  EXPECT_EQ(boxed, platform::Answer::No);
  // What came before a question is shown before it; nothing is lost at the end.
  EXPECT_EQ(display.shown(), (std::vector<std::string>{"text one", "detail first", "ask go on? [cap]",
                                                        "ask deep [inner]", "error failed [cap]",
                                                        "tell news (i) [cap]", "count 3/0"}));
  // The GUI thread's loop runs meanwhile: the display is never asked to pump.
  EXPECT_EQ(display.pumps, 0);
  // Off the job, boxes go to the program's service again.
  platform::RecordingUserInteraction boxes;
  platform::messageBox("after");
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"after"});
}

TEST(JobOffGuiThread, TheDisplaysCancelStopsTheWorkAtItsNextCancelPoint) {
  JobDisplayRecorder display;
  display.cancelOnRequest = true;
  int pointsBeforeCancel = 0;
  bool cancelled = false;
  RunJobOffGuiThread(display, [&](JobDelegate& job) {
    // A question is a round trip to the GUI thread, which takes the cancel
    // request on its way: the next cancel point must see it.
    cancelled = job.PumpAndCheckCancel();
    job.Ask("?", platform::Buttons::Ok, platform::Icon::None, "");
    while (!cancelled && pointsBeforeCancel < 1000) {
      cancelled = job.PumpAndCheckCancel();
      if (!cancelled) ++pointsBeforeCancel;
    }
  });
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(pointsBeforeCancel, 0);
}

// The tracker knows a job runs from its start to its end, nested or not; a
// cancel of every job (the window's close) stops the work as its display's
// Cancel would, and lasts until the last job has ended.
TEST(JobOffGuiThread, TheTrackerSeesEveryJobAndItsCancelStopsThem) {
  JobTracker& tracker = JobTracker::Instance();
  int started = 0, ended = 0;
  const QMetaObject::Connection onStart = QObject::connect(&tracker, &JobTracker::jobStarted, [&] { ++started; });
  const QMetaObject::Connection onEnd = QObject::connect(&tracker, &JobTracker::jobsEnded, [&] { ++ended; });
  ASSERT_FALSE(tracker.Running());
  JobDisplayRecorder display;
  bool cancelled = false;
  bool runningInside = false;
  {
    const JobHold outer;
    RunJobOffGuiThread(display, [&](JobDelegate& job) {
      QMetaObject::invokeMethod(
          qApp,
          [&] {
            runningInside = tracker.Running();
            tracker.CancelAll();
          },
          Qt::BlockingQueuedConnection);
      job.Ask("?", platform::Buttons::Ok, platform::Icon::None, "");
      cancelled = job.PumpAndCheckCancel();
    });
    EXPECT_TRUE(tracker.Running());
    EXPECT_TRUE(tracker.CancelRequested());
  }
  EXPECT_TRUE(runningInside);
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(tracker.Running());
  EXPECT_FALSE(tracker.CancelRequested());
  EXPECT_EQ(started, 1);
  EXPECT_EQ(ended, 1);
  QObject::disconnect(onStart);
  QObject::disconnect(onEnd);
}

TEST(JobOffGuiThread, WorkOffTheApplicationsThreadRunsInPlace) {
  JobDisplayRecorder display;
  std::thread::id outer;
  std::thread::id inner;
  RunJobOffGuiThread(display, [&](JobDelegate& job) {
    outer = std::this_thread::get_id();
    RunJobOffGuiThread(job, [&](JobDelegate& nested) {
      inner = std::this_thread::get_id();
      nested.SetProgressText("nested");
    });
  });
  EXPECT_EQ(inner, outer);
  EXPECT_EQ(display.shown(), std::vector<std::string>{"text nested"});
}

TEST(JobOffGuiThread, AFailureOfTheWorkReachesTheCaller) {
  JobDisplayRecorder display;
  EXPECT_THROW(RunJobOffGuiThread(display, [](JobDelegate&) { throw std::runtime_error("x"); }),
               std::runtime_error);
}

// ---- the program's delegate -------------------------------------------------

// Work lent no display of its own, and a display that takes progress alone,
// ask and tell through the delegate the program installed: the core shows
// no box itself.
TEST(ProgramJobDelegate, TakesWhatNoDisplayTakes) {
  platform::RecordingUserInteraction boxes;
  testsupport::RecordingJobDelegate program;
  program.answers = {platform::Answer::Yes};
  ScopedProgramJobDelegate installed(&program);
  FolderDatabase closed;
  closed.CloseFolder();  // "すでにDBがクローズされています: CloseFolder"

  const struct {
    const char* road;
    std::function<void()> run;
    std::string said;
  } roads[] = {
      {"a question with no display",
       [] {
         EXPECT_EQ(MessageBoxDelegate().Ask("go on?", platform::Buttons::YesNo, platform::Icon::Question, "cap"),
                   platform::Answer::Yes);
       },
       "? question [cap] go on?"},
      {"an error to a display of progress alone",
       [] {
         JobDisplayOfProgress display;
         display.ReportError("failed", "cap");
       },
       "warning [cap] failed"},
      {"a notice with its icon", [] { MessageBoxDelegate().Tell("news", platform::Icon::Information, "cap"); },
       "information [cap] news"},
      {"the catalogue's reporter",
       [&] {
         SetActiveFolderDatabase(&closed);
         EXPECT_EQ(ShowLastDbError(-20, false), -20);
         SetActiveFolderDatabase(nullptr);
       },
       "warning [ブリンデル] すでにDBがクローズされています"},
  };
  for (const auto& road : roads) {
    program.said.clear();
    road.run();
    EXPECT_EQ(program.said, std::vector<std::string>{road.said}) << road.road;
  }
  EXPECT_TRUE(boxes.shown().empty());
}

// A tool that installed none: no box, the answer of the first button.
TEST(ProgramJobDelegate, WithoutOneNothingIsShown) {
  platform::RecordingUserInteraction boxes;
  ScopedProgramJobDelegate none(nullptr);
  EXPECT_EQ(MessageBoxDelegate().Ask("go on?", platform::Buttons::YesNo, platform::Icon::Question, "cap"),
            platform::Answer::Yes);
  MessageBoxDelegate().Tell("news", platform::Icon::Information, "cap");
  EXPECT_TRUE(boxes.shown().empty());
}

}  // namespace
