// issue: every command is declared but has no handler yet. Each line below
// parses, fills its record (enums, number lists, optional lists, defaults)
// and ends with the not-yet error, sending nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Issue : public HandlerTest {
 protected:
  // The command inside repository g/r, as --repo names it.
  HandlerResult in_repo(std::vector<std::string> args, const HandlerOptions& o = {}) {
    args.insert(args.begin(), {"--repo", "g/r"});
    return run(std::move(args), o);
  }
};

TEST_F(Issue, CommandsEndWithTheNotYetError) {
  struct Case {
    std::vector<std::string> args;
    std::string words;  // the command as the error names it
  };
  const Case cases[] = {
      {{"issue", "list", "-s", "closed", "-L", "5", "-d", "7", "--sort=-updated_at"}, "issue list"},
      {{"issue", "close", "3,4", "7", "-r", "not-planned", "-c", "done"}, "issue close"},
      {{"issue", "reopen", "-1"}, "issue reopen"},
      {{"issue", "mine", "-g", "-f", "assigned"}, "issue mine"},
      {{"issue", "comment", "5", "--view", "12"}, "issue comment"},
      {{"issue", "download", "--all"}, "issue download"},
      {{"issue", "status"}, "issue status"},
      {{"issue", "properties", "set", "5", "-p", "a=1,b=2"}, "issue properties set"},
      {{"issue", "assignees", "rm", "5", "alice,bob"}, "issue assignees remove"},
      {{"issue", "assignees", "set", "5"}, "issue assignees set"},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.exit, 1) << c.words;
    EXPECT_EQ(r.out, "") << c.words;
    EXPECT_EQ(r.err, "错误: 该命令尚未实现：quarnctl " + c.words + "\n\n") << c.words;
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

// ---- issue edit ---------------------------------------------------------------

TEST_F(Issue, EditWithOneStepReportsItAndPrintsTheAddress) {
  fake.on("DELETE", "/g/r/-/issues/7/labels", Reply{.status = 204});
  auto r = in_repo({"issue", "edit", "7", "--clear-labels"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "⚙ 正在并发执行 1 个修改操作...\n✓ 已更新 clear-labels\n");
  EXPECT_EQ(r.out, fake.web_url() + "g/r/-/issues/7\n");
}

TEST_F(Issue, EditSendsEachStepsBody) {
  fake.on("PATCH", "/g/r/-/issues/7", Reply{.body = R"({"number":"7"})"});
  fake.on("POST", "/g/r/-/issues/7/labels", Reply{.body = "[]"});
  auto r = in_repo({"issue", "edit", "7", "-t", "New", "--add-label", "a,b"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err,
            "⚙ 正在并发执行 2 个修改操作...\n✓ 已更新 title/body/priority/dates/invisible\n✓ 已更新 add-label\n");
  ASSERT_EQ(fake.request_count(), 2u);
  for (const auto& q : fake.requests()) {
    if (q.method == "PATCH") EXPECT_EQ(q.body, R"({"title":"New"})");
    else EXPECT_EQ(q.body, R"({"labels":["a","b"]})");
  }
}

TEST_F(Issue, EditInvisibleSendsOnlyTheFlag) {
  fake.on("PATCH", "/g/r/-/issues/7", Reply{.body = "{}"});
  for (auto [flag, body] :
       {std::pair{"--invisible", R"({"invisible":true})"}, std::pair{"--no-invisible", R"({"invisible":false})"}}) {
    auto r = in_repo({"issue", "edit", "7", flag});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(fake.requests().back().body, body);
  }
}

TEST_F(Issue, EditAnEmptySuccessAnswerCountsAsSuccess) {
  fake.on("POST", "/g/r/-/issues/7/assignees", Reply{.status = 204, .body = ""});
  fake.on("PATCH", "/g/r/-/issues/7", Reply{.status = 200, .body = ""});
  auto r = in_repo({"issue", "edit", "7", "--add-assignee", "bob", "-b", "x"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err,
            "⚙ 正在并发执行 2 个修改操作...\n✓ 已更新 title/body/priority/dates/invisible\n✓ 已更新 add-assignee\n");
}

TEST_F(Issue, EditRemoveLabelsStopsAtTheFirstRefusal) {
  fake.on("DELETE", "/g/r/-/issues/7/labels/a", Reply{.body = "[]"});
  fake.on("DELETE", "/g/r/-/issues/7/labels/b", Reply{.status = 403, .body = "no"});
  fake.on("DELETE", "/g/r/-/issues/7/labels/c", Reply{.body = "[]"});
  auto r = in_repo({"issue", "edit", "7", "--remove-label", "a,b,c"});
  EXPECT_EQ(r.exit, 1);
  ASSERT_EQ(fake.request_count(), 2u);
  EXPECT_EQ(fake.requests()[0].path, "/g/r/-/issues/7/labels/a");
  EXPECT_EQ(fake.requests()[1].path, "/g/r/-/issues/7/labels/b");
  EXPECT_TRUE(r.err.starts_with("⚙ 正在并发执行 1 个修改操作...\n✗ remove-label 失败：删除 b 失败: ")) << r.err;
  EXPECT_NE(r.err.find("错误: 1 个修改操作失败（成功 0）"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, fake.web_url() + "g/r/-/issues/7\n");
}

TEST_F(Issue, EditReportsSuccessesFirstThenFailuresInStepOrder) {
  fake.on("PATCH", "/g/r/-/issues/7", Reply{.status = 500, .body = "boom"});
  fake.on("POST", "/g/r/-/issues/7/assignees", Reply{.body = "{}"});
  fake.on("POST", "/g/r/-/issues/7/labels", Reply{.body = "not json"});
  auto r = in_repo({"issue", "edit", "7", "-t", "X", "--add-assignee", "bob", "--add-label", "x"});
  EXPECT_EQ(r.exit, 1);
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
  std::condition_variable cv;
  int arrived = 0;
  auto meet = [&](const RecordedRequest&) {
    std::unique_lock lock(mu);
    ++arrived;
    cv.notify_all();
    const bool met = cv.wait_for(lock, std::chrono::seconds(20), [&] { return arrived >= 2; });
    return Reply{.status = met ? 200 : 500, .body = "{}"};
  };
  fake.on("PATCH", "/g/r/-/issues/7", FakePlatform::Handler(meet));
  fake.on("POST", "/g/r/-/issues/7/assignees", FakePlatform::Handler(meet));
  auto r = in_repo({"issue", "edit", "7", "-t", "X", "--add-assignee", "bob"});
  EXPECT_EQ(r.exit, 0) << r.err;
}

TEST_F(Issue, EditChecksItsInputBeforeAnyRequest) {
  auto r = in_repo({"issue", "edit", "abc", "-t", "X"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "错误: invalid digit found in string\n\n");
  r = in_repo({"issue", "edit", "7"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(r.err.starts_with("错误: 请至少指定一个修改项：")) << r.err;
  EXPECT_EQ(fake.request_count(), 0u);
}

}  // namespace
}  // namespace quarn::test
