#include "util/pool.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <system_error>

namespace quarn::util {
namespace {

std::size_t default_workers() {
  long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
  return cpus > 0 ? static_cast<std::size_t>(cpus) : 1;
}

std::atomic<ThreadPool*> g_current{nullptr};

}  // namespace

ThreadPool::ThreadPool(std::size_t workers) : max_workers_(workers ? workers : default_workers()) {}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lk(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  for (auto& t : threads_) t.join();
  // Tasks posted after the workers left (or with none started) still run.
  while (run_one()) {}
}

std::size_t ThreadPool::started_workers() const {
  std::lock_guard lk(mu_);
  return threads_.size();
}

void ThreadPool::post(std::function<void()> job) {
  std::unique_lock lk(mu_);
  queue_.push_back(std::move(job));
  bool none = false;
  if (idle_ == 0 && threads_.size() < max_workers_ && !stopping_) {
    try {
      threads_.emplace_back([this] { worker_loop(); });
    } catch (const std::system_error&) {
      // The system makes no more threads now: the workers there are take
      // the task, or, with none, the caller runs it here.
      none = threads_.empty();
    }
  }
  lk.unlock();
  cv_.notify_one();
  done_cv_.notify_all();
  if (none)
    while (run_one()) {}
}

void ThreadPool::worker_loop() {
  std::unique_lock lk(mu_);
  for (;;) {
    ++idle_;
    cv_.wait(lk, [&] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) return;  // stopping and drained
    auto job = std::move(queue_.front());
    queue_.pop_front();
    lk.unlock();
    job();
    lk.lock();
    done_cv_.notify_all();
  }
}

bool ThreadPool::run_one() {
  std::function<void()> job;
  {
    std::lock_guard lk(mu_);
    if (queue_.empty()) return false;
    job = std::move(queue_.front());
    queue_.pop_front();
  }
  job();
  { std::lock_guard lk(mu_); }
  done_cv_.notify_all();
  return true;
}

void ThreadPool::help_until(const std::function<bool()>& done) {
  while (!done()) {
    if (run_one()) continue;
    std::unique_lock lk(mu_);
    // Woken when any task finishes or a new one is queued; the timeout covers
    // futures completed by threads outside the pool.
    if (queue_.empty()) done_cv_.wait_for(lk, std::chrono::milliseconds(5));
  }
}

ThreadPool* current_pool() { return g_current.load(); }
void set_current_pool(ThreadPool* pool) { g_current.store(pool); }

}  // namespace quarn::util
