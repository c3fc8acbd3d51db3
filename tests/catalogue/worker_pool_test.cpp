// The worker pool: threads lent to one piece of work after another, each
// thread at most once a lending, and none inside the work after Join.

#include "catalogue/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Work that holds every thread that takes it until the test has seen
// `expected` arrive and lets them go.
struct Gathering {
  void operator()() {
    std::unique_lock lock(mutex);
    ++arrived;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
  }
  void AwaitThenRelease(int expected) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return arrived >= expected; });
    released = true;
    changed.notify_all();
  }
  std::mutex mutex;
  std::condition_variable changed;
  int arrived = 0;
  bool released = false;
};

TEST(WorkerPool, EachLendingTakesAsManyThreadsAsAskedAtMostThePool) {
  WorkerPool pool(3);
  ASSERT_EQ(pool.Size(), 3u);
  for (int round = 0; round < 30; ++round) {
    const int helpers = 1 + round % 3;
    Gathering work;
    pool.Lend(static_cast<std::size_t>(helpers), [&] { work(); });
    work.AwaitThenRelease(helpers);
    pool.Join();
    EXPECT_EQ(work.arrived, helpers) << round;
  }
  // More helpers than threads: every thread, once.
  Gathering all;
  pool.Lend(8, [&] { all(); });
  all.AwaitThenRelease(3);
  pool.Join();
  EXPECT_EQ(all.arrived, 3);
}

TEST(WorkerPool, NoThreadEntersTheWorkAfterJoin) {
  WorkerPool pool(3);
  for (int round = 0; round < 200; ++round) {
    std::atomic<bool> joined{false};
    std::atomic<int> late{0};
    pool.Lend(3, [&] {
      if (joined) ++late;
    });
    pool.Join();
    joined = true;
    // A second lending with no seats: its Join still returns.
    pool.Lend(0, [&] { ++late; });
    pool.Join();
    EXPECT_EQ(late, 0) << round;
  }
}

}  // namespace
