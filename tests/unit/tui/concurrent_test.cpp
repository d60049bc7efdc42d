/*
 * Checks the parallel map and the semaphore for how many callbacks overlap, what order results
 * come back in and where a thrown exception ends up. map_concurrent gives one slot per item,
 * holding a value or the exception, while map_concurrent_all gives plain values or throws.
 * Callbacks record what happened in shared counters, which are read once the work has ended.
 */
#include "tui/concurrent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "support/concurrency.h"
#include "util/error.h"

namespace quarn::tui {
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
    // The meeting sits between enter and leave, so the peak of 10 comes from items 0 to 9 waiting
    // for each other, not from lucky timing.
    if (i < 10 && !first_ten.arrive()) ++missed;
    in_flight.leave();
    ++seen;
    // Thrown after the counting, so seen reaches 25 although nine items (0, 3, ... 24) fail.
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
    // Waiting releases mu, which lets items 1 and 2 record themselves. On a timeout wait_for
    // returns false, so the test fails instead of hanging.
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
    // Items 1 and 2 run and 2 throws, so calls stops at 2.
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
      // A failed exchange reloads p with the current peak, so the loop ends once now is stored or
      // another thread has recorded at least as much.
      for (int p = peak.load(); now > p && !peak.compare_exchange_weak(p, now);) {}
      // Counted by order of getting a permit, not by thread index, since any two threads may come
      // first.
      if (served++ < 2 && !first_two.arrive()) ++missed;
      std::this_thread::yield();
      --holders;
    });
  // Destroying a jthread joins it, so the counters are final before they are read.
  threads.clear();
  EXPECT_EQ(missed.load(), 0) << "the two permits were never held at once";
  EXPECT_EQ(peak.load(), 2);
}

}  // namespace
}  // namespace quarn::tui
