// The issue group's handlers against the fake platform.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../handler_harness.h"
#include "support/scoped_umask.h"
#include "util/time.h"

namespace quarn::test {
namespace {

// Fixture for tests that run an issue command in-process: a test registers replies on the fake
// platform, runs the command, then checks the exit code, both output streams and the recorded
// requests.
class Issue : public HandlerTest {
 protected:
  // The command inside repository g/r, as --repo names it.
  HandlerResult in_repo(std::vector<std::string> args, const HandlerOptions& o = {}) {
    // The option goes in front of the subcommand words. Since args is taken by value, a test can
    // pass the same vector again without finding the option in it twice.
    args.insert(args.begin(), {"--repo", "g/r"});
    return run(std::move(args), o);
  }
};

// ---- issue edit ---------------------------------------------------------------

TEST_F(Issue, EditWithOneStepReportsItAndPrintsTheAddress) {
  fake.on("DELETE", "/g/r/-/issues/7/labels", Reply{.status = 204});
  auto r = in_repo({"issue", "edit", "7", "--clear-labels"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "⚙ 正在并发执行 1 个修改操作...\n✓ 已更新 clear-labels\n");
  // Progress goes to stderr and the address alone to stdout, so a caller that captures stdout gets
  // just the link.
  EXPECT_EQ(r.out, fake.web_url() + "g/r/-/issues/7\n");
}

// The title and the label list are separate steps with a request each, and "a,b" is split into two
// labels within one body.
TEST_F(Issue, EditSendsEachStepsBody) {
  fake.on("PATCH", "/g/r/-/issues/7", Reply{.body = R"({"number":"7"})"});
  fake.on("POST", "/g/r/-/issues/7/labels", Reply{.body = "[]"});
  auto r = in_repo({"issue", "edit", "7", "-t", "New", "--add-label", "a,b"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err,
            "⚙ 正在并发执行 2 个修改操作...\n✓ 已更新 title/body/priority/dates/invisible\n✓ 已更新 add-label\n");
  // The count must be asserted first: with no requests recorded, the loop below would pass without
  // checking anything. The loop picks the expected body by method because the steps run at the
  // same time and may arrive in either order.
  ASSERT_EQ(fake.request_count(), 2u);
  for (const auto& q : fake.requests()) {
    if (q.method == "PATCH") EXPECT_EQ(q.body, R"({"title":"New"})");
    else EXPECT_EQ(q.body, R"({"labels":["a","b"]})");
  }
}

// Fields that were not given must be absent from the body, not sent as null or empty, or the edit
// could touch values the user did not name.
TEST_F(Issue, EditInvisibleSendsOnlyTheFlag) {
  fake.on("PATCH", "/g/r/-/issues/7", Reply{.body = "{}"});
  for (auto [flag, body] :
       {std::pair{"--invisible", R"({"invisible":true})"}, std::pair{"--no-invisible", R"({"invisible":false})"}}) {
    auto r = in_repo({"issue", "edit", "7", flag});
    EXPECT_EQ(r.exit, 0) << r.err;
    // The fake's record grows across both runs, so the last entry belongs to the run just made.
    EXPECT_EQ(fake.requests().back().body, body);
  }
}

TEST_F(Issue, EditAnEmptySuccessAnswerCountsAsSuccess) {
  fake.on("POST", "/g/r/-/issues/7/assignees", Reply{.status = 204, .body = ""});
  fake.on("PATCH", "/g/r/-/issues/7", Reply{.status = 200, .body = ""});
  auto r = in_repo({"issue", "edit", "7", "--add-assignee", "bob", "-b", "x"});
  EXPECT_EQ(r.exit, 0) << r.err;
  // The report follows the fixed order of the steps, not that of the options: --add-assignee came
  // first on the command line, yet the title group is listed first.
  EXPECT_EQ(r.err,
            "⚙ 正在并发执行 2 个修改操作...\n✓ 已更新 title/body/priority/dates/invisible\n✓ 已更新 add-assignee\n");
}

// Each assignee list goes to its own request: the removal as DELETE, the
// addition as POST, each with only its own names.
TEST_F(Issue, EditSendsTheAssigneeRemovalAsARemoval) {
  fake.on("DELETE", "/g/r/-/issues/7/assignees", Reply{.body = "{}"});
  auto r = in_repo({"issue", "edit", "7", "--remove-assignee", "bob,carol"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "⚙ 正在并发执行 1 个修改操作...\n✓ 已更新 remove-assignee\n");
  ASSERT_EQ(fake.request_count(), 1u);
  EXPECT_EQ(fake.requests()[0].method, "DELETE");
  // Both names travel in one request, unlike label removal, which sends one request per label.
  EXPECT_EQ(fake.requests()[0].body, R"({"assignees":["bob","carol"]})");

  fake.on("POST", "/g/r/-/issues/7/assignees", Reply{.body = "{}"});
  auto both = in_repo({"issue", "edit", "7", "--add-assignee", "ann", "--remove-assignee", "bob"});
  EXPECT_EQ(both.exit, 0) << both.err;
  // Keyed by method because the two steps may arrive in either order. The DELETE of the first
  // command is in the record too, but the later DELETE overwrites its body, so the map ends with
  // the second command's values.
  std::map<std::string, std::string> body_by_method;
  for (const auto& q : fake.requests())
    if (q.path == "/g/r/-/issues/7/assignees") body_by_method[q.method] = q.body;
  EXPECT_EQ(body_by_method, (std::map<std::string, std::string>{{"DELETE", R"({"assignees":["bob"]})"},
                                                                {"POST", R"({"assignees":["ann"]})"}}));
  // One request from the first command and two from the second.
  EXPECT_EQ(fake.request_count(), 3u);
}

// Label removal is a single step that sends one request per label, in the order given. Here a is
// removed, b is refused and c is not asked for, hence two requests. The step counts as failed as a
// whole, so the summary says 0 succeeded although a is already gone.
TEST_F(Issue, EditRemoveLabelsStopsAtTheFirstRefusal) {
  fake.on("DELETE", "/g/r/-/issues/7/labels/a", Reply{.body = "[]"});
  fake.on("DELETE", "/g/r/-/issues/7/labels/b", Reply{.status = 403, .body = "no"});
  auto r = in_repo({"issue", "edit", "7", "--remove-label", "a,b,c"});
  EXPECT_EQ(r.exit, 1);
  ASSERT_EQ(fake.request_count(), 2u);
  EXPECT_EQ(fake.requests()[0].path, "/g/r/-/issues/7/labels/a");
  EXPECT_EQ(fake.requests()[1].path, "/g/r/-/issues/7/labels/b");
  EXPECT_TRUE(r.err.starts_with("⚙ 正在并发执行 1 个修改操作...\n✗ remove-label 失败：删除 b 失败: ")) << r.err;
  EXPECT_NE(r.err.find("错误: 1 个修改操作失败（成功 0）"), std::string::npos) << r.err;
  // The address is printed even when the edit failed.
  EXPECT_EQ(r.out, fake.web_url() + "g/r/-/issues/7\n");
}

TEST_F(Issue, EditReportsSuccessesFirstThenFailuresInStepOrder) {
  fake.on("PATCH", "/g/r/-/issues/7", Reply{.status = 500, .body = "boom"});
  fake.on("POST", "/g/r/-/issues/7/assignees", Reply{.body = "{}"});
  // The status is a success but the body is not JSON, and that alone makes the add-label step
  // fail.
  fake.on("POST", "/g/r/-/issues/7/labels", Reply{.body = "not json"});
  auto r = in_repo({"issue", "edit", "7", "-t", "X", "--add-assignee", "bob", "--add-label", "x"});
  EXPECT_EQ(r.exit, 1);
  // The test compares the positions of the three report lines in stderr. They must be asserted as
  // found first, since npos is the largest value and would make the order checks misleading.
  const auto ok = r.err.find("✓ 已更新 add-assignee\n");
  const auto bad1 = r.err.find("✗ title/body/priority/dates/invisible 失败：");
  const auto bad2 = r.err.find("✗ add-label 失败：");
  ASSERT_NE(ok, std::string::npos) << r.err;
  ASSERT_NE(bad1, std::string::npos) << r.err;
  ASSERT_NE(bad2, std::string::npos) << r.err;
  EXPECT_LT(ok, bad1);
  EXPECT_LT(bad1, bad2);
  EXPECT_NE(r.err.find("错误: 2 个修改操作失败（成功 1）"), std::string::npos) << r.err;
}

TEST_F(Issue, EditStepsRunAtTheSameTime) {
  // Each answer waits until both requests have arrived: run one after the
  // other, the first would time out.
  std::mutex mu;
  // Lets the first handler sleep until the second has been counted; arrived is read and written
  // only while mu is held.
  std::condition_variable cv;
  int arrived = 0;
  // The handler refers to the locals above, so no request to these two paths may come in after the
  // test body has returned.
  auto meet = [&](const RecordedRequest&) {
    std::unique_lock lock(mu);
    ++arrived;
    cv.notify_all();
    // Waiting releases mu, which lets the other handler in to raise the count. The predicate is
    // checked before sleeping, so the second arrival returns at once. The long timeout matters
    // only when the steps run one after the other: the first answer then becomes a 500 and the
    // exit code is no longer 0.
    const bool met = cv.wait_for(lock, std::chrono::seconds(600), [&] { return arrived >= 2; });
    return Reply{.status = met ? 200 : 500, .body = "{}"};
  };
  fake.on("PATCH", "/g/r/-/issues/7", FakePlatform::Handler(meet));
  fake.on("POST", "/g/r/-/issues/7/assignees", FakePlatform::Handler(meet));
  auto r = in_repo({"issue", "edit", "7", "-t", "X", "--add-assignee", "bob"});
  EXPECT_EQ(r.exit, 0) << r.err;
}

// Two inputs must be refused locally: a number that does not parse, and an edit with nothing to
// change. The final count covers both runs.
TEST_F(Issue, EditChecksItsInputBeforeAnyRequest) {
  auto r = in_repo({"issue", "edit", "abc", "-t", "X"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "错误: invalid digit found in string\n\n");
  r = in_repo({"issue", "edit", "7"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(r.err.starts_with("错误: 请至少指定一个修改项：")) << r.err;
  EXPECT_EQ(fake.request_count(), 0u);
}

// ---- issue list / status -------------------------------------------------------

std::string issues_json(int from, int count) {
  // Builds a JSON array of count issues numbered upwards from the first argument; a count of 0
  // gives "[]". Distinct numbers let the tests tell from the output which page an issue came from.
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    if (i) out += ",";
    // Doubled braces are how fmt writes literal ones, so issues_json(1, 3) ends with number "3"
    // and title "t3".
    out += fmt::format(R"({{"number":"{}","title":"t{}","last_acted_at":"2020-01-01T00:00:00Z"}})", from + i, from + i);
  }
  return out + "]";
}

TEST_F(Issue, ListWalksPagesOfAtMostAHundredUpToTheLimit) {
  fake.on("GET", "/g/r/-/issues", FakePlatform::Handler([](const RecordedRequest& q) {
            // The trailing "&" keeps page=1 from also matching page=10 and the like.
            const int page = q.query.find("page=1&") != std::string::npos   ? 1
                             : q.query.find("page=2&") != std::string::npos ? 2
                                                                            : 3;
            // Page 1 holds issues 100 to 199, page 2 holds 200 to 299 and page 3 holds 300 to 399.
            // With a limit of 250 the last one shown is #349.
            return Reply{.body = issues_json(page * 100, 100)};
          }));
  auto r = in_repo({"issue", "list", "-L", "250"});
  EXPECT_EQ(r.exit, 0) << r.err;
  ASSERT_EQ(fake.request_count(), 3u);
  EXPECT_EQ(fake.requests()[0].query, "page=1&page_size=100&state=open");
  EXPECT_EQ(r.err, "\nShowing 250 open issues in g/r\n\n");
  EXPECT_NE(r.out.find("#100"), std::string::npos);
  // #350 is the first issue past the limit, so finding it would mean that the third page was not
  // cut.
  EXPECT_EQ(r.out.find("#350"), std::string::npos);
}

TEST_F(Issue, ListOfAThousandTakesTenPagesOnOneConnection) {
  fake.on("GET", "/g/r/-/issues", FakePlatform::Handler([](const RecordedRequest& q) {
            // "page_size=" does not contain "page=", so this finds the page number whatever the
            // order of the two. atoi stops at the "&" after the digits.
            const auto at = q.query.find("page=");
            return Reply{.body = issues_json(std::atoi(q.query.c_str() + at + 5) * 100, 100)};
          }));
  auto r = in_repo({"issue", "list", "-L", "1000"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "\nShowing 1000 open issues in g/r\n\n");
  // Page 10 holds 1000 to 1099, so this is the last issue of the last page.
  EXPECT_NE(r.out.find("#1099 "), std::string::npos);
  EXPECT_EQ(fake.request_count(), 10u);
  // The ten requests must share one kept-alive connection rather than open a new one per page.
  EXPECT_EQ(fake.connection_count(), 1u);
}

// The page size is the smaller of the limit and 100, here 5. Three issues are fewer than that, so
// the walk ends without asking for page 2.
TEST_F(Issue, ListStopsAtAShortPageAndSendsTheFilters) {
  fake.on("GET", "/g/r/-/issues", Reply{.body = issues_json(1, 3)});
  auto r = in_repo({"issue", "list", "-L", "5", "-k", "x y", "-a", "-", "--closed-before", "2024-01-02",
                    "--sort=-updated_at", "--json"});
  EXPECT_EQ(r.exit, 0) << r.err;
  ASSERT_EQ(fake.request_count(), 1u);
  // No -s was given, so --closed-before switches the state to closed and stderr says so. That
  // filter goes to the platform as close_time_end, the keyword's space is sent as "+", and an
  // assignee of "-" is passed on as it stands.
  EXPECT_EQ(fake.requests()[0].query,
            "page=1&page_size=5&state=closed&keyword=x+y&assignees=-&close_time_end=2024-01-02&order_by=-updated_at");
  EXPECT_EQ(r.err, "检测到关闭时间过滤条件，自动使用 closed 状态\n");
  EXPECT_NE(r.out.find("\"number\": \"3\""), std::string::npos) << r.out;
}

TEST_F(Issue, ListClosedAfterFiltersOnTheClientAndKeepsFullPages) {
  // The replies are handed out one per request. The first page has 100 issues without closed_at,
  // so the filter drops them all, yet the walk must go on because the page was full. The second
  // page is short and ends it.
  fake.on("GET", "/g/r/-/issues",
          std::vector<Reply>{Reply{.body = "[" +
                                           [] {
                                             std::string s;
                                             for (int i = 0; i < 100; ++i)
                                               s += (i ? "," : "") + std::string(R"({"number":"1"})");
                                             return s;
                                           }() +
                                           "]"},
                             Reply{.body = R"([{"number":"2","closed_at":"2024-03-01T00:00:00Z"},
                                {"number":"3","closed_at":"2024-02-29T23:59:59Z"}])"}});
  auto r = in_repo({"issue", "list", "-s", "closed", "--closed-after", "2024-03-01", "-L", "5", "--json"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.request_count(), 2u);
  // The bound is inclusive: midnight of 2024-03-01 is kept, and one second earlier is dropped.
  EXPECT_EQ(r.out, "[\n  {\n    \"closed_at\": \"2024-03-01T00:00:00Z\",\n    \"number\": \"2\"\n  }\n]\n");
}

// A platform that answers the same full page again (one that ignores the page
// asked for) ends the walk there: the limit may be billions, and the repeat
// holds nothing new.
TEST_F(Issue, ListEndsAtAFullPageSeenBefore) {
  // Past the tenth page an empty one, so that a walk that would not stop ends
  // anyway and fails the test instead of filling the memory.
  fake.on("GET", "/g/r/-/issues", FakePlatform::Handler([](const RecordedRequest& q) {
            const bool late = std::stoi(q.query.substr(q.query.find("page=") + 5)) > 10;
            return Reply{.body = late ? "[]" : issues_json(1, 100)};
          }));
  // This is the largest value of an unsigned 32-bit integer, so the limit itself could not end the
  // walk in any reasonable time.
  auto r = in_repo({"issue", "list", "-L", "4294967295"});
  EXPECT_EQ(r.exit, 0) << r.err;
  // The second request is needed to see the repeat. Its issues are not added again, which is why
  // the count shown is 100 and not 200.
  EXPECT_EQ(fake.request_count(), 2u);
  EXPECT_EQ(r.err, "\nShowing 100 open issues in g/r\n\n");
}

// Items the closed-after filter drops never reach the limit, so a platform
// that alternates two full pages of them would be walked for ever.
TEST_F(Issue, ListClosedAfterEndsAtAPageSeenBefore) {
  // Builds a full page of issues closed in 2020, all of them before the bound used below, so none
  // counts towards the limit of 5.
  auto old_page = [](int from) {
    std::string s = "[";
    for (int i = 0; i < 100; ++i)
      s += fmt::format(R"({}{{"number":"{}","closed_at":"2020-01-01T00:00:00Z"}})", i ? "," : "", from + i);
    return s + "]";
  };
  fake.on("GET", "/g/r/-/issues", FakePlatform::Handler([&](const RecordedRequest& q) {
            // Pages 1 and 3 hold issues 1 to 100 and the others 101 to 200. Page 3 therefore
            // repeats page 1 and not its direct neighbour, so comparing with the previous page
            // alone would not end the walk.
            const bool odd =
                q.query.find("page=1&") != std::string::npos || q.query.find("page=3&") != std::string::npos;
            return Reply{.body = old_page(odd ? 1 : 101)};
          }));
  auto r = in_repo({"issue", "list", "--closed-after", "2024-03-01", "-L", "5", "--json"});
  EXPECT_EQ(r.exit, 0) << r.err;
  // Two new pages, and a third that is recognised as the first.
  EXPECT_EQ(fake.request_count(), 3u);
  EXPECT_EQ(r.err, "检测到关闭时间过滤条件，自动使用 closed 状态\n没有找到符合条件的 Issue\n");
}

// The notice about the closed state is printed before the date is checked, so it precedes the
// error. An explicit open state with a closing-date filter is a contradiction and is refused
// instead of being switched.
TEST_F(Issue, ListRefusesBadInputBeforeAnyRequest) {
  auto r = in_repo({"issue", "list", "--closed-after", "2024/01/01"});
  EXPECT_EQ(r.err,
            "检测到关闭时间过滤条件，自动使用 closed 状态\n错误: 日期 `2024/01/01` 格式无效，应为 YYYY-MM-DD\n\n");
  r = in_repo({"issue", "list", "-s", "open", "--closed-before", "2024-01-01"});
  EXPECT_EQ(r.err, "错误: --closed-after/--closed-before 与 open 状态组合没有意义；请改用 -s closed\n\n");
  // A limit of 0 is not an error: the command ends with status 0 and a note on stderr. Even with
  // --json, stdout stays empty instead of showing "[]".
  r = in_repo({"issue", "list", "-L", "0", "--json"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "没有找到符合条件的 Issue\n");
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Issue, ListStaleDaysKeepsOnlyIssuesIdleLongerThanTheDays) {
  const auto now = std::chrono::system_clock::now();
  // Gives the UTC timestamp, in whole seconds, of the moment that many times 24 hours before now.
  auto ago = [&](int days) {
    return util::format_rfc3339_utc(
        std::chrono::duration_cast<std::chrono::seconds>((now - std::chrono::hours(24 * days)).time_since_epoch())
            .count());
  };
  // The command reads the clock after the test does, so issue 2 has been idle for 30 days and a
  // moment. It is still left out, which means idle time counts in whole days and must exceed the
  // limit: 31 > 30 holds, 30 > 30 does not. Issue 3 has no last activity and is left out too.
  fake.on("GET", "/g/r/-/issues",
          Reply{.body = fmt::format(R"([{{"number":"1","last_acted_at":"{}"}},{{"number":"2","last_acted_at":"{}"}},
                                        {{"number":"3"}}])",
                                    ago(31), ago(30))});
  auto r = in_repo({"issue", "list", "-d", "30", "--jq", ".[].number"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "[\n  \"1\"\n]\n");
}

TEST_F(Issue, StatusShowsBothSectionsOrJson) {
  fake.on("GET", "/user", Reply{.body = R"({"id":"1","username":"me","nickname":"M","email":"m@x"})"});
  // One handler serves both lists and tells them apart by the query: the assigned list has one
  // issue and the authored list is empty.
  fake.on("GET", "/g/r/-/issues", FakePlatform::Handler([](const RecordedRequest& q) {
            return Reply{.body = q.query.find("assignees=me") != std::string::npos ? R"([{"number":"5","title":"A"}])"
                                                                                   : "[]"};
          }));
  auto r = in_repo({"issue", "status", "--json"});
  EXPECT_EQ(r.exit, 0) << r.err;
  // An empty section stays in the JSON as an empty array, so a reader can rely on both keys.
  EXPECT_EQ(r.out,
            "{\n  \"assigned\": [\n    {\n      \"number\": \"5\",\n      \"title\": \"A\"\n    }\n  ],\n"
            "  \"createdBy\": []\n}\n");
  r = in_repo({"issue", "status"});
  EXPECT_NE(r.out.find("Issues assigned to you"), std::string::npos);
  EXPECT_NE(r.out.find("There are no issues"), std::string::npos);
  // Both runs send these two queries, and the test does not fix their order; it is enough that
  // each was seen. Neither asks for a page number: a section is one request of at most ten issues.
  bool assigned = false, authored = false;
  for (const auto& q : fake.requests()) {
    if (q.query == "page_size=10&state=open&assignees=me&order_by=-updated_at") assigned = true;
    if (q.query == "page_size=10&state=open&authors=me&order_by=-updated_at") authored = true;
  }
  EXPECT_TRUE(assigned && authored);
}

// ---- issue close / reopen --------------------------------------------------------

TEST_F(Issue, CloseTriesEveryNumberAndFailsWhenAnyFailed) {
  fake.on("PATCH", "/g/r/-/issues/3", Reply{.status = 404, .body = "missing"});
  fake.on("PATCH", "/g/r/-/issues/4", Reply{.body = "{}"});
  fake.on("PATCH", "/g/r/-/issues/7", Reply{.status = 500, .body = "boom"});
  // Comma lists and separate arguments are joined into one list, tried in the order 3, 4, 7. The
  // failure of 3 must not keep 4 and 7 from being tried.
  auto r = in_repo({"issue", "close", "3,4", "7", "-r", "not-planned"});
  EXPECT_EQ(r.exit, 1);
  ASSERT_EQ(fake.request_count(), 3u);
  // The reason is written with a hyphen on the command line but sent with an underscore.
  EXPECT_EQ(fake.requests()[1].body, R"({"state":"closed","state_reason":"not_planned"})");
  EXPECT_TRUE(r.err.starts_with("✗ 关闭 Issue #3 失败：")) << r.err;
  EXPECT_NE(r.err.find("✓ 已关闭 Issue #4（原因: not_planned）\n"), std::string::npos);
  EXPECT_NE(r.err.find("✗ 关闭 Issue #7 失败："), std::string::npos);
  EXPECT_TRUE(r.err.ends_with("错误: 2 个 Issue 关闭失败\n\n")) << r.err;
  // An address is printed for the closed issue alone, so stdout lists what really changed.
  EXPECT_EQ(r.out, fake.web_url() + "g/r/-/issues/4\n");
}

TEST_F(Issue, CloseCommentsFirstOnlyWithANonEmptyComment) {
  struct Case {
    std::vector<std::string> comment_args;
    std::vector<std::string> sent;  // method and path of each request, in order
  };
  // An empty -c is treated like no -c at all; otherwise an empty comment would be posted. With a
  // real comment, the POST must come before the PATCH.
  const std::vector<Case> cases = {
      {{}, {"PATCH /g/r/-/issues/3"}},
      {{"-c", ""}, {"PATCH /g/r/-/issues/3"}},
      {{"-c", "bye"}, {"POST /g/r/-/issues/3/comments", "PATCH /g/r/-/issues/3"}},
  };
  fake.on("POST", "/g/r/-/issues/3/comments", Reply{.body = R"({"id":"1"})"});
  fake.on("PATCH", "/g/r/-/issues/3", Reply{.body = "{}"});
  for (const auto& c : cases) {
    // The record holds the requests of earlier cases too, so the check starts at the count from
    // before this run.
    const std::size_t before = fake.request_count();
    std::vector<std::string> args = {"issue", "close", "3"};
    args.insert(args.end(), c.comment_args.begin(), c.comment_args.end());
    auto r = in_repo(args);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "✓ 已关闭 Issue #3（原因: completed）\n");
    std::vector<std::string> got;
    // The record is copied once, so the size and the entries read in the loop belong to the same
    // state.
    const auto all = fake.requests();
    for (std::size_t i = before; i < all.size(); ++i) got.push_back(all[i].method + " " + all[i].path);
    EXPECT_EQ(got, c.sent) << testing::PrintToString(c.comment_args);
  }
}

TEST_F(Issue, ReopenPostsTheCommentFirstAndSkipsTheIssueWhenItFails) {
  fake.on("POST", "/g/r/-/issues/1/comments", Reply{.body = R"({"id":"9"})"});
  fake.on("POST", "/g/r/-/issues/2/comments", Reply{.status = 403, .body = "no"});
  fake.on("PATCH", "/g/r/-/issues/1", Reply{.body = "{}"});
  // Issue 1 takes two requests, the comment and then the state change. Issue 2 takes one, since
  // its refused comment stops it before the state change; that makes three.
  auto r = in_repo({"issue", "reopen", "1", "2", "-c", "again"});
  EXPECT_EQ(r.exit, 1);
  ASSERT_EQ(fake.request_count(), 3u);
  EXPECT_EQ(fake.requests()[0].body, R"({"body":"again"})");
  EXPECT_EQ(fake.requests()[1].body, R"({"state":"open","state_reason":"reopened"})");
  EXPECT_EQ(fake.requests()[2].path, "/g/r/-/issues/2/comments");
  EXPECT_NE(r.err.find("✓ 已重新打开 Issue #1\n✗ 重新打开 Issue #2 失败："), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with("错误: 1 个 Issue 重新打开失败\n\n")) << r.err;
  // All succeeding: status 0.
  fake.on("PATCH", "/g/r/-/issues/2", Reply{.body = "{}"});
  // The comment path of issue 2 still answers 403, so status 0 also shows that an empty comment is
  // not posted.
  EXPECT_EQ(in_repo({"issue", "reopen", "1,2", "-c", ""}).exit, 0);
}

// ---- issue view / exist ------------------------------------------------------

TEST_F(Issue, ViewShowsTheFieldRowsThatApply) {
  // The reply is chosen to show some rows and hide others: state_reason appears in brackets after
  // the state, while a comment_count of 0 leaves its row out.
  fake.on("GET", "/g/r/-/issues/7",
          Reply{.body = R"({"number":"7","title":"T","state":"closed","state_reason":"completed","closed_at":"c",
                            "comment_count":0,"labels":[{"name":"bug"}],"author":{"username":"a","nickname":"A"},
                            "body":"text"})"});
  auto r = in_repo({"issue", "view", "7"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("closed (completed)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("关闭时间"), std::string::npos);
  EXPECT_NE(r.out.find("A (a)"), std::string::npos);
  EXPECT_NE(r.out.find("bug"), std::string::npos);
  EXPECT_EQ(r.out.find("评论数"), std::string::npos);
  EXPECT_TRUE(r.out.ends_with("\ntext\n")) << r.out;
  // closed_at alone does not produce the closing-time row; with the state open it is ignored.
  fake.on("GET", "/g/r/-/issues/8", Reply{.body = R"({"number":"8","state":"open","closed_at":"c"})"});
  EXPECT_EQ(in_repo({"issue", "view", "8"}).out.find("关闭时间"), std::string::npos);
}

// The issue itself was fetched, so a 404 on its comments must not fail the command: the list is
// shown as empty and the status stays 0. The download command is stricter and fails when its
// comment request is refused.
TEST_F(Issue, ViewWithCommentsDegradesAFailedCommentList) {
  fake.on("GET", "/g/r/-/issues/7", Reply{.body = R"({"number":"7"})"});
  fake.on("GET", "/g/r/-/issues/7/comments", Reply{.status = 404, .body = "x"});
  auto r = in_repo({"issue", "view", "7", "--comments", "--json"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "{\n  \"comments\": [],\n  \"issue\": {\n    \"number\": \"7\"\n  }\n}\n");
  r = in_repo({"issue", "view", "7", "--comments"});
  EXPECT_NE(r.out.find("=== Comments (0) ===\n(没有评论)\n"), std::string::npos) << r.out;
}

// A 404 is a valid answer to the question, so the command prints "false" with status 0, and
// scripts must read the output rather than the exit code. A 403 leaves the question open and is
// reported as a failure.
TEST_F(Issue, ExistPrintsTheTitleOrFalse) {
  fake.on("GET", "/g/r/-/issues/7", Reply{.body = R"({"title":"Hello"})"});
  fake.on("GET", "/g/r/-/issues/8", Reply{.status = 404, .body = "nope"});
  fake.on("GET", "/g/r/-/issues/9", Reply{.status = 403, .body = "denied"});
  EXPECT_EQ(in_repo({"issue", "exist", "7"}).out, "Hello\n");
  auto r = in_repo({"issue", "exist", "8"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "false\n");
  EXPECT_EQ(in_repo({"issue", "exist", "9"}).exit, 1);
}

// ---- issue activity ------------------------------------------------------------

TEST_F(Issue, ActivityDetailsByType) {
  // The detail shown depends on the type: assign lists the added names after "+" and the removed
  // ones after "-", commented shows the first line of the body, and closed shows its reason. A
  // type without its own form, such as labeled here, falls back to the payload as one line of
  // JSON.
  fake.on("GET", "/g/r/-/issues/7/activities", Reply{.body = R"([
            {"type":"assign","submitted_at":"0001-01-01T00:00:00Z","actor":{"username":"u"},
             "payload":{"add_assignee":[{"username":"a"},{"username":"b"}],"remove_assignee":[{"username":"c"}]}},
            {"type":"commented","payload":{"body":"line one\nline two"}},
            {"type":"closed","payload":{"close_reason":"done"}},
            {"type":"other","payload":{}},
            {"type":"labeled","payload":{"b":1,"a":{"z":1,"y":2}}}])"});
  auto r = in_repo({"issue", "activity", "7", "-L", "500"});
  EXPECT_EQ(r.exit, 0) << r.err;
  // The limit of 500 is capped at a page size of 100. Five activities make a short page, so no
  // second one is needed.
  EXPECT_EQ(fake.requests()[0].query, "page=1&page_size=100");
  EXPECT_EQ(r.err, "\nShowing 5 activities on Issue #7 in g/r\n\n");
  // A held payload lists its keys in sorted order, as --json does.
  EXPECT_NE(r.out.find(R"({"a":{"y":2,"z":1},"b":1})"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("+ a, b  - c"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("line one…"), std::string::npos);
  EXPECT_NE(r.out.find("reason: done"), std::string::npos);
  fake.on("GET", "/g/r/-/issues/8/activities", Reply{.body = "[]"});
  r = in_repo({"issue", "activity", "8", "--json"});
  // With nothing to list, --json prints no "[]"; the note goes to stderr.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Issue #8 没有 timeline 活动\n");
}

// ---- issue comment ---------------------------------------------------------------

TEST_F(Issue, CommentBodyFromStdinMustBeUtf8LikeEveryOtherBody) {
  // The three commands cover a new comment, the edit of an existing one and a pull-request
  // comment, which must all refuse the same input with the same message.
  const std::vector<std::vector<std::string>> commands = {
      {"issue", "comment", "7", "-F", "-"},
      {"issue", "comment", "7", "-F", "-", "--id", "3"},
      {"pr", "comment", "5", "-F", "-"},
  };
  for (const auto& args : commands) {
    // The bytes FF and FE cannot occur in valid UTF-8. The space after \xfe is needed in the
    // literal: a hex escape takes in every hex digit that follows, and the "b" of body is one.
    auto r = in_repo(args, {.stdin_text = "bad \xff\xfe body"});
    EXPECT_EQ(r.exit, 1) << testing::PrintToString(args);
    EXPECT_EQ(r.err, "错误: 从 stdin 读 body 失败: stream did not contain valid UTF-8\n\n")
        << testing::PrintToString(args);
  }
  // The body is checked before anything is sent, so the bad bytes reach no endpoint.
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Issue, CommentEditLastPicksTheNewestOfTheUsersComments) {
  fake.on("GET", "/user", Reply{.body = R"({"id":"1","username":"me","nickname":"M","email":"m@x"})"});
  struct Case {
    const char* comments;
    const char* chosen;
  };
  // The choice goes by created_at among the user's own comments, not by place in the list or by
  // size of the id. The first case would break a rule that takes the last entry, the second one
  // that takes the first entry.
  const Case cases[] = {
      // Newest first in the list, then older ones, and someone else's newer one.
      {R"([{"id":"5","author":{"username":"me"},"created_at":"2024-03-01T00:00:00Z"},
           {"id":"6","author":{"username":"me"},"created_at":"2024-01-01T00:00:00Z"},
           {"id":"7","author":{"username":"other"},"created_at":"2025-01-01T00:00:00Z"}])",
       "5"},
      // Newest last.
      {R"([{"id":"5","author":{"username":"me"},"created_at":"2023-12-31T00:00:00Z"},
           {"id":"6","author":{"username":"me"},"created_at":"2024-01-01T00:00:00Z"}])",
       "6"},
  };
  for (const auto& c : cases) {
    // Registering the path again replaces the list served for the previous case.
    fake.on("GET", "/g/r/-/issues/7/comments", Reply{.body = c.comments});
    fake.on("PATCH", std::string("/g/r/-/issues/7/comments/") + c.chosen, Reply{.body = "{}"});
    auto r = in_repo({"issue", "comment", "7", "--edit-last", "-b", "new"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, std::string("✓ 已编辑 Issue #7 上的评论 (id=") + c.chosen + ")\n");
    EXPECT_EQ(fake.requests().back().method, "PATCH");
    // The path ends in the id of the edited comment, so this shows which one was picked
    // independently of the message.
    EXPECT_EQ(fake.requests().back().path, std::string("/g/r/-/issues/7/comments/") + c.chosen);
  }
}

// Both comment views print the same lines; only the issue's puts an empty
// line before the status checks.
TEST_F(Issue, CommentViewOfAnIssueAndOfAPullRequest) {
  // The statuses object maps a group name to entries, each with a key object and its own list of
  // checks. The tasks are given as b before a on purpose, to show that the output sorts them.
  const std::string comment = R"({"author":{"username":"me","nickname":"Me"},"created_at":"c","body":"hi",)"
                              R"("statuses":{"ci":[{"key":{"k":"v"},"statuses":[{"state":"queued","context":"build",)"
                              R"("description":"slow","target_url":"http://ci","tasks":{"b":"2","a":"1"}}]}]}})";
  fake.on("GET", "/g/r/-/issues/7/comments/9", Reply{.body = comment});
  fake.on("GET", "/g/r/-/pulls/5/comments/9", Reply{.body = comment});
  // The comment has no updated_at, which is shown as "-" instead of dropping the line.
  const std::string head = "作者: Me (me)\n创建时间: c\n更新时间: -\n\nhi\n";
  // The key object {"k":"v"} becomes "k=v" beside the group name, and a check is put on one line
  // as state, context, description and address, with its tasks indented below.
  const std::string checks = "状态\n  ci · k=v\n    · queued build — slow  http://ci\n      a: 1\n      b: 2\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"issue", "comment", "7", "--view", "9"}, head + "\n" + checks},
      {{"pr", "comment", "5", "--view", "9"}, head + checks},
  };
  for (const auto& c : cases) {
    auto r = in_repo(c.args);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.args);
  }
}

// The platform may confirm a change with an empty 2xx answer; commands that
// do not read the answer take it as success.
TEST_F(Issue, AnEmptySuccessAnswerIsSuccessWhereTheAnswerIsUnused) {
  fake.on("GET", "/user", Reply{.body = R"({"id":"1","username":"me","nickname":"M","email":"m@x"})"});
  // This comment has no created_at; as the user's only comment it must still be found by
  // --edit-last.
  fake.on("GET", "/g/r/-/issues/5/comments", Reply{.body = R"([{"id":"3","author":{"username":"me"}}])"});
  struct Case {
    std::vector<std::string> args;
    // Holds the changing requests alone. Reads such as the lookups behind --edit-last are not
    // listed, and the check below does not count them.
    std::vector<std::pair<std::string, std::string>> changes;  // each answered 204
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"issue", "close", "5", "-c", "bye"},
       {{"POST", "/g/r/-/issues/5/comments"}, {"PATCH", "/g/r/-/issues/5"}},
       "✓ 已关闭 Issue #5（原因: completed）\n"},
      {{"issue", "reopen", "5"}, {{"PATCH", "/g/r/-/issues/5"}}, "✓ 已重新打开 Issue #5\n"},
      {{"issue", "assignees", "add", "5", "a"},
       {{"POST", "/g/r/-/issues/5/assignees"}},
       "✓ Issue #5 已添加 1 个处理人：a\n"},
      {{"issue", "assignees", "set", "5", "a"},
       {{"PATCH", "/g/r/-/issues/5/assignees"}},
       "✓ Issue #5 处理人已替换为：a\n"},
      {{"issue", "assignees", "rm", "5", "a"},
       {{"DELETE", "/g/r/-/issues/5/assignees"}},
       "✓ Issue #5 已移除 1 个处理人：a\n"},
      {{"issue", "comment", "5", "--id", "3", "-b", "x"},
       {{"PATCH", "/g/r/-/issues/5/comments/3"}},
       "✓ 已编辑 Issue #5 上的评论 (id=3)\n"},
      {{"issue", "comment", "5", "--edit-last", "-b", "x"},
       {{"PATCH", "/g/r/-/issues/5/comments/3"}},
       "✓ 已编辑 Issue #5 上的评论 (id=3)\n"},
  };
  for (const auto& c : cases) {
    for (const auto& [method, path] : c.changes) fake.on(method, path, Reply{.status = 204});
    // Routes and records of earlier cases stay in the fake, so the count taken here marks where
    // this run begins.
    const std::size_t before = fake.request_count();
    auto r = in_repo(c.args);
    EXPECT_EQ(r.exit, 0) << testing::PrintToString(c.args) << ": " << r.err;
    EXPECT_EQ(r.err, c.err) << testing::PrintToString(c.args);
    const auto all = fake.requests();
    for (const auto& [method, path] : c.changes) {
      std::size_t n = 0;
      // The comparison adds 1 for a request that matches in both method and path.
      for (std::size_t i = before; i < all.size(); ++i) n += all[i].method == method && all[i].path == path;
      // Exactly one: an empty answer must neither be taken as a failure and sent again nor keep
      // the request from being made.
      EXPECT_EQ(n, 1u) << method << " " << path;
    }
  }
}

// ---- issue assignees -------------------------------------------------------------

TEST_F(Issue, AssigneesChangesAndChecks) {
  fake.on("PATCH", "/g/r/-/issues/5/assignees", Reply{.body = "{}"});
  fake.on("POST", "/g/r/-/issues/5/assignees", Reply{.body = "{}"});
  // Setting no names is allowed and means clearing: the empty array must really be sent, since set
  // replaces the whole list.
  auto r = in_repo({"issue", "assignees", "set", "5"});
  EXPECT_EQ(r.err, "✓ Issue #5 处理人已清空\n");
  EXPECT_EQ(fake.requests().back().body, R"({"assignees":[]})");
  r = in_repo({"issue", "assignees", "add", "5", "alice,bob"});
  EXPECT_EQ(r.err, "✓ Issue #5 已添加 2 个处理人：alice, bob\n");
  fake.on("GET", "/g/r/-/issues/5/assignees/zed", Reply{.status = 422, .body = "cannot"});
  r = in_repo({"issue", "assignees", "check", "5", "zed"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(r.err.starts_with("✗ ✗ 用户 zed 无法被 assign 到 Issue #5：")) << r.err;
  // The failed check prints its own line and sets the exit code, without the general error line
  // that other failures end with.
  EXPECT_EQ(r.err.find("错误"), std::string::npos) << r.err;
  fake.on("GET", "/g/r/-/issues/5/assignees", Reply{.body = "[]"});
  r = in_repo({"issue", "assignees", "list", "5"});
  EXPECT_EQ(r.err, "Issue #5 没有处理人\n");
}

// ---- issue download -----------------------------------------------------------------

class IssueDownload : public Issue {
 protected:
  // The command writes to .issues under the working directory, so each test runs inside its own
  // temporary one. The initialiser records the old directory before the body leaves it. The
  // working directory belongs to the whole process, so these tests must not run beside others in
  // threads.
  IssueDownload() : old_(std::filesystem::current_path()) { std::filesystem::current_path(dir.path()); }
  // The body runs before the members are destroyed, so the process has left the temporary
  // directory by the time dir goes away.
  ~IssueDownload() override { std::filesystem::current_path(old_); }
  // Reads a whole file. A missing file gives an empty string, the same as an empty file, so a test
  // that must tell them apart has to check for existence itself.
  static std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  TempDir dir;
  std::filesystem::path old_;
};

TEST_F(IssueDownload, WritesTheIssueAndItsComments) {
  fake.on("GET", "/g/r/-/issues/7", Reply{.body = R"({"number":"7","body":"B"})"});
  // The first comment was updated when it was created, so it gets no "Updated" line. The second
  // has no updated_at, which differs from its created_at and so yields the line with an empty
  // value. It also lacks an author and is credited to "Unknown (unknown)".
  fake.on("GET", "/g/r/-/issues/7/comments",
          Reply{.body = R"([{"author":{"username":"u","nickname":"N"},"body":"c1","created_at":"t","updated_at":"t"},
                            {"body":"c2","created_at":"t"}])"});
  auto r = in_repo({"issue", "download", "7"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "已下载 Issue #7: \n下载完成，共下载了 1 个 Issue\n");
  // A missing title becomes "Untitled" in the file but stays empty in the progress line. The two
  // spaces before a line end are Markdown's hard line break.
  EXPECT_EQ(slurp(dir.path() / ".issues/7.md"),
            "# Untitled\n\nB\n\n## Comments\n\n### Comment by N (u)\n\n**Created:** t  \n\nc1\n\n"
            "### Comment by Unknown (unknown)\n\n**Created:** t  \n**Updated:**   \n\nc2\n\n");
}

TEST_F(IssueDownload, ReplacesASymlinkInsteadOfWritingThroughIt) {
  std::filesystem::create_directories(dir.path() / ".issues");
  // The link's target lies outside .issues and holds known text, so a write through the link would
  // show up as a change to it.
  const auto outside = dir.path() / "outside.txt";
  { std::ofstream(outside) << "keep"; }
  std::filesystem::create_symlink(outside, dir.path() / ".issues/7.md");
  fake.on("GET", "/g/r/-/issues/7", Reply{.body = R"({"number":"7","title":"T"})"});
  fake.on("GET", "/g/r/-/issues/7/comments", Reply{.body = "[]"});
  auto r = in_repo({"issue", "download", "7"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(slurp(outside), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / ".issues/7.md"));
  // The body is missing and there are no comments, so the file holds the heading and blank lines,
  // with no "Comments" section.
  EXPECT_EQ(slurp(dir.path() / ".issues/7.md"), "# T\n\n\n\n");
}

// Under 077 and 002, where a fixed 0644 shows (under 022 it looks right).
TEST_F(IssueDownload, ANewFileTakesTheUmaskAReplacedOneKeepsItsMode) {
  namespace fs = std::filesystem;
  // Cuts the status down to the permission bits, so that the result compares directly with an
  // octal number.
  auto mode_of = [](const fs::path& p) { return static_cast<unsigned>(fs::status(p).permissions() & fs::perms::mask); };
  // A new file should get 0666 without the masked bits: 0600 under 077 and 0664 under 002.
  for (mode_t mask : {mode_t{077}, mode_t{002}}) {
    ScopedUmask scoped(mask);
    // The file from the previous round must go, or the first download would count as a replacement
    // and keep the old mode.
    fs::remove_all(dir.path() / ".issues");
    fake.on("GET", "/g/r/-/issues/7", Reply{.body = R"({"number":"7","title":"T"})"});
    fake.on("GET", "/g/r/-/issues/7/comments", Reply{.body = "[]"});
    ASSERT_EQ(in_repo({"issue", "download", "7"}).exit, 0);
    EXPECT_EQ(mode_of(dir.path() / ".issues/7.md"), 0666u & ~mask) << std::oct << mask;
    // 0604 differs from what either umask gives a new file, so finding it after the second
    // download shows that the mode was carried over and not computed afresh.
    fs::permissions(dir.path() / ".issues/7.md", fs::perms(0604));
    ASSERT_EQ(in_repo({"issue", "download", "7"}).exit, 0);
    EXPECT_EQ(mode_of(dir.path() / ".issues/7.md"), 0604u) << std::oct << mask;
  }
}

TEST_F(IssueDownload, AFailedRequestLeavesThePreviousFile) {
  std::filesystem::create_directories(dir.path() / ".issues");
  { std::ofstream(dir.path() / ".issues/7.md") << "old"; }
  fake.on("GET", "/g/r/-/issues/7", Reply{.body = R"({"number":"7","title":"T"})"});
  // The issue itself is fetched without trouble and the later comment request fails. The old file
  // may therefore not be touched until both answers are in.
  fake.on("GET", "/g/r/-/issues/7/comments", Reply{.status = 403, .body = "no"});
  auto r = in_repo({"issue", "download", "7"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(slurp(dir.path() / ".issues/7.md"), "old");
  std::size_t files = 0;
  // The entries are merely counted; the attribute silences the warning about the unused loop
  // variable.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path() / ".issues")) ++files;
  EXPECT_EQ(files, 1u);  // no temporary file left behind
}

TEST_F(IssueDownload, AllTakesBothListsAndSkipsIssuesThatCannotBeFetched) {
  // --all asks for two lists, one with state=open and one with another query. The entry without a
  // number cannot be fetched and is skipped.
  fake.on("GET", "/g/r/-/issues", FakePlatform::Handler([](const RecordedRequest& q) {
            return Reply{.body = q.query == "state=open" ? R"([{"number":"1"},{"title":"no number"}])"
                                                         : R"([{"number":"2"}])"};
          }));
  fake.on("GET", "/g/r/-/issues/1", Reply{.body = R"({"number":"1","title":" One "})"});
  fake.on("GET", "/g/r/-/issues/1/comments", Reply{.body = "[]"});
  // Issue 2 is listed but its own request fails. In a download of everything this skips the issue
  // and leaves the exit code at 0.
  fake.on("GET", "/g/r/-/issues/2", Reply{.status = 404, .body = "gone"});
  // With --all the explicit number 9 has no effect; the count of one downloaded issue is #1 alone.
  auto r = in_repo({"issue", "download", "--all", "9"});
  EXPECT_EQ(r.exit, 0) << r.err;
  // The title " One " is trimmed for the progress line.
  EXPECT_EQ(r.err, "已下载 Issue #1: One\n下载完成，共下载了 1 个 Issue\n");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / ".issues/1.md"));
  EXPECT_EQ(in_repo({"issue", "download"}).err, "错误: 请指定 Issue 编号 (--number) 或使用 --all 下载全部\n\n");
}

// ---- issue mine ----------------------------------------------------------------

TEST_F(Issue, MineGlobalMergesCreatedAndAssignedOnce) {
  // Issues are told apart by repository and number together. Created gives g/a 1 and g/a 2,
  // assigned gives g/a 2 and g/b 2; the repeated g/a 2 is dropped, while g/b 2 stays although its
  // number was seen before.
  fake.on("GET", "/user/issues", FakePlatform::Handler([](const RecordedRequest& q) {
            if (q.query.find("filter=created") != std::string::npos)
              return Reply{.body = R"([{"number":"1","repo":{"path":"g/a"}},{"number":"2","repo":{"path":"g/a"}}])"};
            return Reply{.body = R"([{"number":"2","repo":{"path":"g/a"}},{"number":"2","repo":{"path":"g/b"}}])"};
          }));
  // The command reads the user-wide list here although -g is not given. The limit of 500 is again
  // capped at 100 per page.
  auto r = in_repo({"issue", "mine", "--created-after", "2025-01-01", "-L", "500", "--jq", ".[].repo.path"});
  EXPECT_EQ(r.exit, 0) << r.err;
  ASSERT_EQ(fake.request_count(), 2u);
  for (const auto& q : fake.requests()) EXPECT_TRUE(q.query.starts_with("page=1&page_size=100&filter=")) << q.query;
  EXPECT_NE(fake.requests()[0].query.find("state=open&created_time_begin=2025-01-01"), std::string::npos);
  EXPECT_EQ(r.out, "[\n  \"g/a\",\n  \"g/a\",\n  \"g/b\"\n]\n") << r.err;
}

TEST_F(Issue, MineLocalMarksRelationsAndAddsTheFeedbackTable) {
  fake.on("GET", "/user", Reply{.body = R"({"id":"1","username":"me","nickname":"M","email":"m@x"})"});
  // Issue 1 is assigned to the user, issue 3 was written by the user, and issue 2 is in both
  // lists, which is what the "ME->ME" mark stands for.
  fake.on("GET", "/grp/r/-/issues", FakePlatform::Handler([](const RecordedRequest& q) {
            if (q.query.find("assignees=me") != std::string::npos)
              return Reply{.body = R"([{"number":"1","title":"A"},{"number":"2","title":"B"}])"};
            return Reply{.body = R"([{"number":"2","title":"B"},{"number":"3","title":"C"}])"};
          }));
  // The feedback table comes from the repository named feedback in the same group, which is why
  // this test uses grp/r.
  fake.on("GET", "/grp/feedback/-/issues", Reply{.body = R"([{"number":"9","title":"F"}])"});
  // Calls run directly, since in_repo would name g/r.
  auto r = run({"--repo", "grp/r", "issue", "mine"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("#1"), std::string::npos);
  EXPECT_NE(r.out.find("ME->ME"), std::string::npos);
  EXPECT_NE(r.out.find("feedback#9"), std::string::npos) << r.out;
  const auto pos2 = r.out.find("#2"), pos3 = r.out.find("#3");
  EXPECT_LT(pos2, pos3);
  // JSON: only the current repository, one object per number.
  r = run({"--repo", "grp/r", "issue", "mine", "--jq", ".[].number"});
  // Issue 2 appears once although both lists hold it, and feedback issue 9 is left out of the
  // JSON.
  EXPECT_EQ(r.out, "[\n  \"1\",\n  \"2\",\n  \"3\"\n]\n");
}

// A missing number is one key value: unlike "", like another missing number.
TEST_F(Issue, MineGlobalKeepsOneIssueWithoutNumberPerRepository) {
  // No issue here has a repository, so the number alone decides. "x" and "y" both lack a number
  // and count as the same issue, as do "e" and "e2" with their empty numbers. The first of each
  // pair is kept.
  fake.on("GET", "/user/issues", FakePlatform::Handler([](const RecordedRequest& q) {
            if (q.query.find("filter=created") != std::string::npos)
              return Reply{.body = R"([{"title":"x"},{"number":"","title":"e"}])"};
            return Reply{.body = R"([{"title":"y"},{"number":"","title":"e2"}])"};
          }));
  // The filter has no ".[]" and still gives one title per issue, so it is applied to the issues
  // one by one.
  auto r = in_repo({"issue", "mine", "-g", "--jq", ".title"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "[\n  \"x\",\n  \"e\"\n]\n");
}

TEST_F(Issue, MineWithNothingPrintsOnlyTheNote) {
  fake.on("GET", "/user/issues", Reply{.body = "[]"});
  auto r = in_repo({"issue", "mine", "-g", "-f", "assigned", "--json"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "没有找到与我相关的 Issue\n");
  // With -f assigned the query asks for that relation directly, and without -L the page size is
  // 30.
  EXPECT_EQ(fake.requests()[0].query, "page=1&page_size=30&filter=assigned&state=open");
}

// ---- issue properties ------------------------------------------------------------

TEST_F(Issue, PropertiesSetSendsTrimmedPairsAndFailsOnFailedKeys) {
  // The platform answers with a success status and reports the failures inside the body, so the
  // command has to read the counts to know that something went wrong.
  fake.on("PATCH", "/g/r/-/issues/12/property",
          Reply{.body = R"({"success_count":1,"failed_count":2,"failed_keys":["x","y"]})"});
  // The number is parsed, so "+12" reaches the path as 12, while the message repeats it as typed.
  // Commas separate pairs, and the first "=" ends the key: "b=2=3,c=" gives b with the value "2=3"
  // and c with an empty value. Spaces around key and value are trimmed.
  auto r = in_repo({"issue", "properties", "set", "+12", "-p", "a = 1", "-p", "b=2=3,c="});
  EXPECT_EQ(r.exit, 1);
  ASSERT_EQ(fake.request_count(), 1u);
  EXPECT_EQ(fake.requests()[0].body,
            R"({"properties":[{"key":"a","value":"1"},{"key":"b","value":"2=3"},{"key":"c","value":""}]})");
  EXPECT_EQ(r.err, "✓ Issue #+12 属性已更新 (success=1, failed=2)\n⚠ 失败的属性 key: x, y\n错误: 2 个属性更新失败\n\n");
  // Counts missing from the answer are read as 0, so "{}" is a success.
  fake.on("PATCH", "/g/r/-/issues/12/property", Reply{.body = "{}"});
  r = in_repo({"issue", "properties", "set", "12", "-p", "a=1"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.err, "✓ Issue #12 属性已更新 (success=0, failed=0)\n");
}

// An empty key is refused although an empty value is allowed. A pair without "=" and a call
// without any pair have their own messages, and the count at the end covers all four runs.
TEST_F(Issue, PropertiesSetRefusesBadPairsBeforeAnyRequest) {
  EXPECT_EQ(in_repo({"issue", "properties", "set", "12", "-p", "=x"}).err, "错误: KEY 不能为空: `=x`\n\n");
  EXPECT_EQ(in_repo({"issue", "properties", "set", "12", "-p", "ab"}).err, "错误: 格式错误: `ab`，应为 `KEY=VAL`\n\n");
  EXPECT_EQ(in_repo({"issue", "properties", "set", "12"}).err,
            "错误: 没有有效的属性键值对；至少传一个 `-p KEY=VAL`\n\n");
  EXPECT_EQ(in_repo({"issue", "properties", "get", "abc"}).err, "错误: invalid digit found in string\n\n");
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Issue, PropertiesGetAndListNotesAndTables) {
  fake.on("GET", "/g/r/-/issues/5/property", Reply{.body = "[]"});
  auto r = in_repo({"issue", "properties", "get", "+5"});
  EXPECT_EQ(r.err, "Issue #+5 没有自定义属性值\n");
  // --invisible reads a path of its own instead of filtering the full list, and the note for an
  // empty result names the invisible properties.
  fake.on("GET", "/g/r/-/property/invisible", Reply{.body = "[]"});
  r = in_repo({"issue", "properties", "list", "--invisible", "--json"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "g/r 没有不可见的自定义属性\n");
  fake.on("GET", "/g/r/-/property", Reply{.body = R"([{"key":"k","visible":true}])"});
  r = in_repo({"issue", "properties", "list"});
  EXPECT_NE(r.out.find("true"), std::string::npos);
  EXPECT_NE(r.out.find("KEY"), std::string::npos);
}

// With --json the list is the JSON alone, no table after it.
TEST_F(Issue, PropertiesListAsJsonIsOnlyTheJson) {
  fake.on("GET", "/g/r/-/property", Reply{.body = R"([{"key":"k","name":"N","type":"text","visible":true}])"});
  auto r = in_repo({"issue", "properties", "list", "--json"});
  EXPECT_EQ(r.exit, 0) << r.err;
  // The whole of stdout is compared, so a table printed after the array would fail the test; a
  // search for a part would miss it.
  EXPECT_EQ(r.out,
            "[\n  {\n    \"key\": \"k\",\n    \"name\": \"N\",\n    \"type\": \"text\",\n"
            "    \"visible\": true\n  }\n]\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace quarn::test
