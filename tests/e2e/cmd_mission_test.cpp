// mission, knowledge, npc and badge main paths through the binary: the
// repository from the working copy's remote, exit codes and files written.
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/cmd_fixture.h"

namespace quarn::test {
namespace {

// Takes the mission, knowledge, npc and badge commands through cli with canned replies from the
// fake platform. Mission commands name their target on the command line, while knowledge and npc
// are given none and must reach g/r through the remote. The request count is used to show that a
// refused or cancelled command stopped before the network; it adds up over a whole test, so later
// checks include earlier calls.
class CmdMission : public CmdFixture {};

TEST_F(CmdMission, ResourcesTableAndCursorOnTheirStreams) {
  fake.on(
      "POST", "/grp/m/-/mission-resource/resources",
      {.body = R"({"issues":[{"number":"3","repo_slug":"g/r","title":"Fix it","state":"open"}],"next_cursor":"n2"})"});
  // The cursor given is passed on as the query, and the next one goes to standard error, which
  // keeps standard output to the table.
  auto r = cli({"mission", "resources", "grp/m", "--cursor", "n1"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Fix it"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "下一页 cursor: n2\n");
  ASSERT_EQ(fake.request_count(), 1u);
  EXPECT_EQ(fake.requests()[0].query, "cursor=n1");
  EXPECT_EQ(fake.requests()[0].header("Authorization"), "Bearer tok-e2e");
}

TEST_F(CmdMission, DeleteConfirmsOnStdinAndExitCodes) {
  fake.on("DELETE", "/grp/m", Reply{.status = 204});
  auto r = cli({"mission", "delete", "grp/m"}, {}, "no\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "已取消\n");
  EXPECT_EQ(fake.request_count(), 0u);
  // "grp" lacks the second part of a mission path, so it fails even though the answer is yes, and
  // still without a request.
  r = cli({"mission", "delete", "grp"}, {}, "yes\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(fake.request_count(), 0u);
  r = cli({"mission", "delete", "grp/m"}, {}, "yes\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "✓ 任务集 grp/m 已删除\n");
  r = cli({"mission", "view", "config", "show", "grp/m"});
  // Exit code 2 marks a usage error, apart from the 1 of a command that ran and failed.
  EXPECT_EQ(r.exit_code, 2);
}

TEST_F(CmdMission, KnowledgeDeleteRefusedByThePlatformExitsOne) {
  // The reply sets no error status; it is "success":false in the body that must lead to exit code
  // 1, with the platform's message shown.
  fake.on("DELETE", "/g/r/-/knowledge/base", Reply{.body = R"({"success":false,"message":"locked"})"});
  auto r = cli({"knowledge", "delete", "--yes"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "✗ 知识库删除失败: locked\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(CmdMission, NpcPrsUsesTheRemotesRepository) {
  fake.on("GET", "/g/r/-/npc-observability/prs", Reply{.body = R"({"items":[{"npc_name":"Fixer","iid":4}]})"});
  auto r = cli({"npc", "prs"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("#4"), std::string::npos) << r.out;
  // February has no 30th, so the date is rejected locally and the count stays at the one request
  // of the first call.
  r = cli({"npc", "prs", "--since", "2024-02-30"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(fake.request_count(), 1u);
}

TEST_F(CmdMission, BadgeGetWritesTheFile) {
  // The slash in ci/build stays a path separator in the request rather than being escaped.
  fake.on("GET", "/g/r/-/badge/git/latest/ci/build", Reply{.body = "<svg/>"});
  auto out = home.path() / "badge.svg";
  auto r = cli({"badge", "get", "latest", "ci/build", "-o", out.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(home.read("badge.svg"), "<svg/>");
  EXPECT_EQ(r.err, "✓ badge 已写到 " + out.string() + "\n");
}

}  // namespace
}  // namespace quarn::test
