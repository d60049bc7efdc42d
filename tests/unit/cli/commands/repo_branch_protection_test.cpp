// repo settings branch-protection list / get / create / update / delete
// in-process against the fake platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"
#include "repo_parts_support.h"

namespace quarn::test {
namespace {

// Drives the branch-protection commands through canned HTTP replies and checks the table, the
// detail view, the JSON and the exact request bodies. Create and update treat missing options
// differently: create sends its switches as false, while update leaves them out of the body. Exit
// codes separate the failures: 2 for a bad command line, 1 for a missing repository or a platform
// error. Requests add up within a test, so loops look at the last one recorded and final counts
// include the earlier runs.
class RepoBranchProtection : public HandlerTest {};

// Pads by display columns (the headings are CJK, two columns a character).
std::string cell(const std::string& s, std::size_t cols, std::size_t used) { return s + std::string(cols - used, ' '); }

TEST_F(RepoBranchProtection, ListIsATableOfWhoMayDoWhat) {
  // The first rule sets both push flags, and the wider one wins: "所有人". Its force push is allowed
  // for masters only, giving "管理员". Reviews without a count show 0人, while the second rule's count
  // of 3 is ignored because its review flag is missing.
  fake.on("GET", "/g/r/-/settings/branch-protections",
          Reply{.body = R"([{"id":"1","rule":"main","allow_pushes":true,"allow_master_pushes":true,)"
                        R"("allow_master_force_pushes":true,"required_pull_request_reviews":true,)"
                        R"("required_status_checks":true},{"required_approved_review_count":3}])"});
  auto r = run(in_repo({"repo", "settings", "branch-protection", "list"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  // The third argument of `cell` is the display width of the text and must not exceed the second,
  // since the subtraction is unsigned. "PR评审" takes 2 + 4 = 6 columns.
  const std::string head = cell("ID", 12, 2) + "  " + cell("规则", 15, 4) + "  " + cell("推送", 8, 4) + "  " +
                           cell("强推", 8, 4) + "  " + cell("PR评审", 10, 6) + "  " + cell("状态检查", 8, 8) + "\n";
  // "✓ (0人)" takes 7 columns: five single-width characters including the space, and 人, which
  // counts as two.
  const std::string row1 = cell("1", 12, 1) + "  " + cell("main", 15, 4) + "  " + cell("所有人", 8, 6) + "  " +
                           cell("管理员", 8, 6) + "  " + cell("✓ (0人)", 10, 7) + "  " + cell("✓", 8, 1) + "\n";
  // A missing id or rule leaves a blank cell, whereas a missing permission shows "✗".
  const std::string row2 = cell("", 12, 0) + "  " + cell("", 15, 0) + "  " + cell("✗", 8, 1) + "  " + cell("✗", 8, 1) +
                           "  " + cell("✗", 10, 1) + "  " + cell("✗", 8, 1) + "\n";
  EXPECT_EQ(r.out, head + row1 + row2);
}

TEST_F(RepoBranchProtection, ListJsonKeepsResponseOrder) {
  // The entries stay in reply order, 2 before 1, but the keys inside each are printed
  // alphabetically, so "id" comes before "rule".
  fake.on("GET", "/g/r/-/settings/branch-protections", Reply{.body = R"([{"rule":"b","id":"2"},{"id":"1"}])"});
  auto r = run(in_repo({"--json", "repo", "settings", "branch-protection", "list"}));
  EXPECT_EQ(r.out, "[\n  {\n    \"id\": \"2\",\n    \"rule\": \"b\"\n  },\n  {\n    \"id\": \"1\"\n  }\n]\n");
}

TEST_F(RepoBranchProtection, GetPrintsEverySection) {
  // Creation is granted through the master flag and deletion through the general one, which gives
  // "仅管理员" and "所有人" below. Fields absent from the reply print as "✗", and the absent ratio as 0%.
  fake.on("GET", "/g/r/-/settings/branch-protections/12",
          Reply{.body = R"({"id":"12","rule":"release/*","allow_master_pushes":true,"allow_master_creation":true,)"
                        R"("allow_deletions":true,"required_pull_request_reviews":true,)"
                        R"("required_approved_review_count":2,"required_linear_history":true})"});
  auto r = run({"repo", "settings", "branch-protection", "get", "12", "--repo", "g/r"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out,
            "Rule:                    release/*\n"
            "ID:                      12\n"
            "\n推送权限:\n"
            "  允许所有人推送:         ✗\n"
            "  仅允许管理员推送:       ✓\n"
            "\n强制推送:\n"
            "  允许所有人强推:         ✗\n"
            "  仅允许管理员强推:       ✗\n"
            "\n分支管理:\n"
            "  允许创建:               仅管理员\n"
            "  允许删除:               所有人\n"
            "\n合并控制:\n"
            "  必须通过 PR:            ✗\n"
            "  仅允许自动合并:         ✗\n"
            "  允许管理员手动合并:     ✗\n"
            "\n代码评审:\n"
            "  需要评审:               ✓\n"
            "  评审者数量:             2\n"
            "  评审通过率:             0%\n"
            "  需管理员批准:           ✗\n"
            "\n其他:\n"
            "  仅允许线性提交:         ✓\n"
            "  需通过状态检查:         ✗\n");
}

TEST_F(RepoBranchProtection, RuleIdIsOneSegment) {
  // An id of ".." would climb out of the rules path, so it must fail before a request is made. The
  // final count of 1 belongs to the slash case alone.
  auto r = run(in_repo({"repo", "settings", "branch-protection", "get", ".."}));
  EXPECT_EQ(r.exit, 1);
  // The slash is escaped as %2F, which keeps "a/b" within one path segment. An empty object is
  // accepted as a rule.
  fake.on("GET", "/g/r/-/settings/branch-protections/a%2Fb", Reply{.body = "{}"});
  auto slash = run(in_repo({"repo", "settings", "branch-protection", "get", "a/b", "--json"}));
  EXPECT_EQ(slash.exit, 0) << slash.err;
  EXPECT_EQ(fake.request_count(), 1u);
}

TEST_F(RepoBranchProtection, CreateSendsEverySwitchAndTheCountsOnlyWhenGiven) {
  struct Case {
    std::vector<std::string> opts;
    const char* body;
  };
  // With no options the nine switches go out as false and both counts are left out. In the second
  // case a count of 0 is still sent: being given decides, not being non-zero. Bodies are compared
  // as text, so the alphabetical key order matters.
  const Case cases[] = {
      {{},
       R"({"allow_force_pushes":false,"allow_master_force_pushes":false,"allow_master_pushes":false,)"
       R"("allow_pushes":false,"required_linear_history":false,"required_master_approve":false,)"
       R"("required_must_push_via_pull_request":false,"required_pull_request_reviews":false,)"
       R"("required_status_checks":false,"rule":"main"})"},
      {{"--require-pr", "--allow-master-pushes", "--review-count", "0", "--review-ratio", "255"},
       R"({"allow_force_pushes":false,"allow_master_force_pushes":false,"allow_master_pushes":true,)"
       R"("allow_pushes":false,"required_approved_review_count":0,"required_approved_review_ratio":255,)"
       R"("required_linear_history":false,"required_master_approve":false,)"
       R"("required_must_push_via_pull_request":true,"required_pull_request_reviews":false,)"
       R"("required_status_checks":false,"rule":"main"})"},
  };
  // The empty body shows that create relies on the status and does not need JSON in the reply.
  fake.on("POST", "/g/r/-/settings/branch-protections", Reply{.body = ""});
  for (const auto& c : cases) {
    std::vector<std::string> line =
        in_repo({"--json", "repo", "settings", "branch-protection", "create", "-r", "main"});
    line.insert(line.end(), c.opts.begin(), c.opts.end());
    auto r = run(line);
    ASSERT_EQ(r.exit, 0) << r.err;
    // The same `fake` serves both cases, so the latest request is the one made by this pass.
    EXPECT_EQ(fake.requests().back().body, c.body);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "✓ 分支保护规则已创建\n");
  }
}

TEST_F(RepoBranchProtection, UpdateSendsOnlyTheOptionsGiven) {
  struct Case {
    std::vector<std::string> opts;
    const char* body;
  };
  // Here a switch takes an explicit true or false, so "--allow-pushes false" is sent and differs
  // from leaving the option out. With no options at all the body is an empty object and the
  // request is still made.
  const Case cases[] = {
      {{}, "{}"},
      {{"--allow-pushes", "false", "-r", "release/*"}, R"({"allow_pushes":false,"rule":"release/*"})"},
      {{"--require-review", "true", "--review-count", "3"},
       R"({"required_approved_review_count":3,"required_pull_request_reviews":true})"},
  };
  // A literal null reply also counts as success.
  fake.on("PATCH", "/g/r/-/settings/branch-protections/12", Reply{.body = "null"});
  for (const auto& c : cases) {
    std::vector<std::string> line = in_repo({"repo", "settings", "branch-protection", "update", "12"});
    line.insert(line.end(), c.opts.begin(), c.opts.end());
    auto r = run(line);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(fake.requests().back().method, "PATCH");
    EXPECT_EQ(fake.requests().back().body, c.body);
    EXPECT_EQ(r.err, "✓ 分支保护规则已更新 (12)\n");
  }
}

TEST_F(RepoBranchProtection, UsageErrorsSendNothing) {
  // In order: the required rule name is missing, a review count is one above 255, a switch value
  // is neither true nor false, and the rule id is missing.
  const std::vector<std::vector<std::string>> lines = {
      {"repo", "settings", "branch-protection", "create"},
      {"repo", "settings", "branch-protection", "create", "-r", "main", "--review-count", "256"},
      {"repo", "settings", "branch-protection", "update", "1", "--allow-pushes", "maybe"},
      {"repo", "settings", "branch-protection", "get"},
  };
  for (const auto& l : lines) EXPECT_EQ(run(in_repo(l)).exit, 2) << l.back();
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(RepoBranchProtection, DeleteAsksAndCancelsOnAnythingButYes) {
  fake.on("DELETE", "/g/r/-/settings/branch-protections/12", Reply{.status = 204});
  // A bare "y" is not enough: it cancels, with exit code 0 and no request.
  auto no = run(in_repo({"repo", "settings", "branch-protection", "delete", "12"}), {.stdin_text = "y\n"});
  EXPECT_EQ(no.exit, 0);
  EXPECT_EQ(no.out, "确认删除分支保护规则 12 ？ (yes/no): ");
  EXPECT_EQ(no.err, "已取消\n");
  EXPECT_EQ(fake.request_count(), 0u);
  // With -y the prompt is skipped, which the empty stdout confirms.
  auto yes = run(in_repo({"repo", "settings", "branch-protection", "delete", "12", "-y"}));
  ASSERT_EQ(yes.exit, 0) << yes.err;
  EXPECT_EQ(yes.out, "");
  EXPECT_EQ(yes.err, "✓ 分支保护规则已删除 (12)\n");
  EXPECT_EQ(fake.request_count(), 1u);
}

TEST_F(RepoBranchProtection, WithoutARepositoryNothingIsAskedOrSent) {
  OutsideAnyRepo outside;
  const std::vector<std::vector<std::string>> lines = {
      {"repo", "settings", "branch-protection", "list"},
      {"repo", "settings", "branch-protection", "get", "1"},
      {"repo", "settings", "branch-protection", "create", "-r", "main"},
      {"repo", "settings", "branch-protection", "update", "1"},
      {"repo", "settings", "branch-protection", "delete", "1"},
  };
  for (const auto& l : lines) {
    // The "yes" on stdin would confirm a delete if it asked. Empty stdout shows that it fails
    // before prompting; the other subcommands do not need the input.
    auto r = run(l, {.stdin_text = "yes\n"});
    EXPECT_EQ(r.exit, 1) << l[3];
    EXPECT_EQ(r.out, "") << l[3];
    EXPECT_EQ(r.err, kNoRepoError) << l[3];
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(RepoBranchProtection, ChangesAreSentOnce) {
  // After a gateway error the platform may already have created the rule, so repeating the POST
  // could create it twice.
  fake.on("POST", "/g/r/-/settings/branch-protections", Reply{.status = 502, .body = "bad gateway"});
  auto r = run(in_repo({"repo", "settings", "branch-protection", "create", "-r", "main"}));
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(fake.request_count(), 1u);
  // The success tick must not appear once the request has failed.
  EXPECT_EQ(r.err.find("✓"), std::string::npos);
}

}  // namespace
}  // namespace quarn::test
