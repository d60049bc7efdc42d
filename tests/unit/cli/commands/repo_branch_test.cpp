// repo branch list / view / create / delete / lock / unlock in-process
// against the fake platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"
#include "repo_parts_support.h"

namespace quarn::test {
namespace {

// Exercises the branch commands end to end within the process: canned replies go in, and the
// recorded requests, stdout, stderr and exit code are compared. Listing passes paging values
// straight through, viewing flattens the nested commit into labelled lines, and creating may need
// a first request to learn the default branch. Deleting asks for confirmation before it looks for
// a repository, so a refusal succeeds even outside one. Recorded requests accumulate within a
// test, which makes their index and order meaningful.
class RepoBranch : public HandlerTest {};

TEST_F(RepoBranch, ListSendsPageAndSizeAsGivenAndTheKeywordLast) {
  struct Case {
    std::vector<std::string> extra;
    const char* query;
  };
  // Page 1 and size 100 are the defaults. Values such as 500, 0 and -1 are sent without clamping,
  // and the keyword is added at the end only when -q is given.
  const Case cases[] = {
      {{}, "page=1&page_size=100"},
      {{"-L", "500"}, "page=1&page_size=500"},
      {{"-q", "fix", "--page", "3"}, "page=3&page_size=100&query=fix"},
      {{"--page", "-1", "-L", "0"}, "page=-1&page_size=0"},
  };
  fake.on("GET", "/g/r/-/git/branches", Reply{.body = "[]"});
  for (const auto& c : cases) {
    std::vector<std::string> line = in_repo({"repo", "branch", "ls"});
    line.insert(line.end(), c.extra.begin(), c.extra.end());
    auto r = run(line);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(fake.requests().back().query, c.query);
  }
  EXPECT_EQ(fake.request_count(), 4u);
}

TEST_F(RepoBranch, ListShowsLockAndProtectionMarks) {
  // The second branch has neither flag, and its cells come out blank, just as the explicit false
  // does for main.
  fake.on("GET", "/g/r/-/git/branches",
          Reply{.body = R"([{"name":"main","locked":true,"protected":false,"commit":{"sha":"abc"}},{"name":"dev"}])"});
  auto r = run(in_repo({"repo", "branch", "list"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  // The name column is 30 wide: "NAME" and "main" need 26 spaces, "dev" needs 27. The lock symbol
  // counts as two columns, so 4 spaces fill the 6 under "LOCKED".
  const std::string head = std::string("NAME") + std::string(26, ' ') + "  LOCKED  PROTECTED\n";
  EXPECT_EQ(r.out, head + "main" + std::string(26, ' ') + "  🔒" + std::string(4, ' ') + "  " + std::string(9, ' ') +
                       "\n" + "dev" + std::string(27, ' ') + "  " + std::string(6, ' ') + "  " + std::string(9, ' ') +
                       "\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(RepoBranch, ListJsonKeepsTheCommitAsReceived) {
  // The commit has no fields the table knows, which shows that JSON output passes nested arrays
  // and nulls through. Keys are still sorted, so "commit" precedes "name".
  fake.on("GET", "/g/r/-/git/branches", Reply{.body = R"([{"name":"a/b","commit":{"x":[1,{"y":null}]}}])"});
  auto r = run(in_repo({"--json", "repo", "branch", "list"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out,
            "[\n  {\n    \"commit\": {\n      \"x\": [\n        1,\n        {\n          \"y\": null\n        }\n"
            "      ]\n    },\n    \"name\": \"a/b\"\n  }\n]\n");
}

TEST_F(RepoBranch, ViewPrintsLabelledLinesWithTheFirstLineOfTheMessage) {
  // The slash in the branch name stays a plain path separator here, unlike in a protection rule
  // id, where it is escaped. The message ends in \r\n, and neither character may reach the output.
  fake.on("GET", "/g/r/-/git/branches/feat/x",
          Reply{.body = R"({"name":"feat/x","locked":true,"commit":{"sha":"abc123",)"
                        R"("commit":{"message":"first line\r\nsecond"},"author":{"username":"ann"}}})"});
  auto r = run(in_repo({"repo", "branch", "view", "feat/x"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out,
            "Name           feat/x\n"
            "Locked         true\n"
            "Protected      false\n"
            "Commit SHA     abc123\n"
            "Commit Msg     first line\n"
            "Author         ann\n");
}

TEST_F(RepoBranch, ViewWithoutCommitPrintsThreeLines) {
  // Without a commit its three lines are dropped instead of printed empty. The missing "locked"
  // reads as false in the text view, while the JSON view leaves it out.
  fake.on("GET", "/g/r/-/git/branches/main", Reply{.body = R"({"name":"main","protected":true})"});
  auto r = run(in_repo({"repo", "branch", "view", "main"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "Name           main\nLocked         false\nProtected      true\n");
  auto json = run(in_repo({"--json", "repo", "branch", "view", "main"}));
  EXPECT_EQ(json.out, "{\n  \"name\": \"main\",\n  \"protected\": true\n}\n");
}

TEST_F(RepoBranch, CreateWithStartSendsNoHeadRequest) {
  // No reply is registered for the head path, and the single recorded request confirms that -s
  // makes that lookup unnecessary.
  fake.on("POST", "/g/r/-/git/branches", Reply{.body = "{}"});
  auto r = run(in_repo({"--json", "repo", "branch", "create", "feat", "-s", "release-1"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  ASSERT_EQ(fake.request_count(), 1u);
  EXPECT_EQ(fake.requests()[0].body, R"({"name":"feat","start_point":"release-1"})");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "✓ 分支 feat 已创建（起点：release-1）\n");
}

TEST_F(RepoBranch, CreateWithoutStartUsesTheHeadOrFailsWithoutOne) {
  // The two replies are used in turn: the first create gets "trunk", the second gets an object
  // without a name. The requests are therefore GET, POST, GET, which puts the first POST at index
  // 1 and the total at 3.
  fake.on("GET", "/g/r/-/git/head", std::vector<Reply>{{.body = R"({"name":"trunk"})"}, {.body = "{}"}});
  fake.on("POST", "/g/r/-/git/branches", Reply{.body = ""});
  auto ok = run(in_repo({"repo", "branch", "create", "feat"}));
  ASSERT_EQ(ok.exit, 0) << ok.err;
  EXPECT_EQ(fake.requests()[1].body, R"({"name":"feat","start_point":"trunk"})");
  EXPECT_EQ(ok.err, "✓ 分支 feat 已创建（起点：trunk）\n");

  auto bad = run(in_repo({"repo", "branch", "create", "feat"}));
  EXPECT_EQ(bad.exit, 1);
  EXPECT_EQ(bad.err, "错误: 无法解析仓库默认分支，请显式指定 --start\n\n");
  EXPECT_EQ(fake.request_count(), 3u);  // no second POST
}

TEST_F(RepoBranch, DeleteAsksFirstAndSendsNothingUnlessYes) {
  fake.on("DELETE", "/g/r/-/git/branches/x", Reply{.status = 204});
  // Only a lower-case "yes" confirms. "y", "YES", an empty line and the end of input each cancel
  // with exit code 0.
  for (const char* answer : {"y\n", "YES\n", "\n", ""}) {
    auto r = run(in_repo({"repo", "branch", "rm", "x"}), {.stdin_text = answer});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, "确认删除分支 x？此操作不可撤销 (yes/no): ");
    EXPECT_EQ(r.err, "已取消\n");
  }
  EXPECT_EQ(fake.request_count(), 0u);
  // The cancelled runs sent nothing, so this delete is the first recorded request.
  auto yes = run(in_repo({"repo", "branch", "delete", "x", "-y"}));
  ASSERT_EQ(yes.exit, 0) << yes.err;
  EXPECT_EQ(yes.out, "");
  EXPECT_EQ(yes.err, "✓ 分支 x 已删除\n");
  EXPECT_EQ(fake.requests()[0].method, "DELETE");
}

TEST_F(RepoBranch, DeleteOutsideAnyRepositoryAsksBeforeFailing) {
  OutsideAnyRepo outside;
  // Refusing gives exit code 0 although there is no repository, because the repository is only
  // looked up after a "yes". Asset and protection-rule deletes check in the opposite order.
  auto no = run({"repo", "branch", "rm", "x"}, {.stdin_text = "no\n"});
  EXPECT_EQ(no.exit, 0);
  EXPECT_EQ(no.err, "已取消\n");
  auto yes = run({"repo", "branch", "rm", "x"}, {.stdin_text = "yes\n"});
  EXPECT_EQ(yes.exit, 1);
  EXPECT_EQ(yes.err, kNoRepoError);
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(RepoBranch, LockPostsAnEmptyObjectAndUnlockDeletesTheSamePath) {
  // Locking and unlocking share one path and differ by method, so both replies are registered
  // under the same address.
  fake.on("POST", "/g/r/-/git/branch-locks/main", Reply{.body = "{}"});
  fake.on("DELETE", "/g/r/-/git/branch-locks/main", Reply{.status = 204});
  auto lock = run(in_repo({"repo", "branch", "lock", "main"}));
  ASSERT_EQ(lock.exit, 0) << lock.err;
  EXPECT_EQ(lock.err, "✓ 分支 main 已锁定（禁止 push）\n");
  auto unlock = run(in_repo({"repo", "branch", "unlock", "main"}));
  ASSERT_EQ(unlock.exit, 0) << unlock.err;
  EXPECT_EQ(unlock.err, "✓ 分支 main 已解锁\n");
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].body, "{}");
  // The fallback turns a missing header into an empty string, so the comparison fails normally
  // instead of reading an empty optional.
  EXPECT_EQ(reqs[0].header("Content-Type").value_or(""), "application/json");
  EXPECT_EQ(reqs[1].method, "DELETE");
}

TEST_F(RepoBranch, EveryCommandNeedsARepositoryAndSendsNothingWithoutOne) {
  OutsideAnyRepo outside;
  // rm carries -y because it asks first; without a "yes" it would end as cancelled with exit code
  // 0 and never reach the repository check.
  const std::vector<std::vector<std::string>> lines = {
      {"repo", "branch", "list"},         {"repo", "branch", "view", "main"},   {"repo", "branch", "create", "x"},
      {"repo", "branch", "lock", "main"}, {"repo", "branch", "unlock", "main"}, {"repo", "branch", "rm", "x", "-y"},
  };
  for (const auto& l : lines) {
    auto r = run(l);
    EXPECT_EQ(r.exit, 1) << l[2];
    EXPECT_EQ(r.err, kNoRepoError) << l[2];
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(RepoBranch, PlatformErrorsEndTheCommandUnchanged) {
  // The 404 text must reach stderr and leave stdout empty, so that a script reading stdout gets no
  // partial branch.
  fake.on("GET", "/g/r/-/git/branches/gone", Reply{.status = 404, .body = "branch not found"});
  fake.on("POST", "/g/r/-/git/branch-locks/main", Reply{.status = 500, .body = "boom"});
  auto view = run(in_repo({"repo", "branch", "view", "gone"}));
  EXPECT_EQ(view.exit, 1);
  EXPECT_NE(view.err.find("branch not found"), std::string::npos) << view.err;
  EXPECT_EQ(view.out, "");
  auto lock = run(in_repo({"repo", "branch", "lock", "main"}));
  EXPECT_EQ(lock.exit, 1);
  EXPECT_EQ(lock.err.find("✓"), std::string::npos) << lock.err;
  // The POST is sent once; only the GET was retried.
  std::size_t posts = 0;
  // Each comparison adds 0 or 1. The total request count would not do here, since it also includes
  // the GETs made by the view command.
  for (const auto& q : fake.requests()) posts += q.method == "POST";
  EXPECT_EQ(posts, 1u);
}

}  // namespace
}  // namespace quarn::test
