// The one bounded runner: its bound, its order, its failures, and what it
// does within the limits of the machine.
#include "util/concurrent.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "support/concurrency.h"
#include "support/process_limits.h"
#include "support/scoped_env.h"
#include "util/error.h"

namespace quarn::util {
namespace {

using namespace std::chrono_literals;

using test::InFlight;
using test::Meeting;

TEST(MapConcurrent, EmptyListReturnsAtOnce) {
  int calls = 0;
  EXPECT_TRUE(map_concurrent(std::vector<int>{}, 10, [&](int) { ++calls; }).empty());
  EXPECT_EQ(calls, 0);
}

TEST(MapConcurrent, BoundsInFlightAndKeepsEveryFailure) {
  std::vector<int> items(25);
  for (int i = 0; i < 25; ++i) items[i] = i;
  InFlight in_flight;
  std::atomic<int> seen{0}, missed{0};
  Meeting first_ten(10);  // the first ten items are all in flight at once
  auto out = map_concurrent(items, 10, [&](int i) {
    in_flight.enter();
    if (i < 10 && !first_ten.arrive()) ++missed;
    in_flight.leave();
    ++seen;
    if (i % 3 == 0) throw Error("boom");
  });
  EXPECT_EQ(seen.load(), 25);
  ASSERT_EQ(out.size(), 25u);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(out[i].has_value(), i % 3 != 0) << i;
  EXPECT_EQ(missed.load(), 0) << "fewer than ten ran at once";
  EXPECT_EQ(in_flight.peak.load(), 10);
}

TEST(MapConcurrent, ABoundOfZeroRunsOneAtATime) {
  InFlight in_flight;
  auto out = map_concurrent(std::vector<int>{1, 2, 3, 4}, 0, [&](int i) {
    in_flight.enter();
    in_flight.leave();
    return i;
  });
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(*out[3], 4);
  EXPECT_EQ(in_flight.peak.load(), 1);
}

TEST(MapConcurrent, ASlowFirstItemDoesNotHoldBackLaterOnes) {
  // Item 0 finishes only after both later ones have: a runner that made them
  // wait for it would leave it sitting out the deadline.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<int> order;
  bool held_back = false;
  map_concurrent(std::vector<int>{0, 1, 2}, 3, [&](int i) {
    std::unique_lock lk(mu);
    if (i == 0) held_back = !cv.wait_for(lk, 30s, [&] { return order.size() == 2; });
    order.push_back(i);
    cv.notify_all();
  });
  EXPECT_FALSE(held_back);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order.back(), 0);
}

TEST(MapConcurrent, ResultsInListOrderWithErrors) {
  auto out = map_concurrent(std::vector<int>{1, 2, 3, 4}, 2, [](int i) {
    if (i == 3) throw std::runtime_error("three");
    return i * 10;
  });
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(*out[0], 10);
  EXPECT_EQ(*out[3], 40);
  ASSERT_FALSE(out[2]);
  EXPECT_EQ(exception_text(out[2].error()), "three");
  EXPECT_EQ(exception_text(nullptr), "未知错误");
}

TEST(MapConcurrentAll, ValuesInOrderOrTheFirstFailureWithTheRestNotStarted) {
  EXPECT_EQ(map_concurrent_all(std::vector<int>{1, 2, 3}, 2, [](int i) { return i * 10; }),
            (std::vector<int>{10, 20, 30}));
  // One at a time, so the items after the failure have not started when it fails.
  std::atomic<int> calls{0};
  try {
    map_concurrent_all(std::vector<int>{1, 2, 3, 4}, 1, [&](int i) {
      ++calls;
      if (i == 2) throw std::runtime_error("two");
      return i;
    });
    ADD_FAILURE() << "no failure came back";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "two");
  }
  EXPECT_EQ(calls.load(), 2);
}

// One at a time, by a bound of one or a list of one, is the calling
// thread's work alone: no thread is made for it.
TEST(MapConcurrent, OneAtATimeRunsOnTheCallerAndMakesNoThread) {
  const auto caller = std::this_thread::get_id();
  const std::size_t before = test::thread_count();
  for (const auto& [items, bound] : {std::pair<int, std::size_t>{1, 4}, {4, 1}}) {
    SCOPED_TRACE(fmt::format("{} items, bound {}", items, bound));
    int elsewhere = 0;
    std::size_t most = 0;
    auto out = map_concurrent(std::vector<int>(static_cast<std::size_t>(items)), bound, [&](int) {
      if (std::this_thread::get_id() != caller) ++elsewhere;
      most = std::max(most, test::thread_count());
    });
    EXPECT_EQ(out.size(), static_cast<std::size_t>(items));
    EXPECT_EQ(elsewhere, 0);
    EXPECT_LE(most, before) << "a thread was made";
  }
}

// Four items under a bound of two, each held until a second one runs beside
// it: two run at once, never a third, on the caller and one thread made.
TEST(MapConcurrent, NeverRunsMoreThanItsBoundNorMakesMoreThreads) {
  std::mutex mu;
  std::condition_variable cv;
  int arrived = 0, running = 0, peak = 0, finished = 0, alone = 0;
  std::set<std::thread::id> ran_on;
  const std::size_t before = test::thread_count();
  std::size_t most = 0;
  map_concurrent(std::vector<int>(4), 2, [&](int) {
    std::unique_lock lk(mu);
    // The first two to come wait for each other, and so do the last two.
    const int pair_full = std::min(4, (arrived++ / 2 + 1) * 2);
    peak = std::max(peak, ++running);
    ran_on.insert(std::this_thread::get_id());
    most = std::max(most, test::thread_count());
    cv.notify_all();
    if (!cv.wait_for(lk, 600s, [&] { return arrived >= pair_full; })) ++alone;
    --running;
    ++finished;
  });
  EXPECT_EQ(alone, 0) << "an item never had a second one beside it";
  EXPECT_EQ(peak, 2);
  EXPECT_EQ(finished, 4);
  EXPECT_EQ(ran_on.size(), 2u);
  EXPECT_LE(most, before + 1) << "more threads made than the bound needs";
}

// A fan-out inside another finishes, however the outer one holds its
// threads: the calling thread of each takes part in its work.
TEST(MapConcurrent, NestedFanOutsFinish) {
  for (std::size_t inner_bound : {1, 4}) {
    SCOPED_TRACE(inner_bound);
    auto sums = map_concurrent_all(std::vector<int>{0, 1, 2, 3}, 2, [&](int) {
      auto values = map_concurrent_all(std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}, inner_bound, [](int i) { return i; });
      int sum = 0;
      for (int v : values) sum += v;
      return sum;
    });
    EXPECT_EQ(sums, (std::vector<int>{28, 28, 28, 28}));
  }
}

// No variable of the environment changes how many run at once.
TEST(MapConcurrent, TheEnvironmentDoesNotChangeHowManyRunAtOnce) {
  test::ScopedEnv knob("QUARN_WORKER_THREADS", "1");
  Meeting four(4);
  std::atomic<int> missed{0};
  map_concurrent(std::vector<int>(4), 4, [&](int) {
    if (!four.arrive()) ++missed;
  });
  EXPECT_EQ(missed.load(), 0) << "fewer than four ran at once";
}

// ---- limits of the machine ----------------------------------------------------

// Under an open-file limit, with every worker the runner made holding what a
// transfer holds at once (the calling thread starts its first item only
// after making them all): none misses a descriptor, and still many run at
// once.
TEST(MapConcurrentLimits, NoMoreRunAtOnceThanTheOpenFileLimitHasRoomFor) {
  test::expect_in_own_process([]() -> std::string {
    constexpr rlim_t kLimit = 300;
    if (!test::set_open_file_limit(kLimit, kLimit)) return "cannot set the limit";
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const std::size_t threads_before = test::thread_count();
    const auto caller = std::this_thread::get_id();
    std::mutex mu;
    std::condition_variable cv;
    std::size_t in_flight = 0, peak = 0, missing = 0;
    bool caller_in = false, all_in = false;
    std::vector<int> items(400);
    auto out = map_concurrent(items, 400, [&](int) {
      std::vector<int> fds;
      for (int k = 0; k < 6; ++k)
        if (const int fd = ::dup(null); fd >= 0) fds.push_back(fd);
      std::unique_lock lk(mu);
      missing += 6 - fds.size();
      peak = std::max(peak, ++in_flight);
      caller_in = caller_in || std::this_thread::get_id() == caller;
      cv.notify_all();
      cv.wait_for(lk, 600s, [&] {
        return all_in = all_in || (caller_in && in_flight == test::thread_count() - threads_before + 1);
      });
      --in_flight;
      lk.unlock();
      for (int fd : fds) ::close(fd);
    });
    for (auto& o : out)
      if (!o) return "an item failed\n";
    if (missing != 0) return fmt::format("{} descriptors could not be opened, {} items at once\n", missing, peak);
    return peak >= 20 ? "" : fmt::format("only {} at once\n", peak);
  });
}

// The system makes no further thread (none at all, or a few): every item
// still runs, once, on the threads there are, the calling one among them.
TEST(MapConcurrentLimits, AThreadThatCannotBeMadeLeavesTheWorkToTheOthers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user of its own";
  for (std::size_t more : {0, 3}) {
    SCOPED_TRACE(more);
    test::expect_in_own_process([more]() -> std::string {
      if (!test::allow_only_more_threads(more)) return "cannot lower the limit";
      const auto caller = std::this_thread::get_id();
      std::vector<std::atomic<int>> runs(100);
      std::atomic<int> elsewhere{0};
      std::vector<int> items(100);
      for (int i = 0; i < 100; ++i) items[i] = i;
      auto out = map_concurrent(items, 50, [&](int i) {
        ++runs[i];
        if (std::this_thread::get_id() != caller) ++elsewhere;
        return i * 2;
      });
      for (int i = 0; i < 100; ++i)
        if (runs[i] != 1 || !out[i] || *out[i] != i * 2)
          return fmt::format("item {} ran {} times\n", i, runs[i].load());
      if (more == 0 && elsewhere != 0) return "an item ran on a thread that could not be made\n";
      return "";
    });
  }
}

// With no thread to be made at all, a fan-out inside another still
// finishes: each runs on its calling thread.
TEST(MapConcurrentLimits, ANestedFanOutFinishesWithoutAThread) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user of its own";
  test::expect_in_own_process([]() -> std::string {
    if (!test::allow_only_more_threads(0)) return "cannot lower the limit";
    auto sums = map_concurrent_all(std::vector<int>{0, 1, 2}, 3, [](int) {
      auto values = map_concurrent_all(std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}, 4, [](int i) { return i; });
      int sum = 0;
      for (int v : values) sum += v;
      return sum;
    });
    return sums == std::vector<int>{28, 28, 28} ? "" : "wrong sums\n";
  });
}

// Once the system makes no more, the runner gives back a few of its
// threads: what an item starts on a thread of its own (a name lookup) can
// then be made while the other items wait for it.
TEST(MapConcurrentLimits, AfterTheLastThreadAnItemCanStillMakeOne) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user of its own";
  test::expect_in_own_process([]() -> std::string {
    if (!test::allow_only_more_threads(10)) return "cannot lower the limit";
    const auto caller = std::this_thread::get_id();
    std::mutex mu;
    std::condition_variable cv;
    // `broken`: the caller never came, and nobody waits any more.
    bool caller_in = false, tried = false, made = false, broken = false;
    std::vector<int> items(200);
    for (int i = 0; i < 200; ++i) items[i] = i;
    map_concurrent(items, 50, [&](int i) {
      std::unique_lock lk(mu);
      // The caller starts its first item once it has made what threads it could.
      if (std::this_thread::get_id() == caller) caller_in = true;
      cv.notify_all();
      if (!cv.wait_for(lk, 600s, [&] { return caller_in || broken; })) broken = true;
      if (i < 20 || broken) return;
      if (i > 20) {
        cv.wait_for(lk, 600s, [&] { return tried || broken; });
        return;
      }
      lk.unlock();
      // The threads given back end in their own time.
      bool ok = false;
      for (const auto end = std::chrono::steady_clock::now() + 600s; !ok && std::chrono::steady_clock::now() < end;) {
        try {
          std::thread([] {}).join();
          ok = true;
        } catch (const std::system_error&) {
          std::this_thread::yield();
        }
      }
      lk.lock();
      tried = true;
      made = ok;
      cv.notify_all();
    });
    if (broken) return "the calling thread never took an item\n";
    return made ? "" : "the item could make no thread\n";
  });
}

TEST(Semaphore, LimitsHolders) {
  Semaphore sem(2);
  std::atomic<int> holders{0}, peak{0}, missed{0};
  Meeting first_two(2);  // the first two holders hold their permits together
  std::atomic<int> served{0};
  std::vector<std::jthread> threads;
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&] {
      auto permit = sem.acquire();
      int now = ++holders;
      for (int p = peak.load(); now > p && !peak.compare_exchange_weak(p, now);) {}
      if (served++ < 2 && !first_two.arrive()) ++missed;
      std::this_thread::yield();
      --holders;
    });
  threads.clear();
  EXPECT_EQ(missed.load(), 0) << "the two permits were never held at once";
  EXPECT_EQ(peak.load(), 2);
}

}  // namespace
}  // namespace quarn::util
