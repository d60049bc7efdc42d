// repo settings pipeline / pull-request / push-limit get and set in-process
// against the fake platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"
#include "repo_parts_support.h"

namespace quarn::test {
namespace {

// Runs the repo settings commands in-process and compares exit code, output and recorded requests
// with exact text. A test registers replies on `fake`, calls `run` and then reads
// `fake.requests()`, so a route has to be registered before the run that needs it. The set
// commands work as a read followed by a write: a GET brings the current object, the given options
// are laid over it and a PUT sends the result. Where a command must be refused, the tests check
// that no request, or no PUT, was recorded.
class RepoSettings : public HandlerTest {};

// `get` shows each setting as a mark, a missing one as ✗, and an empty
// message style as the default one.
TEST_F(RepoSettings, GetPrintsAMarkPerSetting) {
  struct Case {
    const char* group;
    const char* body;
    const char* out;
  };
  // The pipeline body has no `auto_trigger`, so that line shows ✗ just as the explicit false of
  // the fork setting does. `cron_auto_trigger` is true there but has no line of its own.
  const Case cases[] = {
      {"pipeline", R"({"auto_trigger_by_npc":true,"forked_repo_auto_trigger":false,"cron_auto_trigger":true})",
       "流水线构建设置:\n"
       "  自动触发构建:           ✗\n"
       "  NPC 自动触发构建:       ✓\n"
       "  Fork 仓库自动触发:      ✗\n"},
      {"pull-request",
       R"({"allow_merge_commit_merge":true,"merge_commit_message_style":"",)"
       R"("allow_squash_merge":true,"squash_commit_message_style":"pull_request_title"})",
       "合并请求设置:\n"
       "  允许直接提交合并:       ✓  (信息风格: default)\n"
       "  允许变基合并:           ✗\n"
       "  允许压缩合并:           ✓  (信息风格: pull_request_title)\n"
       "  自动添加管理员为评审者: ✗\n"},
  };
  for (const auto& c : cases) {
    fake.on("GET", std::string("/g/r/-/settings/") + c.group, Reply{.body = c.body});
    auto r = run(in_repo({"repo", "settings", c.group, "get"}));
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << c.group;
  }
}

// The reply is `{}`, so the output also shows that missing settings are not filled in as false or
// as a default style, unlike in the text form. The repository is named on the command line here,
// hence no `in_repo`.
TEST_F(RepoSettings, GetInJsonModePrintsWhatThePlatformSent) {
  for (const char* group : {"pipeline", "pull-request", "push-limit"}) {
    fake.on("GET", std::string("/o/p/-/settings/") + group, Reply{.body = "{}"});
    auto r = run({"repo", "settings", group, "get", "o/p", "--json"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "{}\n") << group;
  }
}

TEST_F(RepoSettings, PipelineSetChangesOnlyTheOptionsGiven) {
  struct Case {
    std::vector<std::string> opts;
    const char* read;
    const char* sent;
  };
  // With no options the object goes back as it was read. With only the fork option,
  // `{"auto_trigger":true}` gains one member and the other two stay absent instead of being sent
  // as false. The bodies are compared as text, so key order matters too: in the last case
  // `cron_auto_trigger` is the one member read, yet it is sent last.
  const Case cases[] = {
      {{},
       R"({"auto_trigger":true,"auto_trigger_by_npc":false,"cron_auto_trigger":true,"forked_repo_auto_trigger":false})",
       R"({"auto_trigger":true,"auto_trigger_by_npc":false,"cron_auto_trigger":true,"forked_repo_auto_trigger":false})"},
      {{"--fork-auto-trigger", "false"},
       R"({"auto_trigger":true})",
       R"({"auto_trigger":true,"forked_repo_auto_trigger":false})"},
      {{"--auto-trigger", "false", "--auto-trigger-by-npc", "true"},
       R"({"cron_auto_trigger":false})",
       R"({"auto_trigger":false,"auto_trigger_by_npc":true,"cron_auto_trigger":false})"},
  };
  for (const auto& c : cases) {
    fake.on("GET", "/g/r/-/settings/pipeline", Reply{.body = c.read});
    // A bare JSON `null` counts as a successful answer to the update.
    fake.on("PUT", "/g/r/-/settings/pipeline", Reply{.body = "null"});
    std::vector<std::string> line = in_repo({"--json", "repo", "settings", "pipeline", "set"});
    line.insert(line.end(), c.opts.begin(), c.opts.end());
    auto r = run(line);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(fake.requests().back().method, "PUT");
    EXPECT_EQ(fake.requests().back().body, c.sent);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "✓ 流水线构建设置已更新\n");
  }
}

TEST_F(RepoSettings, PipelineSetSendsNothingWhenTheReadFails) {
  fake.on("GET", "/g/r/-/settings/pipeline", Reply{.status = 403, .body = "forbidden"});
  auto r = run(in_repo({"repo", "settings", "pipeline", "set", "--auto-trigger", "true"}));
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("forbidden"), std::string::npos) << r.err;
  // The methods are checked rather than the number of requests: what matters is that no write
  // follows a failed read.
  for (const auto& q : fake.requests()) EXPECT_EQ(q.method, "GET");
}

// The mend: a PUT of the whole object must not reset what the user left out.
TEST_F(RepoSettings, PullRequestSetKeepsTheSettingsNotGiven) {
  fake.on("GET", "/g/r/-/settings/pull-request",
          Reply{.body = R"({"allow_merge_commit_merge":true,"allow_rebase_merge":false,"allow_squash_merge":true,)"
                        R"("master_auto_as_reviewer":true,"merge_commit_message_style":"default",)"
                        R"("squash_commit_message_style":"pull_request_title"})"});
  fake.on("PUT", "/g/r/-/settings/pull-request", Reply{.body = ""});
  auto r = run(in_repo({"repo", "settings", "pull-request", "set", "--allow-rebase", "true", "--squash-message-style",
                        "pull_request_title_with_body"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "GET");
  // Against the object read, `allow_rebase_merge` turns from false to true and the squash style
  // changes; the other four members are as before.
  EXPECT_EQ(reqs[1].body, R"({"allow_merge_commit_merge":true,"allow_rebase_merge":true,"allow_squash_merge":true,)"
                          R"("master_auto_as_reviewer":true,"merge_commit_message_style":"default",)"
                          R"("squash_commit_message_style":"pull_request_title_with_body"})");
  EXPECT_EQ(r.err, "✓ 合并请求设置已更新\n");
}

TEST_F(RepoSettings, PullRequestSetWithoutOptionsSendsBackWhatWasRead) {
  // The PUT goes out even with nothing to change, and an explicit false is kept instead of being
  // dropped as if it were missing.
  fake.on("GET", "/g/r/-/settings/pull-request", Reply{.body = R"({"allow_squash_merge":false})"});
  fake.on("PUT", "/g/r/-/settings/pull-request", Reply{.body = "{}"});
  auto r = run(in_repo({"repo", "settings", "pull-request", "set"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests().back().body, R"({"allow_squash_merge":false})");
}

TEST_F(RepoSettings, PushLimitGetLines) {
  struct Case {
    const char* body;
    const char* out;
  };
  // A limit that is on without a number shows 0. In the second case the number 5 is not shown
  // because the check itself is off. A missing `push_commit_must_be` reads as `any`, and the
  // signature rule of the third case has no line.
  const Case cases[] = {
      {R"({"check_single_push_number":true,"push_commit_must_be":"pusher"})",
       "推送限制设置:\n"
       "  单次推送数量限制:       ✓ (最多 0 个分支/标签)\n"
       "  仅管理员管理标签/版本:  ✗\n"
       "  提交作者检查:           已启用 (pusher)\n"},
      {R"({"check_single_push_number":false,"allow_single_push_number":5,"only_master_can_push_tag":true,)"
       R"("push_commit_must_be":"any"})",
       "推送限制设置:\n"
       "  单次推送数量限制:       ✗\n"
       "  仅管理员管理标签/版本:  ✓\n"
       "  提交作者检查:           不检查 (any)\n"},
      {R"({"commit_must_be_signatured":true})",
       "推送限制设置:\n"
       "  单次推送数量限制:       ✗\n"
       "  仅管理员管理标签/版本:  ✗\n"
       "  提交作者检查:           不检查 (any)\n"},
  };
  for (const auto& c : cases) {
    fake.on("GET", "/g/r/-/settings/push-limit", Reply{.body = c.body});
    auto r = run(in_repo({"repo", "settings", "push-limit", "get"}));
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(RepoSettings, PushLimitSetKeepsTheLimitsNotGivenAndNeverSendsTheSignatureRule) {
  fake.on(
      "GET", "/g/r/-/settings/push-limit",
      Reply{.body =
                R"({"allow_single_push_number":10,"check_single_push_number":true,)"
                R"("commit_must_be_signatured":true,"only_master_can_push_tag":true,"push_commit_must_be":"any"})"});
  fake.on("PUT", "/g/r/-/settings/push-limit", Reply{.body = ""});
  // 4294967295 is 2^32 - 1, the largest number the option takes; UsageErrorsSendNothing tries one
  // more and is refused.
  auto r = run(in_repo({"repo", "settings", "push-limit", "set", "--max-push-number", "4294967295"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests().back().body, R"({"allow_single_push_number":4294967295,"check_single_push_number":true,)"
                                         R"("only_master_can_push_tag":true,"push_commit_must_be":"any"})");
  EXPECT_EQ(r.err, "✓ 推送限制设置已更新\n");
}

TEST_F(RepoSettings, UsageErrorsSendNothing) {
  // `yes` is no boolean for this option, and -1 and 4294967296 lie just outside the range 0 to
  // 2^32 - 1.
  const std::vector<std::vector<std::string>> lines = {
      {"repo", "settings", "pipeline", "set", "--auto-trigger", "yes"},
      {"repo", "settings", "push-limit", "set", "--max-push-number", "-1"},
      {"repo", "settings", "push-limit", "set", "--max-push-number", "4294967296"},
  };
  for (const auto& l : lines) {
    auto r = run(in_repo(l));
    EXPECT_EQ(r.exit, 2) << l.back();
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(RepoSettings, UpdateAnswerThatIsNoJsonFails) {
  fake.on("GET", "/g/r/-/settings/pipeline", Reply{.body = "{}"});
  // `null` and an empty body pass as answers in the tests above, but text that is not JSON must
  // not be reported as a success.
  fake.on("PUT", "/g/r/-/settings/pipeline", Reply{.body = "<html>", .content_type = "text/html"});
  auto r = run(in_repo({"repo", "settings", "pipeline", "set"}));
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err.find("✓"), std::string::npos) << r.err;
}

TEST_F(RepoSettings, WithoutARepositoryNothingIsSent) {
  OutsideAnyRepo outside;
  for (const char* group : {"pipeline", "pull-request", "push-limit"}) {
    for (const char* cmd : {"get", "set"}) {
      auto r = run({"repo", "settings", group, cmd});
      EXPECT_EQ(r.exit, 1) << group << " " << cmd;
      EXPECT_EQ(r.err, kNoRepoError);
    }
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

}  // namespace
}  // namespace quarn::test
