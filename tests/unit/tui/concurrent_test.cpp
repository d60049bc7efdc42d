#include "tui/concurrent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <stdexcept>

#include "util/error.h"

namespace quarn::tui {
namespace {

using namespace std::chrono_literals;

TEST(RunConcurrent, EmptyListReturnsAtOnce) {
  int calls = 0;
  EXPECT_EQ(run_concurrent(std::vector<int>{}, 10, [&](int) { ++calls; }), 0u);
  EXPECT_EQ(calls, 0);
}

TEST(RunConcurrent, BoundsInFlightAndCountsFailures) {
  std::vector<int> items(25);
  for (int i = 0; i < 25; ++i) items[i] = i;
  std::atomic<int> in_flight{0}, peak{0}, seen{0};
  auto failed = run_concurrent(items, 10, [&](int i) {
    int now = ++in_flight;
    for (int p = peak.load(); now > p && !peak.compare_exchange_weak(p, now);) {}
    std::this_thread::sleep_for(5ms);
    --in_flight;
    ++seen;
    if (i % 3 == 0) throw Error("boom");
  });
  EXPECT_EQ(seen.load(), 25);
  EXPECT_EQ(failed, 9u);  // 0, 3, ..., 24
  EXPECT_LE(peak.load(), 10);
  EXPECT_GE(peak.load(), 2);
}

TEST(RunConcurrent, EveryFailureCountedAndBoolResults) {
  std::vector<std::string> items{"a", "b", "c", "d"};
  EXPECT_EQ(run_concurrent(items, 2, [](std::string) -> bool { return false; }), 4u);
  EXPECT_EQ(run_concurrent(items, 0, [](std::string s) -> bool { return s != "b"; }), 1u);
}

TEST(RunConcurrent, ASlowFirstItemDoesNotHoldBackLaterOnes) {
  std::mutex mu;
  std::vector<int> order;
  run_concurrent(std::vector<int>{0, 1, 2}, 3, [&](int i) {
    if (i == 0) std::this_thread::sleep_for(50ms);
    std::lock_guard lk(mu);
    order.push_back(i);
  });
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

TEST(Semaphore, LimitsHolders) {
  Semaphore sem(2);
  std::atomic<int> holders{0}, peak{0};
  std::vector<std::jthread> threads;
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&] {
      auto permit = sem.acquire();
      int now = ++holders;
      for (int p = peak.load(); now > p && !peak.compare_exchange_weak(p, now);) {}
      std::this_thread::sleep_for(5ms);
      --holders;
    });
  threads.clear();
  EXPECT_LE(peak.load(), 2);
}

TEST(DeleteLabelled, PrintsAndPassesTheOutcomeOn) {
  testing::internal::CaptureStderr();
  delete_labelled("asset a", [] {});
  EXPECT_THROW(delete_labelled("asset b", [] { throw Error("HTTP 404"); }), Error);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "✓ 已删除：asset a\n✗ 删除失败：asset b, 错误：HTTP 404\n");
}

}  // namespace
}  // namespace quarn::tui
