// The helpers the view commands start their requests and assemble their JSON with.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/records/issues.h"
#include "cli/commands/shared/json_members.h"
#include "cli/commands/shared/run_together.h"
#include "json/writer.h"

namespace quarn::test {
namespace {

TEST(RunTogether, StartsEveryStepAtOnceAndKeepsEachFailureInItsPlace) {
  std::mutex mu;
  std::condition_variable cv;
  int arrived = 0;
  std::atomic<bool> together = true;
  // Each step waits until all three have started; run one after another, the
  // first would wait out the deadline.
  auto meet = [&] {
    std::unique_lock lock(mu);
    // The count only grows, so a step that wakes late still finds the condition true. Waiting
    // releases the mutex, which lets the other steps get in to raise it.
    ++arrived;
    cv.notify_all();
    if (!cv.wait_for(lock, std::chrono::seconds(600), [&] { return arrived >= 3; })) together = false;
  };
  const auto failures = cli::shared::run_together({
      [&] { meet(); },
      [&] {
        // Throwing only after the meeting means this failure cannot keep the other two steps from
        // arriving.
        meet();
        throw std::runtime_error("second");
      },
      [&] { meet(); },
  });
  EXPECT_TRUE(together);
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_FALSE(failures[0]);
  // Fatal on purpose: rethrowing a null exception pointer is undefined behaviour.
  ASSERT_TRUE(failures[1]);
  EXPECT_FALSE(failures[2]);
  try {
    std::rethrow_exception(failures[1]);
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "second");
  }
  // No steps give no slots, in line with one slot per step above.
  EXPECT_TRUE(cli::shared::run_together({}).empty());
}

TEST(JsonMembers, AListMemberIsTheListAsToValueMakesIt) {
  std::vector<api::IssueComment> comments(2);
  comments[0].id = "1";
  comments[0].body = "a";
  // The body stays unset here, so the comparison also covers a comment with default members.
  comments[1].id = "2";
  const auto member = cli::shared::list_member("comments", comments);
  EXPECT_STREQ(member.first, "comments");
  // The second half of the pair is a callable that yields the JSON value when invoked.
  EXPECT_EQ(json::write_compact(member.second()), json::write_compact(json::to_value(comments)));
  const std::vector<api::IssueComment> none;
  // An empty list is still written as an array, not as null.
  EXPECT_EQ(json::write_compact(cli::shared::list_member("x", none).second()), "[]");
}

}  // namespace
}  // namespace quarn::test
