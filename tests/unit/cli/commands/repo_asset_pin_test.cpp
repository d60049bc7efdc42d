// repo asset list / delete and repo pin list / set in-process against the
// fake platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"
#include "repo_parts_support.h"

namespace quarn::test {
namespace {

// Runs the asset and pinned-repository commands against canned HTTP replies and compares exit
// code, stdout and stderr with exact text. A test registers replies on `fake`, calls `run` with an
// argument list, then reads the recorded requests to see what was sent. Replies must be registered
// before the `run` that needs them, and requests accumulate within one test, so counts cover its
// earlier runs too. Tables and JSON are expected on stdout, status lines and errors on stderr.
class RepoAsset : public HandlerTest {};
class RepoPin : public HandlerTest {};

// Builds a JSON array with ids "1" to "10" and paths "p1" to "p10"; the comma goes before each
// element except the first, so the array stays valid.
std::string ten_assets() {
  std::string body = "[";
  for (int i = 1; i <= 10; ++i) {
    if (i > 1) body += ",";
    body += R"({"id":")" + std::to_string(i) + R"(","record_type":"issue_img","size_in_byte":2048,"path":"p)" +
            std::to_string(i) + R"("})";
  }
  return body + "]";
}

// Counts newline characters, so a table with a header and two rows gives 3.
std::size_t lines(const std::string& s) {
  std::size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

TEST_F(RepoAsset, ListCutsToTheLimitInApiOrder) {
  fake.on("GET", "/g/r/-/list-assets", Reply{.body = ten_assets()});
  struct Case {
    const char* limit;
    std::size_t rows;
  };
  // Below, above and at the edge: 2 cuts the ten assets, 20 exceeds them and yields 10, and 0
  // means no rows rather than no limit.
  for (Case c : {Case{"2", 2}, Case{"20", 10}, Case{"0", 0}}) {
    auto r = run({"repo", "asset", "list", "g/r", "-L", c.limit});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(lines(r.out), c.rows + 1) << c.limit;  // the header line too
  }
  auto two = run({"repo", "asset", "list", "g/r", "-L", "2"});
  // The leading newline anchors the match to the start of a row, and the two spaces keep id 10
  // from matching as id 1.
  EXPECT_NE(two.out.find("\n1  "), std::string::npos) << two.out;
  EXPECT_EQ(two.out.find("p3"), std::string::npos) << two.out;
  auto json0 = run({"--json", "repo", "asset", "list", "g/r", "-L", "0"});
  EXPECT_EQ(json0.out, "[]\n");
  // An empty query shows that the limit is never sent: the cut is made after the full reply
  // arrives.
  for (const auto& q : fake.requests()) EXPECT_EQ(q.query, "");
}

TEST_F(RepoAsset, ListRowsShowTypeSizeAndPath) {
  // The second asset has only an id, which exercises the fallbacks: "-" for the type, "0 B" for
  // the size and a blank path.
  fake.on(
      "GET", "/g/r/-/list-assets",
      Reply{.body = R"([{"id":"7","record_type":"repo_release","size_in_byte":1536,"path":"/a/b.zip"},{"id":"8"}])"});
  auto r = run(in_repo({"repo", "asset", "list"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  // `used` is the display width, not the byte length: "类型" takes 4 columns but 6 bytes in UTF-8.
  // It must not exceed `w`, because the unsigned subtraction would wrap to a huge length.
  auto pad = [](const std::string& s, std::size_t w, std::size_t used) { return s + std::string(w - used, ' '); };
  // 1536 bytes is 1536 / 1024 = 1.5 KB. The shortened type is 11 characters plus three dots, which
  // fills its 14 columns exactly and so needs no padding.
  EXPECT_EQ(r.out, pad("ID", 12, 2) + "  " + pad("类型", 14, 4) + "  " + pad("大小", 10, 4) + "  " +
                       pad("路径", 35, 4) + "\n" + pad("7", 12, 1) + "  " + "AssetRepoRe...  " + pad("1.5 KB", 10, 6) +
                       "  " + pad("/a/b.zip", 35, 8) + "\n" + pad("8", 12, 1) + "  " + pad("-", 14, 1) + "  " +
                       pad("0 B", 10, 3) + "  " + pad("", 35, 0) + "\n");
  // JSON output keeps the type as received, while the table shows a converted label.
  auto json = run(in_repo({"--json", "repo", "asset", "list"}));
  EXPECT_NE(json.out.find("\"record_type\": \"repo_release\""), std::string::npos) << json.out;
}

TEST_F(RepoAsset, DeleteAsksThenSendsTheNumber) {
  fake.on("DELETE", "/g/r/-/assets/42", Reply{.status = 204});
  // The plus sign is echoed in the prompt as typed, but the registered path holds the plain number
  // 42. Declining counts as success, so the exit code is 0.
  auto no = run({"repo", "asset", "delete", "+42", "--repo", "g/r"}, {.stdin_text = "no\n"});
  EXPECT_EQ(no.exit, 0);
  EXPECT_EQ(no.out, "确认删除资产 +42 ？ (yes/no): ");
  EXPECT_EQ(no.err, "已取消\n");
  EXPECT_EQ(fake.request_count(), 0u);
  auto yes = run({"repo", "asset", "delete", "+42", "--repo", "g/r"}, {.stdin_text = "yes\n"});
  ASSERT_EQ(yes.exit, 0) << yes.err;
  EXPECT_EQ(yes.err, "✓ 资产已删除 (+42)\n");
  EXPECT_EQ(fake.request_count(), 1u);
}

TEST_F(RepoAsset, DeleteOfAnUnknownIdIsThePlatformsError) {
  // The `--` ends option parsing, so -5 is read as an id instead of a flag. It still goes to the
  // platform, whose 404 decides the outcome.
  fake.on("DELETE", "/g/r/-/assets/-5", Reply{.status = 404, .body = "asset not found"});
  auto r = run(in_repo({"repo", "asset", "delete", "-y", "--", "-5"}));
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("asset not found"), std::string::npos) << r.err;
}

TEST_F(RepoAsset, WithoutARepositoryNothingIsAskedOrSent) {
  OutsideAnyRepo outside;
  auto list = run({"repo", "asset", "list"});
  EXPECT_EQ(list.err, kNoRepoError);
  // The empty stdout shows that the repository is resolved before the prompt is printed, even
  // though a "yes" is waiting on stdin.
  auto del = run({"repo", "asset", "delete", "1"}, {.stdin_text = "yes\n"});
  EXPECT_EQ(del.out, "");
  EXPECT_EQ(del.err, kNoRepoError);
  EXPECT_EQ(fake.request_count(), 0u);
}

// Three shapes of language data: a nested name, an empty nested name and a plain top-level string.
// Only the first fills the LANG column; the other two show "-".
constexpr const char* kWall = R"([{"path":"g/a","description":"first","star_count":3,"languages":{"language":"Go"}},)"
                              R"({"path":"g/b","languages":{"language":""}},{"path":"g/c","language":"C"}])";

TEST_F(RepoPin, ListWithoutOwnerShowsTheCurrentUsersWall) {
  // The wall's path is built from `username`, not `nickname`, so this takes two requests: the user
  // first, then the wall.
  fake.on("GET", "/user", Reply{.body = R"({"id":"1","username":"ann","nickname":"A","email":"a@x"})"});
  fake.on("GET", "/users/ann/pinned-repos", Reply{.body = kWall});
  auto r = run({"repo", "pin", "list"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "\nShowing 3 pinned repos in ann\n\n");
  EXPECT_EQ(r.out,
            "REPO                  DESCRIPTION           STAR    LANG      \n"
            "g/a                   first                 3       Go        \n"
            "g/b                                         0       -         \n"
            "g/c                                         0       -         \n");
  EXPECT_EQ(fake.request_count(), 2u);
}

TEST_F(RepoPin, ListWithOwnerFallsBackToTheUserWallOnlyOnNotFound) {
  // With an owner given, the group path is tried first; its 404 leads to the user path for the
  // same name.
  fake.on("GET", "/bob/-/pinned-repos", Reply{.status = 404, .body = "no group"});
  fake.on("GET", "/users/bob/pinned-repos", Reply{.body = R"([{"path":"bob/x","pinned":true}])"});
  auto user = run({"repo", "pin", "list", "bob"});
  ASSERT_EQ(user.exit, 0) << user.err;
  EXPECT_EQ(user.err, "\nShowing 1 pinned repos in bob\n\n");
  auto json = run({"--json", "repo", "pin", "list", "bob"});
  EXPECT_EQ(json.out, "[\n  {\n    \"path\": \"bob/x\",\n    \"pinned\": true\n  }\n]\n");

  // A 500 says nothing about whether the group exists, so it must end the command instead of
  // leading to the user wall.
  fake.on("GET", "/err/-/pinned-repos", Reply{.status = 500, .body = "down"});
  auto err = run({"repo", "pin", "list", "err"});
  EXPECT_EQ(err.exit, 1);
  for (const auto& q : fake.requests()) EXPECT_NE(q.path, "/users/err/pinned-repos");
}

TEST_F(RepoPin, GroupWall) {
  fake.on("GET", "/org/-/pinned-repos", Reply{.body = kWall});
  auto r = run({"repo", "pin", "list", "org"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "\nShowing 3 pinned repos in org\n\n");
}

TEST_F(RepoPin, SetSendsTheListAndReportsTheCountReturned) {
  // Two paths are sent but the reply lists one, so the reported count of 1 can only come from the
  // reply.
  fake.on("PUT", "/org/-/pinned-repos", Reply{.body = R"([{"path":"a/b"}])"});
  auto r = run({"--json", "repo", "pin", "set", "-g", "org", "a/b", "c/d"});
  ASSERT_EQ(r.exit, 0) << r.err;
  ASSERT_EQ(fake.request_count(), 1u);
  EXPECT_EQ(fake.requests()[0].body, R"(["a/b","c/d"])");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "✓ 已更新 org 的仓库墙（共 1 个仓库）\n");
}

TEST_F(RepoPin, SetIsSentOnceAndNeedsNoRepository) {
  OutsideAnyRepo outside;
  // A 503 is a typical reason to retry, so the count of 1 below shows that the PUT is not
  // repeated.
  fake.on("PUT", "/org/-/pinned-repos", Reply{.status = 503, .body = "busy"});
  auto r = run({"repo", "pin", "set", "-g", "org", "a/b"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("busy"), std::string::npos) << r.err;
  EXPECT_EQ(fake.request_count(), 1u);
}

}  // namespace
}  // namespace quarn::test
