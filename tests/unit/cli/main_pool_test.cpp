// The worker pool the main body runs on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "util/pool.h"

namespace quarn::util {
namespace {

TEST(ThreadPool, StartsWorkersLazily) {
  ThreadPool pool(4);
  EXPECT_EQ(pool.started_workers(), 0u);
  auto f = pool.spawn([] { return 41 + 1; });
  EXPECT_EQ(pool.await(f), 42);
  EXPECT_EQ(pool.started_workers(), 1u);
}

// Four jobs that block until released: a pool of two runs two of them and
// starts no third worker, however long the first two hold theirs.
TEST(ThreadPool, NeverRunsMoreWorkersThanItsBound) {
  std::mutex mu;
  std::condition_variable cv;
  int running = 0, peak = 0, finished = 0;
  bool released = false;
  bool two_ran = false;
  std::size_t started = 0;
  {
    ThreadPool pool(2);
    for (int i = 0; i < 4; ++i)
      pool.post([&] {
        std::unique_lock lk(mu);
        peak = std::max(peak, ++running);
        cv.notify_all();
        cv.wait(lk, [&] { return released; });
        --running;
        ++finished;
      });
    {
      std::unique_lock lk(mu);
      two_ran = cv.wait_for(lk, std::chrono::seconds(600), [&] { return running >= 2; });
      started = pool.started_workers();
      // Released on every road, so the pool's end never waits on a held job.
      released = true;
    }
    cv.notify_all();
  }
  EXPECT_TRUE(two_ran);
  EXPECT_EQ(started, 2u);
  EXPECT_EQ(peak, 2);
  EXPECT_EQ(finished, 4);
}

TEST(ThreadPool, NestedWaitsDoNotStarveASingleWorker) {
  ThreadPool pool(1);
  auto outer = pool.spawn([&] {
    std::vector<std::future<int>> inner;
    for (int i = 0; i < 8; ++i) inner.push_back(pool.spawn([i] { return i; }));
    int sum = 0;
    for (auto& f : inner) sum += pool.await(f);
    return sum;
  });
  EXPECT_EQ(pool.await(outer), 28);
}

TEST(ThreadPool, ExceptionsReachTheWaiter) {
  ThreadPool pool(2);
  auto f = pool.spawn([]() -> int { throw std::runtime_error("boom"); });
  EXPECT_THROW(pool.await(f), std::runtime_error);
}

TEST(ThreadPool, DestructorFinishesQueuedWork) {
  std::atomic<int> done{0};
  {
    ThreadPool pool(2);
    for (int i = 0; i < 50; ++i) pool.post([&] { ++done; });
  }
  EXPECT_EQ(done.load(), 50);
}

// The pool's size is the processors' count: no variable of the environment
// changes it in the shipped program.
TEST(ThreadPool, WorkerCountIsTheProcessorsWhateverTheEnvironment) {
  const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
  const std::size_t want = cpus > 0 ? static_cast<std::size_t>(cpus) : 1;
  EXPECT_EQ(ThreadPool().max_workers(), want);
  ::setenv("QUARN_WORKER_THREADS", want == 3 ? "4" : "3", 1);
  EXPECT_EQ(ThreadPool().max_workers(), want);
  ::unsetenv("QUARN_WORKER_THREADS");
  EXPECT_EQ(ThreadPool(2).max_workers(), 2u);
}

}  // namespace
}  // namespace quarn::util
