// The worker pool: threads that wait for work between lendings.

#include "catalogue/worker_pool.h"

WorkerPool::WorkerPool(std::size_t threads) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Serve(); });
}

WorkerPool::~WorkerPool() {
  Join();
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  lent_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::Lend(std::size_t helpers, std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    work_ = std::move(work);
    ++generation_;
    seats_ = std::min(helpers, threads_.size());
  }
  lent_.notify_all();
}

void WorkerPool::Join() {
  std::unique_lock lock(mutex_);
  // Removing the free seats first keeps a thread that wakes late from starting the work after the
  // wait. work_ is cleared only once running_ is 0, since threads call it without the lock.
  seats_ = 0;
  returned_.wait(lock, [&] { return running_ == 0; });
  work_ = nullptr;
}

void WorkerPool::Serve() {
  std::uint64_t served = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    // The generation test stops a quick thread from taking a second seat of one lending: with 4
    // threads and 2 helpers, two different threads run the work.
    lent_.wait(lock, [&] { return quit_ || (seats_ > 0 && generation_ != served); });
    if (quit_) return;
    served = generation_;
    --seats_;
    ++running_;
    // work_ stays put until Join has seen this thread return.
    const std::function<void()>& work = work_;
    lock.unlock();
    work();
    lock.lock();
    if (--running_ == 0) returned_.notify_all();
  }
}
