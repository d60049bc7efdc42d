#pragma once
// A small thread pool standing in for an asynchronous runtime. Workers are
// started lazily, one more whenever a task arrives and none is idle, up to the
// limit, so a short command pays for one thread, not one per processor. A
// worker the system cannot make (a limit of processes or of memory) leaves the
// task to the workers there are, or, with none, to the caller of post().
//
// A task that waits for other tasks of the same pool should wait through
// `await` (or `wait_all`): it runs queued tasks while it waits, so nested waits
// cannot starve the pool even with a single worker.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace quarn::util {

class ThreadPool {
 public:
  // `workers` == 0: the number of online processors.
  explicit ThreadPool(std::size_t workers = 0);
  ~ThreadPool();  // finishes the queued tasks, then joins
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  std::size_t max_workers() const { return max_workers_; }
  std::size_t started_workers() const;

  // Queues `f`; its result (or exception) arrives through the future.
  template <class F>
  auto spawn(F&& f) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
    using R = std::invoke_result_t<std::decay_t<F>>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
    auto fut = task->get_future();
    post([task] { (*task)(); });
    return fut;
  }

  // Waits for `fut`, running queued tasks meanwhile.
  template <class T>
  T await(std::future<T>& fut) {
    help_until([&] { return fut.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return fut.get();
  }
  template <class T>
  void wait_all(std::vector<std::future<T>>& futs) {
    for (auto& f : futs) help_until([&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  }

  void post(std::function<void()> job);

 private:
  void worker_loop();
  bool run_one();  // runs one queued task if any
  void help_until(const std::function<bool()>& done);

  std::size_t max_workers_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::condition_variable done_cv_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

// The process-wide pool while the main body runs (set by the process main);
// null before and after.
ThreadPool* current_pool();
void set_current_pool(ThreadPool* pool);

}  // namespace quarn::util
