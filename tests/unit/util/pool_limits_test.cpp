// The worker pool when the system makes no more threads: a task still runs,
// on the workers there are, or on the caller when there are none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>

#include "support/process_limits.h"
#include "util/pool.h"

namespace quarn::util {
namespace {

// As main waits for its body: through the future alone.
TEST(ThreadPoolLimits, WithoutAWorkerTheCallerRunsTheTask) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user of its own";
  test::expect_in_own_process([]() -> std::string {
    if (!test::allow_only_more_threads(0)) return "cannot lower the limit";
    ThreadPool pool(4);
    auto f = pool.spawn([] { return 41 + 1; });
    if (f.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return "the task is still waiting\n";
    if (f.get() != 42) return "wrong result\n";
    return pool.started_workers() == 0 ? "" : "a worker was started\n";
  });
}

// One worker could be made: a task posted while it is busy waits for it.
TEST(ThreadPoolLimits, ATaskNoWorkerCanBeMadeForWaitsForTheWorkerThereIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user of its own";
  test::expect_in_own_process([]() -> std::string {
    if (!test::allow_only_more_threads(1)) return "cannot lower the limit";
    std::mutex mu;
    std::condition_variable cv;
    bool first_running = false, released = false;
    auto release = [&] {
      {
        std::lock_guard lk(mu);
        released = true;
      }
      cv.notify_all();
    };
    ThreadPool pool(4);
    // Released on every road, so the pool's end never waits on a held task.
    struct Released {
      decltype(release)& fn;
      ~Released() { fn(); }
    } released_at_end{release};
    auto first = pool.spawn([&] {
      std::unique_lock lk(mu);
      first_running = true;
      cv.notify_all();
      cv.wait(lk, [&] { return released; });
      return 1;
    });
    {
      std::unique_lock lk(mu);
      if (!cv.wait_for(lk, std::chrono::seconds(600), [&] { return first_running; })) return "the first never ran\n";
    }
    auto second = pool.spawn([] { return 2; });
    release();
    if (first.get() != 1 || second.get() != 2) return "wrong results\n";
    return pool.started_workers() == 1 ? "" : "workers: " + std::to_string(pool.started_workers()) + "\n";
  });
}

}  // namespace
}  // namespace quarn::util
