// repo security and repo code-issue list / view in-process against the fake
// platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"
#include "repo_parts_support.h"

namespace quarn::test {
namespace {

// Checks the security overview and the code issue commands, both the queries they send and the
// text they make of sparse records. Most replies leave fields out on purpose, since the rules for
// what is then printed, a zero, a blank or no section, are what these tests pin down. The security
// command first looks at the risk counts to decide between a short note and the table, and then
// takes the numbers from the separate sections. Issue lists and views are filled straight from the
// record.
class RepoSecurity : public HandlerTest {};
class RepoCodeIssue : public HandlerTest {};

// Pads to `cols` display columns; `used` is the text's own width.
std::string cell(const std::string& s, std::size_t cols, std::size_t used) { return s + std::string(cols - used, ' '); }

// Each Chinese character fills two columns, hence 8 for 扫描类型 and 2 for 高. After type and state
// come open, ignored, critical, high, medium and low, and the numbers given to `sec_row` must
// follow that order.
const std::string kHeader = cell("扫描类型", 18, 8) + "  " + cell("状态", 6, 4) + "  " + cell("开启", 6, 4) + "  " +
                            cell("忽略", 6, 4) + "  " + cell("严重", 6, 4) + "  " + cell("高", 6, 2) + "  " +
                            cell("中", 6, 2) + "  " + cell("低", 6, 2) + "\n";

// The used widths are fixed: `kind` must fill 8 columns, as four Chinese characters do, and `st`
// 6, as three do. The numbers are ASCII, so their byte length serves as their width.
std::string sec_row(const std::string& kind, const std::string& st, std::vector<std::string> n) {
  std::string line = cell(kind, 18, 8) + "  " + cell(st, 6, 6);
  for (const auto& v : n) line += "  " + cell(v, 6, v.size());
  return line + "\n";
}

TEST_F(RepoSecurity, SummaryLineAndOneRowPerPresentSection) {
  fake.on(
      "GET", "/o/p/-/security/overview",
      Reply{
          .body =
              R"({"risk_cnt":{"code_issue_enable":true,"total":7},)"
              R"("code_sensitive":{"enable":true,"high_count":1,"medium_count":2,"low_count":3,"ignored":4,"open":99},)"
              R"("code_vulnerability":{"critical_vul_open_cnt":1,"high_vul_open_cnt":2,"medium_vul_open_cnt":3,)"
              R"("low_vul_open_cnt":4,"critical_vul_ignore_cnt":1,"low_vul_ignore_cnt":1,"ignored":50},)"
              R"("code_issue":{"enable":false,"critical_count":1,"high_ignore_count":2},)"
              R"("code_license":{"enable":true,"high_risk_cnt":9}})"});
  // The working directory offers no repository, which proves that the positional o/p is enough.
  OutsideAnyRepo outside;  // REPO given: no context repository needed
  auto r = run({"repo", "security", "o/p"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "风险总数：7\n");
  // Open is the sum of the severities: 1 + 2 + 3 = 6 for the first row, not the reply's 99. Its
  // ignored 4 is read directly, while the second row adds 1 + 1 = 2 and disregards the 50. State
  // comes from the section's own `enable`, false when absent, whatever the risk counts say. The
  // licence section has no row.
  EXPECT_EQ(r.out, kHeader + sec_row("敏感信息", "已启用", {"6", "4", "0", "1", "2", "3"}) +
                       sec_row("代码漏洞", "未启用", {"10", "2", "1", "2", "3", "4"}) +
                       sec_row("代码问题", "未启用", {"1", "2", "1", "0", "0", "0"}));
  EXPECT_EQ(fake.requests()[0].query, "");
}

TEST_F(RepoSecurity, ScanningOffIsANoteOnly) {
  // Neither the general `enable` nor the licence flag counts as scanning being on, and the enabled
  // code_issue section does not help either: the decision rests on the risk counts.
  fake.on("GET", "/g/r/-/security/overview",
          Reply{.body = R"({"risk_cnt":{"enable":true,"code_license_enable":true,"code_issue_enable":false},)"
                        R"("code_issue":{"enable":true}})"});
  auto r = run(in_repo({"repo", "security"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "安全扫描未启用\n");
}

TEST_F(RepoSecurity, WithoutRiskCountsTheTableComesAtOnce) {
  // Without risk counts there is neither a total nor the note that scanning is off, just the
  // header. In the second reply one flag is enough to count as on, and the missing total is
  // printed as 0.
  fake.on("GET", "/g/r/-/security/overview",
          std::vector<Reply>{{.body = "{}"}, {.body = R"({"risk_cnt":{"code_vulnerability_enable":true}})"}});
  auto bare = run(in_repo({"repo", "security"}));
  EXPECT_EQ(bare.out, kHeader);
  EXPECT_EQ(bare.err, "");
  auto zero = run(in_repo({"repo", "security"}));
  EXPECT_EQ(zero.err, "风险总数：0\n");
  EXPECT_EQ(zero.out, kHeader);
}

TEST_F(RepoSecurity, JsonPrintsTheWholeRecordAndTheFiltersAreForwarded) {
  fake.on("GET", "/g/r/-/security/overview",
          Reply{.body = R"({"risk_cnt":{"total":1},"skill_scan":{"enable":true},"code_sbom":{"enable":false}})"});
  // No scan flag is set in this reply, yet JSON output skips both the note and the total. Sections
  // for which the table has no row are kept, and the comma in the filter is encoded as %2C.
  auto r = run(in_repo({"--json", "repo", "security", "-t", "code_issue,code_sensitive", "--tab", "open"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[0].query, "types=code_issue%2Ccode_sensitive&tab=open");
  EXPECT_EQ(r.out,
            "{\n  \"code_sbom\": {\n    \"enable\": false\n  },\n  \"risk_cnt\": {\n    \"total\": 1\n  },\n"
            "  \"skill_scan\": {\n    \"enable\": true\n  }\n}\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(RepoSecurity, WithoutARepositoryNothingIsSent) {
  OutsideAnyRepo outside;
  EXPECT_EQ(run({"repo", "security"}).err, kNoRepoError);
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(RepoCodeIssue, ListQueryOrder) {
  fake.on("GET", "/g/r/-/code/issues", Reply{.body = "{}"});
  run(in_repo({"repo", "code-issue", "list"}));
  EXPECT_EQ(fake.requests().back().query, "page=1&page_size=50");
  // The filters precede the paging parameters, and page precedes page_size although the options
  // are typed the other way round.
  run(in_repo({"repo", "code-issue", "ls", "-r", "critical-risk", "-l", "error", "-L", "20", "--page", "3"}));
  EXPECT_EQ(fake.requests().back().query, "issue_rule=critical-risk&risk_level=error&page=3&page_size=20");
  run(in_repo({"repo", "code-issue", "ls", "--risk-level", "all"}));
  // "all" is sent as an ordinary value and does not mean leaving the filter out.
  EXPECT_EQ(fake.requests().back().query, "risk_level=all&page=1&page_size=50");
}

TEST_F(RepoCodeIssue, ListTable) {
  fake.on("GET", "/g/r/-/code/issues",
          Reply{.body = R"({"list":[{"id":"91","risk_level":"error","rule":"VUL_CRITICAL","file_path":"src/a.c",)"
                        R"("line_no":12,"author_name":"ann"},{"id":"92"}]})"});
  auto r = run(in_repo({"repo", "code-issue", "list"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  const auto row = [](std::vector<std::string> c) {
    // Six-column rows do not fit here: there are five widths, and a cell must not be longer than
    // its own.
    const std::size_t w[] = {12, 8, 24, 40, 16};
    std::string line;
    for (std::size_t i = 0; i < c.size(); ++i) line += (i ? "  " : "") + c[i] + std::string(w[i] - c[i].size(), ' ');
    return line + "\n";
  };
  // File and line are joined by a colon even when both are missing, which gives ":0" for the
  // second issue.
  EXPECT_EQ(r.out, row({"ID", "RISK", "RULE", "FILE:LINE", "AUTHOR"}) +
                       row({"91", "error", "VUL_CRITICAL", "src/a.c:12", "ann"}) + row({"92", "", "", ":0", ""}));
}

TEST_F(RepoCodeIssue, ViewPrintsElevenLinesAndThePresentSections) {
  // A section is printed when its key is present, even if the text is empty: the blank description
  // still gets its heading. The second reply has neither key, so both headings vanish while the
  // eleven labels remain.
  fake.on("GET", "/g/r/-/code/issues/0",
          std::vector<Reply>{{.body = R"({"id":"0","rule":"r","line_no":3,"file_path":"f","author_name":"a",)"
                                      R"("author_email":"a@x","description":"","extra_msg":"more\nlines"})"},
                             {.body = "{}"}});
  auto r = run(in_repo({"repo", "code-issue", "view", "0"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out,
            "ID               0\n"
            "Risk Level       \n"
            "Rule             r\n"
            "Rule Title       \n"
            "State            \n"
            "Tool             \n"
            "Location         f:3\n"
            "Revision         \n"
            "Occur Version    \n"
            "Author           a <a@x>\n"
            "Created          \n"
            "\n## Description\n\n"
            "\n## Extra\nmore\nlines\n");
  auto bare = run(in_repo({"repo", "code-issue", "view", "0"}));
  // With name and email both missing the author still gets its brackets, so the value is a space
  // and "<>".
  EXPECT_EQ(bare.out,
            "ID               \nRisk Level       \nRule             \nRule Title       \nState            \n"
            "Tool             \nLocation         :0\nRevision         \nOccur Version    \nAuthor            <>\n"
            "Created          \n");
}

TEST_F(RepoCodeIssue, ViewSendsTheNumberWithoutARangeTest) {
  // The -7 is taken as the issue number and not as an option. The filter prints the string without
  // its quotes.
  fake.on("GET", "/g/r/-/code/issues/-7", Reply{.body = R"({"id":"-7"})"});
  auto r = run(in_repo({"--jq", ".id", "repo", "code-issue", "view", "-7"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "-7\n");
}

TEST_F(RepoCodeIssue, ViewErrorsAndMissingRepository) {
  fake.on("GET", "/g/r/-/code/issues/5", Reply{.status = 404, .body = "no such issue"});
  auto r = run(in_repo({"repo", "code-issue", "view", "5"}));
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("no such issue"), std::string::npos) << r.err;
  // Text that is no number is a usage error with exit code 2, unlike the 1 of the platform's 404,
  // and it is found before a request goes out.
  EXPECT_EQ(run(in_repo({"repo", "code-issue", "view", "x"})).exit, 2);
  OutsideAnyRepo outside;
  EXPECT_EQ(run({"repo", "code-issue", "list"}).err, kNoRepoError);
  EXPECT_EQ(run({"repo", "code-issue", "view", "1"}).err, kNoRepoError);
  EXPECT_EQ(fake.request_count(), 1u);
}

}  // namespace
}  // namespace quarn::test
