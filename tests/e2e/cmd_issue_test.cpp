// The issue group through the real binary: the repository from the git
// remote, exit codes, and one connection for a long page walk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "e2e/cmd_fixture.h"

namespace {

using quarn::test::CmdFixture;
using quarn::test::FakePlatform;
using quarn::test::RecordedRequest;
using quarn::test::Reply;

// Runs the issue commands as a child process against a fake platform and checks exit code, both
// output streams and the requests that arrived. A test registers its replies with fake.on, calls
// cli, then reads fake.requests() or the working copy. The replies must be registered before cli
// runs, because the command talks to the fake while cli waits for it. The fixture supplies the
// fake, the repository and the token that the tests share as members.
class CmdIssue : public CmdFixture {};

// Builds a JSON array of count issues numbered upward from first: page_of(200, 2) gives
// [{"number":"200","title":"t"},{"number":"201","title":"t"}]. Doubled braces are fmt's escape for
// literal ones.
std::string page_of(int first, int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i)
    out += fmt::format("{}{{\"number\":\"{}\",\"title\":\"t\"}}", i ? "," : "", first + i);
  return out + "]";
}

TEST_F(CmdIssue, ListOfAThousandWalksTenPagesOnOneConnection) {
  fake.on("GET", "/g/r/-/issues", FakePlatform::Handler([](const RecordedRequest& q) {
            // The 5 skips the length of "page=", and atoi stops at the first non-digit, so
            // "page=3&x" yields 3 and a page numbered 300 to 399. Pages therefore never share a
            // number.
            const auto at = q.query.find("page=");
            return Reply{.body = page_of(std::atoi(q.query.c_str() + at + 5) * 100, 100)};
          }));
  auto r = cli({"issue", "list", "-L", "1000"}, {{"COLUMNS", "120"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "\nShowing 1000 open issues in g/r\n\n");
  // 1000 issues at 100 a page make exactly ten requests; an eleventh would mean the walk went on
  // after the limit was met.
  EXPECT_EQ(fake.request_count(), 10u);
  EXPECT_EQ(fake.connection_count(), 1u);
  for (const auto& q : fake.requests()) EXPECT_EQ(q.header("Authorization"), "Bearer tok-e2e");
}

TEST_F(CmdIssue, CloseOfSeveralNumbersExitsWithOneWhenAnyFailed) {
  fake.on("PATCH", "/g/r/-/issues/1", Reply{.body = "{}"});
  fake.on("PATCH", "/g/r/-/issues/2", Reply{.status = 404, .body = "missing"});
  fake.on("PATCH", "/g/r/-/issues/3", Reply{.body = "{}"});
  // Numbers may be joined by commas or given as separate arguments; both forms are mixed here. The
  // 404 for issue 2 must not stop issue 3, hence three requests and two printed URLs.
  auto r = cli({"issue", "close", "1,2", "3"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(fake.request_count(), 3u);
  EXPECT_EQ(r.out, fmt::format("http://{}/g/r/-/issues/1\nhttp://{}/g/r/-/issues/3\n", host(), host()));
  EXPECT_NE(r.err.find("1 个 Issue 关闭失败"), std::string::npos) << r.err;
  // Registering the same method and path again takes the place of the 404, so the same three
  // numbers now all succeed.
  fake.on("PATCH", "/g/r/-/issues/2", Reply{.body = "{}"});
  EXPECT_EQ(cli({"issue", "close", "1,2,3"}).exit_code, 0);
}

TEST_F(CmdIssue, EditRunsItsStepsAndExitsByTheirOutcome) {
  fake.on("PATCH", "/g/r/-/issues/7", Reply{.body = "{}"});
  fake.on("DELETE", "/g/r/-/issues/7/labels", Reply{.status = 204});
  // The title goes out as a PATCH and the label clearing as a DELETE, which makes the two
  // operations counted in the message.
  auto r = cli({"issue", "edit", "7", "-t", "X", "--clear-labels"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err,
            "⚙ 正在并发执行 2 个修改操作...\n✓ 已更新 title/body/priority/dates/invisible\n✓ 已更新 clear-labels\n");
  fake.on("DELETE", "/g/r/-/issues/7/labels", Reply{.status = 500, .body = "boom"});
  r = cli({"issue", "edit", "7", "-t", "X", "--clear-labels"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("错误: 1 个修改操作失败（成功 1）"), std::string::npos) << r.err;
}

TEST_F(CmdIssue, ExistAndAssigneeCheckSetTheirExitCodes) {
  fake.on("GET", "/g/r/-/issues/8", Reply{.status = 404, .body = "nope"});
  // A 404 is a valid answer to this question, so it prints false and still exits with 0; the
  // assignee check below turns its refusal into exit code 1.
  auto r = cli({"issue", "exist", "8"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "false\n");
  fake.on("GET", "/g/r/-/issues/5/assignees/zed", Reply{.status = 422, .body = "cannot"});
  r = cli({"issue", "assignees", "check", "5", "zed"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.err.starts_with("✗ ✗ 用户 zed 无法被 assign 到 Issue #5：")) << r.err;
  // The refusal has already been printed, so no general error line may follow it.
  EXPECT_EQ(r.err.find("错误"), std::string::npos);
}

TEST_F(CmdIssue, DownloadWritesIntoTheWorkingDirectory) {
  fake.on("GET", "/g/r/-/issues/4", Reply{.body = R"({"number":"4","title":"T","body":"B"})"});
  fake.on("GET", "/g/r/-/issues/4/comments", Reply{.body = "[]"});
  auto r = cli({"issue", "download", "4"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::ifstream f(repo.path() / ".issues/4.md");
  std::stringstream ss;
  ss << f.rdbuf();
  // With an empty comment list the file holds just the heading and the body. A file that was not
  // written would read as an empty string and fail here.
  EXPECT_EQ(ss.str(), "# T\n\nB\n\n");
}

TEST_F(CmdIssue, CreateWithAnAttachmentUploadsItBeforeCreating) {
  { std::ofstream(repo.path() / "shot.png") << "PNGDATA"; }
  // The upload URL points back at the fake's own port, so the PUT is recorded among the requests
  // and its place in the order can be checked.
  fake.on(
      "POST", "/g/r/-/issues/asset-groups",
      Reply{
          .body = fmt::format(
              R"j({{"image_upload_urls":[{{"upload_url":"http://127.0.0.1:{}/oss/shot?sig=S","asset_link":"![shot.png](L)"}}]}})j",
              fake.port())});
  fake.on("PUT", "/oss/shot", Reply{.status = 200});
  fake.on("POST", "/g/r/-/issues", Reply{.body = R"({"number":"31"})"});
  auto r = cli({"issue", "create", "-t", "T", "-b", "", "--attach", "shot.png"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto reqs = fake.requests();
  // ASSERT rather than EXPECT, since the lines below index reqs[1] and reqs[2].
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[1].method, "PUT");
  EXPECT_EQ(reqs[1].body, "PNGDATA");
  // The upload URL carries its own signature in the query, so the platform's bearer token must not
  // be sent along.
  EXPECT_EQ(reqs[1].header("Authorization"), std::nullopt);
  EXPECT_NE(reqs[2].body.find(R"j("body":"![shot.png](L)")j"), std::string::npos) << reqs[2].body;
}

}  // namespace
