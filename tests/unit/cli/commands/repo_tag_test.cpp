// repo tag list / view / create / delete and tag annotation list / set /
// delete in-process against the fake platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"
#include "repo_parts_support.h"

namespace quarn::test {
namespace {

// Drives repo tag and its annotation subcommands against the fake platform and checks exact
// tables, request bodies and messages. Replies are registered first, the command runs, and the
// recorded requests are read last. Several tests are about order, that is, what a command asks,
// looks up or refuses before its first request; they show it by a request count or by running
// outside any repository. Questions are answered through `stdin_text`, and the answer that goes on
// is `yes`.
class RepoTag : public HandlerTest {};

// `s` must not be longer than `w`: the subtraction is unsigned, so it would wrap to a huge count
// and the string constructor would throw. The width counts bytes, which is why the row with é is
// padded by hand below.
std::string pad(const std::string& s, std::size_t w) { return s + std::string(w - s.size(), ' '); }

TEST_F(RepoTag, ListSendsPageAndSizeUnchanged) {
  // Without -L the page size is 100; a given 500 is passed on as it is, with no cap.
  fake.on("GET", "/g/r/-/git/tags", Reply{.body = "[]"});
  run(in_repo({"repo", "tag", "list"}));
  run(in_repo({"repo", "tag", "ls", "-L", "500", "--page", "3"}));
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].query, "page=1&page_size=100");
  EXPECT_EQ(reqs[1].query, "page=3&page_size=500");
}

TEST_F(RepoTag, ListCutsTheTargetToTwelveCharacters) {
  // The cut counts characters, not bytes: v3 keeps twelve é, which are 24 bytes, and gets four
  // spaces to fill the 16 columns. Targets that are short or missing are only padded.
  fake.on("GET", "/g/r/-/git/tags",
          Reply{.body = R"([{"name":"v1","target_type":"commit","target":"0123456789abcdef0123456789abcdef01234567"},)"
                        R"({"name":"v2","target":"short"},{"name":"v3","target":"ééééééééééééééé"},{"name":"v4"}])"});
  auto r = run(in_repo({"repo", "tag", "list"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string sep = "  ";
  EXPECT_EQ(r.out, pad("NAME", 30) + sep + pad("TYPE", 8) + sep + pad("TARGET", 16) + "\n" +  //
                       pad("v1", 30) + sep + pad("commit", 8) + sep + pad("0123456789ab", 16) + "\n" + pad("v2", 30) +
                       sep + pad("", 8) + sep + pad("short", 16) + "\n" +  //
                       pad("v3", 30) + sep + pad("", 8) + sep + "éééééééééééé" + std::string(4, ' ') + "\n" +
                       pad("v4", 30) + sep + pad("", 8) + sep + pad("", 16) + "\n");
}

TEST_F(RepoTag, ViewPrintsTheCommitAndTheVerification) {
  // The slash of the tag name stays a path separator. The message is cut at its first line break,
  // so `msg line\r\n\r\nbody` shows as `msg line` with no carriage return left.
  fake.on(
      "GET", "/g/r/-/git/tags/rel/v1",
      Reply{.body = R"({"name":"rel/v1","target":"abc","target_type":"tag","verification":{"verified":true},)"
                    R"("commit":{"sha":"abc","commit":{"message":"msg line\r\n\r\nbody"},"author":{"email":"x"}}})"});
  auto r = run(in_repo({"repo", "tag", "view", "rel/v1"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out,
            "Name           rel/v1\n"
            "Target         abc\n"
            "Target Type    tag\n"
            "Commit SHA     abc\n"
            "Commit Msg     msg line\n"
            "Verified       true\n");
}

TEST_F(RepoTag, ViewOfABareTagPrintsThreeLinesAndJsonKeepsPresentMembers) {
  // A `verification` without `verified` gives no Verified row, and without a commit its two rows
  // go as well, while Target and Target Type stay with empty values.
  fake.on("GET", "/g/r/-/git/tags/v0", Reply{.body = R"({"name":"v0","verification":{"reason":"unsigned"}})"});
  auto r = run(in_repo({"repo", "tag", "view", "v0"}));
  EXPECT_EQ(r.out, "Name           v0\nTarget         \nTarget Type    \n");
  auto json = run(in_repo({"--json", "repo", "tag", "view", "v0"}));
  EXPECT_EQ(json.out, "{\n  \"name\": \"v0\",\n  \"verification\": {\n    \"reason\": \"unsigned\"\n  }\n}\n");
}

TEST_F(RepoTag, CreateBodies) {
  struct Case {
    std::vector<std::string> extra;
    const char* body;
    const char* err;
  };
  // An empty -m is still sent as an empty message, while a missing -m leaves the member out.
  // Without -t the target is the name from the head reply, `main`.
  const Case cases[] = {
      {{"-t", "dev"}, R"({"name":"v1","target":"dev"})", "✓ Tag v1 已创建（target：dev）\n"},
      {{"-t", "dev", "-m", ""}, R"({"message":"","name":"v1","target":"dev"})", "✓ Tag v1 已创建（target：dev）\n"},
      {{"-m", "release"}, R"({"message":"release","name":"v1","target":"main"})", "✓ Tag v1 已创建（target：main）\n"},
  };
  fake.on("POST", "/g/r/-/git/tags", Reply{.body = R"({"name":"v1"})"});
  fake.on("GET", "/g/r/-/git/head", Reply{.body = R"({"name":"main"})"});
  for (const auto& c : cases) {
    std::vector<std::string> line = in_repo({"--json", "repo", "tag", "create", "v1"});
    line.insert(line.end(), c.extra.begin(), c.extra.end());
    auto r = run(line);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(fake.requests().back().body, c.body);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(RepoTag, CreateFailsBeforeThePostWhenTheHeadHasNoName) {
  // The head reply is valid JSON without `name`. The one request counted below is this GET, so no
  // tag was posted.
  fake.on("GET", "/g/r/-/git/head", Reply{.body = R"({"protected":true})"});
  auto r = run(in_repo({"repo", "tag", "create", "v1"}));
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "错误: 无法解析仓库默认分支，请显式指定 --target\n\n");
  EXPECT_EQ(fake.request_count(), 1u);
}

TEST_F(RepoTag, CreateRejectsAnAnswerThatIsNoTag) {
  fake.on("POST", "/g/r/-/git/tags", Reply{.body = "[1]"});
  // -t spares the head lookup, so the failure comes from the answer to the POST: valid JSON, but
  // an array.
  auto r = run(in_repo({"repo", "tag", "create", "v1", "-t", "x"}));
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err.find("✓"), std::string::npos) << r.err;
}

TEST_F(RepoTag, DeleteAsksBeforeAnythingElse) {
  // Outside any repository a `nope` still ends as a plain cancel with exit 0; the missing
  // repository is noticed only after `yes`. Deleting an annotation works the other way round and
  // fails without asking.
  OutsideAnyRepo outside;
  auto no = run({"repo", "tag", "rm", "v1"}, {.stdin_text = "nope\n"});
  EXPECT_EQ(no.exit, 0);
  EXPECT_EQ(no.out, "确认删除 tag v1？此操作不可撤销 (yes/no): ");
  EXPECT_EQ(no.err, "已取消\n");
  auto yes = run({"repo", "tag", "delete", "v1"}, {.stdin_text = "yes\n"});
  EXPECT_EQ(yes.exit, 1);
  EXPECT_EQ(yes.err, kNoRepoError);
  EXPECT_EQ(fake.request_count(), 0u);
}

// The deletes of a tag and of an annotation: asked first (or not, with
// -y), then one DELETE to the tag's path.
TEST_F(RepoTag, DeletesSendOneDeleteToTheirPath) {
  struct Case {
    std::vector<std::string> args;
    const char* stdin_text;
    const char* path;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {{"repo", "tag", "delete", "v1", "-y"}, "", "/g/r/-/git/tags/v1", "", "✓ Tag v1 已删除\n"},
      {{"repo", "tag", "annotation", "rm", "beta", "owner"},
       "yes\n",
       "/g/r/-/git/tag-annotations/beta/owner",
       "确认删除 Tag beta 的 annotation `owner`？ (yes/no): ",
       "✓ 已删除 Tag beta 的 annotation `owner`\n"},
  };
  for (const auto& c : cases) {
    // Each case has a platform of its own, so the count of 1 is not mixed with earlier requests.
    FakePlatform own;
    own.on("DELETE", c.path, Reply{.status = 204});
    auto r = run_handler(in_repo(c.args), own, {.stdin_text = c.stdin_text});
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << c.path;
    EXPECT_EQ(r.err, c.err) << c.path;
    EXPECT_EQ(own.request_count(), 1u) << c.path;
  }
}

// Refused or cancelled: a clear line and no request at all.
TEST_F(RepoTag, RefusedOrCancelledSendsNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* stdin_text;
    int exit;
    const char* err;
  };
  // One pair without `=` refuses the whole command, including the good `a=1` before it. `Yes` with
  // a capital does not count as `yes`.
  const Case cases[] = {
      {{"repo", "tag", "annotation", "set", "v1", "a=1", "bad"},
       "",
       1,
       "错误: 无效的 `key=value` 对：`bad`，缺少 `=` 分隔符\n\n"},
      {{"repo", "tag", "annotation", "delete", "v1", "k"}, "Yes\n", 0, "已取消\n"},
  };
  for (const auto& c : cases) {
    auto r = run(in_repo(c.args), {.stdin_text = c.stdin_text});
    EXPECT_EQ(r.exit, c.exit) << c.args[2];
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(RepoTag, AnnotationListPrintsKeysAndValues) {
  fake.on("GET", "/g/r/-/git/tag-annotations/v1",
          Reply{.body = R"([{"key":"owner","value":"ann","meta":{"a":1}},{"key":"k"}])"});
  auto r = run(in_repo({"repo", "tag", "annotation", "list", "v1"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, pad("KEY", 30) + "  " + pad("VALUE", 50) + "\n" + pad("owner", 30) + "  " + pad("ann", 50) + "\n" +
                       pad("k", 30) + "  " + pad("", 50) + "\n");
}

TEST_F(RepoTag, AnnotationSetSplitsAtTheFirstEqualsSign) {
  fake.on("PUT", "/g/r/-/git/tag-annotations/v1", Reply{.body = ""});
  // Each argument is split once: `b=x=y` becomes key `b` with value `x=y`, and `=z` gives an empty
  // key. All four pairs travel in one PUT.
  auto r = run(in_repo({"repo", "tag", "annotation", "set", "v1", "a=1", "b=x=y", "=z", "c="}));
  ASSERT_EQ(r.exit, 0) << r.err;
  ASSERT_EQ(fake.request_count(), 1u);
  EXPECT_EQ(fake.requests()[0].body,
            R"({"annotations":[{"key":"a","value":"1"},{"key":"b","value":"x=y"},{"key":"","value":"z"},)"
            R"({"key":"c","value":""}]})");
  EXPECT_EQ(r.err, "✓ 已为 Tag v1 设置 4 个 annotation\n");
}

TEST_F(RepoTag, AnnotationKeyCannotReachAnotherPath) {
  fake.on("DELETE", "/g/r/-/git/tag-annotations/beta/a%2Fb", Reply{.status = 204});
  auto r = run(in_repo({"repo", "tag", "annotation", "rm", "beta", "a/b", "-y"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  // The slash above is sent as %2F and so stays inside one path segment. `..` is refused before a
  // request is made, so the count below is still 1.
  auto dots = run(in_repo({"repo", "tag", "annotation", "rm", "beta", "..", "-y"}));
  EXPECT_EQ(dots.exit, 1);
  EXPECT_EQ(fake.request_count(), 1u);
}

TEST_F(RepoTag, AnnotationDeleteOutsideAnyRepositoryFailsWithoutAsking) {
  OutsideAnyRepo outside;
  auto r = run({"repo", "tag", "annotation", "delete", "v1", "k"}, {.stdin_text = "yes\n"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kNoRepoError);
}

}  // namespace
}  // namespace quarn::test
