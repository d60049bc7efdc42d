/*
 * Checks the batch helpers: run_concurrent applies an operation to the items of a list under a
 * bound and returns how many failed, delete_labelled reports one deletion and returns whether it
 * worked, and fail_if_any turns a failure count into an error. An operation fails by throwing or
 * by returning false, which is how delete_labelled plugs into run_concurrent. Parallel runs are
 * observed through meetings, latches and peak counters, so the results do not hang on sleeps.
 */
#include "cli/kit/batch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <latch>
#include <mutex>
#include <string>
#include <vector>

#include "support/concurrency.h"
#include "support/process_limits.h"
#include "util/error.h"
#include "util/io.h"

namespace quarn::cli {
namespace {

using namespace std::chrono_literals;

using test::InFlight;
using test::Meeting;

TEST(Batch, EmptyListReturnsZeroWithoutCalling) {
  int calls = 0;
  EXPECT_EQ(run_concurrent(std::vector<int>{}, kBatchBound, [&](int) { ++calls; }), 0u);
  EXPECT_EQ(calls, 0);
}

// Pinned because the next test is built on it: its meeting size and its i < 10 split both assume
// ten.
TEST(Batch, TheBoundIsTen) { EXPECT_EQ(kBatchBound, 10u); }

TEST(Batch, TenStartAtOnceAndNeverMore) {
  // 25 items, bound 10: the first ten meet each other (so all ten are in
  // flight at once) and none of them finishes before the meeting, so the
  // eleventh cannot have started before it; every later item still runs.
  std::vector<int> items(25);
  for (int i = 0; i < 25; ++i) items[i] = i;
  InFlight f;
  Meeting first_ten(10);
  std::atomic<bool> met{false};
  std::atomic<int> started_early{0}, missed{0}, ran{0};
  std::size_t failed = run_concurrent(items, kBatchBound, [&](int i) {
    f.enter();
    if (i < 10) {
      // A first-ten item that does not meet the other nine counts as missed. Those that do set met
      // before they finish, so an item started in a freed slot finds it true.
      if (first_ten.arrive()) met = true;
      else ++missed;
    } else if (!met) {
      // Reached only if a later item began while the first ten were still gathering, which means
      // the bound was exceeded.
      ++started_early;
    }
    ++ran;
    f.leave();
  });
  EXPECT_EQ(failed, 0u);
  EXPECT_EQ(ran.load(), 25);
  EXPECT_EQ(missed.load(), 0) << "fewer than ten ran at once";
  EXPECT_EQ(started_early.load(), 0);
  // Exactly ten: a lower peak means too little ran in parallel, a higher one too much.
  EXPECT_EQ(f.peak.load(), 10);
}

TEST(Batch, ABoundLargerThanTheListAndBoundZero) {
  InFlight f;
  std::latch all(3);
  EXPECT_EQ(run_concurrent(std::vector<int>{1, 2, 3}, 10,
                           [&](int) {
                             f.enter();
                             // The latch opens only when all three items have arrived, so the call
                             // can return only if they really overlap.
                             all.arrive_and_wait();
                             f.leave();
                           }),
            0u);
  EXPECT_EQ(f.peak.load(), 3);

  // Bound 0 still runs every item, one at a time, in list order.
  InFlight g;
  // Pushed to without a lock, which is sound only because bound 0 runs one item at a time; the
  // peak of 1 checks that.
  std::vector<int> order;
  run_concurrent(std::vector<int>{1, 2, 3}, 0, [&](int i) {
    g.enter();
    order.push_back(i);
    g.leave();
  });
  EXPECT_EQ(g.peak.load(), 1);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(Batch, EveryFailureCountedAndEveryItemStillRuns) {
  std::vector<int> items(25);
  for (int i = 0; i < 25; ++i) items[i] = i;
  std::atomic<int> ran{0};
  EXPECT_EQ(run_concurrent(items, kBatchBound,
                           [&](int) {
                             ++ran;
                             throw Error("boom");
                           }),
            25u);
  EXPECT_EQ(ran.load(), 25);

  // bool operations: false is a failure; a non-Error exception counts too.
  std::vector<std::string> words{"a", "b", "c", "d"};
  EXPECT_EQ(run_concurrent(words, 2,
                           [](std::string s) -> bool {
                             // Here "b" returns false and "d" throws an int, which gives the 2
                             // expected; "a" and "c" succeed.
                             if (s == "d") throw 7;
                             return s != "b";
                           }),
            2u);
}

TEST(Batch, ASlowFirstItemDoesNotHoldBackLaterOnes) {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<int> finished;
  bool held_back = false;
  run_concurrent(std::vector<int>{0, 1, 2}, kBatchBound, [&](int i) {
    std::unique_lock lk(mu);
    // Item 0 waits until the other two have finished, and the wait releases the mutex so that they
    // can. If they were held back, the time limit ends the wait and sets held_back instead of
    // hanging the test.
    if (i == 0) held_back = !cv.wait_for(lk, 30s, [&] { return finished.size() == 2; });
    finished.push_back(i);
    cv.notify_all();
  });
  EXPECT_FALSE(held_back);
  EXPECT_EQ(finished.back(), 0);
}

// The system makes no thread at all: every item still runs, once, on the
// calling thread, and the failures are still counted.
TEST(Batch, WithoutAThreadEveryItemRunsOnTheCaller) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user of its own";
  test::expect_in_own_process([]() -> std::string {
    // Runs in a process of its own, so the lowered limit does not reach the other tests. A
    // non-empty string is the failure report.
    if (!test::allow_only_more_threads(0)) return "cannot lower the limit";
    std::vector<int> items(25);
    for (int i = 0; i < 25; ++i) items[i] = i;
    std::vector<int> runs(25);
    const std::size_t failed = run_concurrent(items, kBatchBound, [&](int i) {
      ++runs[i];
      // Items 0, 5, 10, 15 and 20 return false, hence the 5 failures expected.
      return i % 5 != 0;
    });
    if (failed != 5) return "failures counted: " + std::to_string(failed) + "\n";
    for (int i = 0; i < 25; ++i)
      if (runs[i] != 1) return "item " + std::to_string(i) + " ran " + std::to_string(runs[i]) + " times\n";
    return "";
  });
}

TEST(Batch, DeleteLabelledPrintsOneLineAndReportsTheOutcome) {
  util::StringOutput out, err;
  util::StringInput in;
  core::Context ctx({}, util::Streams{&out, &err, &in});
  EXPECT_TRUE(delete_labelled(ctx, "asset a", [] {}));
  EXPECT_FALSE(delete_labelled(ctx, "asset b", [] { throw Error("HTTP 404"); }));
  // Something thrown that is not an Error has no message to show, so the line says 未知错误. It is
  // still caught and reported as a failure.
  EXPECT_FALSE(delete_labelled(ctx, "asset c", [] { throw 1; }));
  EXPECT_EQ(err.text(),
            "✓ 已删除：asset a\n"
            "✗ 删除失败：asset b, 错误：HTTP 404\n"
            "✗ 删除失败：asset c, 错误：未知错误\n");
  EXPECT_EQ(out.text(), "");
}

TEST(Batch, LinesOfManyItemsAreWrittenWhole) {
  util::StringOutput out, err;
  util::StringInput in;
  core::Context ctx({}, util::Streams{&out, &err, &in});
  std::vector<int> items(30);
  for (int i = 0; i < 30; ++i) items[i] = i;
  std::size_t failed = run_concurrent(items, kBatchBound, [&](int i) {
    // The bool goes straight back to run_concurrent, so the 15 odd items that throw become 15
    // counted failures.
    return delete_labelled(ctx, "item " + std::to_string(i), [&] {
      if (i % 2) throw Error("bad");
    });
  });
  EXPECT_EQ(failed, 15u);
  std::string text = err.text();
  std::vector<std::string> lines;
  for (std::size_t p = 0, q; (q = text.find('\n', p)) != std::string::npos; p = q + 1)
    lines.push_back(text.substr(p, q - p));
  ASSERT_EQ(lines.size(), 30u);
  for (int i = 0; i < 30; ++i) {
    std::string want =
        i % 2 ? "✗ 删除失败：item " + std::to_string(i) + ", 错误：bad" : "✓ 已删除：item " + std::to_string(i);
    // Order is free, but each expected line must occur exactly once. Two lines written into each
    // other would match neither.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), want), 1) << want;
  }
}

TEST(Batch, FailIfAnyNamesTheCount) {
  EXPECT_NO_THROW(fail_if_any(0, "工作区"));
  try {
    fail_if_any(3, "工作区");
    // Without this the test would pass when nothing is thrown.
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "工作区清理完成，但有 3 个删除失败");
  }
}

}  // namespace
}  // namespace quarn::cli
