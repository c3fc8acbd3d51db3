#pragma once
// WorkerPool: threads kept for the life of their owner and lent to one
// piece of work at a time, so that a search through many folders starts
// its threads once instead of once a folder.
//
//   Lend   runs the work on up to `helpers` of the threads (each thread
//          runs it at most once) and returns at once
//   Join   waits until every thread that took the work has returned from
//          it; a thread that has not taken it by then never will
//
// The work must end by itself (the lender tells it to stop before it
// joins); Lend again only after Join. Used from one thread at a time.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  std::size_t Size() const { return threads_.size(); }
  void Lend(std::size_t helpers, std::function<void()> work);
  void Join();

 private:
  void Serve();

  std::mutex mutex_;
  std::condition_variable lent_;
  std::condition_variable returned_;
  std::function<void()> work_;
  std::uint64_t generation_ = 0;
  std::size_t seats_ = 0;    // threads that may still take the work
  std::size_t running_ = 0;  // threads inside the work
  bool quit_ = false;
  std::vector<std::thread> threads_;
};
