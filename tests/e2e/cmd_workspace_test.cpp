// workspace start's branch from the working copy and clean's exit status,
// through the binary.
#include <string>
#include <vector>

#include "e2e/cmd_fixture.h"

namespace quarn::test {
namespace {

// Checks the branch that workspace start sends and how clean reports deletions that fail. The
// start tests put the working copy into a given state with git, then compare the recorded request
// body; the clean test changes the fake's replies between two runs.
class CmdWorkspace : public CmdFixture {
 protected:
  // The identity is passed along for this one commit, and --allow-empty spares the test a file.
  // Detaching HEAD needs a commit to point at.
  void commit() { git({"-c", "user.name=t", "-c", "user.email=t@e", "commit", "-q", "--allow-empty", "-m", "c"}); }
};

TEST_F(CmdWorkspace, StartTakesTheCurrentBranch) {
  fake.on("POST", "/g/r/-/workspace/start", {.body = R"({"url":"http://ws"})"});
  commit();
  git({"checkout", "-q", "-b", "feat/x"});
  auto r = cli({"workspace", "start"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(fake.request_count(), 1u);
  EXPECT_EQ(fake.requests()[0].body, R"({"branch":"feat/x","ref":"refs/heads/feat/x"})");
  EXPECT_EQ(r.err, "✓ 工作区已启动: http://ws\n");
}

TEST_F(CmdWorkspace, StartOnADetachedHeadUsesMain) {
  // With no url in the reply, start prints nothing on either stream.
  fake.on("POST", "/g/r/-/workspace/start", {.body = "{}"});
  commit();
  git({"checkout", "-q", "--detach"});
  auto r = cli({"workspace", "start"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(fake.request_count(), 1u);
  EXPECT_EQ(fake.requests()[0].body, R"({"branch":"main","ref":"refs/heads/main"})");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
}

TEST_F(CmdWorkspace, CleanExitsOneWhenADeletionFails) {
  fake.on("GET", "/workspace/list",
          {.body = R"({"list":[{"slug":"a","sn":"cnb-1"},{"slug":"b","sn":"cnb-2"}],"total":2})"});
  // The failure comes as a code in the reply body, for cnb-2 alone, so one run covers both
  // outcomes.
  fake.on("POST", "/workspace/delete", [](const RecordedRequest& q) -> Reply {
    return {.body = q.body == R"({"pipelineId":"cnb-2"})" ? R"({"code":1,"message":"busy"})" : R"({"code":0})"};
  });
  auto r = cli({"workspace", "clean"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("✓ 已清理工作区 slug=a pipelineId=cnb-1\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("✗ 清理失败 slug=b pipelineId=cnb-2 err=busy\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("工作区清理完成，但有 1 个删除失败"), std::string::npos) << r.err;

  // Once each deletion answers code 0, the same command exits with 0.
  fake.on("POST", "/workspace/delete", Reply{.body = R"({"code":0})"});
  EXPECT_EQ(cli({"workspace", "clean"}).exit_code, 0);
}

}  // namespace
}  // namespace quarn::test
