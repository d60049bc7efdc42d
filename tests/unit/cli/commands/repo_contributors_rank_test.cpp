// repo contributors top / trend and repo rank daily / weekly / monthly /
// annual / languages in-process against the fake platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"
#include "repo_parts_support.h"

namespace quarn::test {
namespace {

// Runs the contributor and ranking commands in-process and checks the exit code, stdout, stderr
// and the requests they leave behind. A test registers its replies with `fake.on`, then calls
// `run`, then reads `fake.requests()`, so `back()` means the request of the latest run. The
// contributor tests name a repository by argument or through `in_repo`, whereas the ranking tests
// pass none. Tables are compared byte for byte, trailing padding included, so a changed column
// width breaks them.
class RepoContributors : public HandlerTest {};
class RepoRank : public HandlerTest {};

// Pads to `cols` display columns, `used` being the text's own.
std::string cell(const std::string& s, std::size_t cols, std::size_t used) { return s + std::string(cols - used, ' '); }

// The second record holds just a username, so its row shows the defaults: a blank nickname and 0
// for both counts. Zed stays ahead of amy, which would fail if the rows were sorted by name.
TEST_F(RepoContributors, TopSendsTheCountAndNumbersRowsInResponseOrder) {
  fake.on("GET", "/o/p/-/top-activity-users",
          Reply{.body = R"([{"username":"zed","nickname":"Z","repo_count":1,"stars_count":9},{"username":"amy"}])"});
  // Zero is a value like any other here and is sent as typed, not replaced by the default.
  auto r = run({"repo", "contributors", "top", "o/p", "-n", "0"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[0].query, "top=0");
  // Widths are display columns, not bytes: 用户名 is nine bytes in UTF-8 but fills six columns, so it
  // takes 12 spaces to reach 18. `used` must not exceed `cols`, because the unsigned subtraction
  // would wrap.
  EXPECT_EQ(r.out, cell("#", 4, 1) + "  " + cell("用户名", 18, 6) + "  " + cell("昵称", 15, 4) + "  " +
                       cell("仓库数", 8, 6) + "  " + cell("⭐", 8, 2) + "\n" +  //
                       cell("1", 4, 1) + "  " + cell("zed", 18, 3) + "  " + cell("Z", 15, 1) + "  " + cell("1", 8, 1) +
                       "  " + cell("9", 8, 1) + "\n" +  //
                       cell("2", 4, 1) + "  " + cell("amy", 18, 3) + "  " + cell("", 15, 0) + "  " + cell("0", 8, 1) +
                       "  " + cell("0", 8, 1) + "\n");
  // No reply is registered for this path, so the assertions look at the recorded request and not
  // at the result.
  auto def = run(in_repo({"repo", "contributors", "top"}));
  EXPECT_EQ(fake.requests().back().path, "/g/r/-/top-activity-users");
  EXPECT_EQ(fake.requests().back().query, "top=10");
}

TEST_F(RepoContributors, TopJsonHasSortedKeys) {
  fake.on("GET", "/g/r/-/top-activity-users", Reply{.body = R"([{"username":"a","bio":"b","id":"1"}])"});
  auto r = run(in_repo({"--json", "repo", "contributors", "top"}));
  EXPECT_EQ(r.out, "[\n  {\n    \"bio\": \"b\",\n    \"id\": \"1\",\n    \"username\": \"a\"\n  }\n]\n");
}

// Ann's additions are 10 + 5 + 0 = 15 and her deletions 2 + 0 + 1 = 3, a key missing from a week
// counting as 0. Her 4 commits come from `commit_count`; the weeks hold just 1.
TEST_F(RepoContributors, TrendSumsTheWeeksAndPrintsThePlatformsTotal) {
  fake.on("GET", "/g/r/-/contributor/trend",
          Reply{.body = R"({"users_data":[{"author":{"user_name":"ann"},"commit_count":4,)"
                        R"("weeks":[{"a":10,"d":2,"c":1},{"a":5},{"d":1}]},)"
                        R"({"author":{"email":"x@y"},"weeks":[{}]},{"commit_count":1}]})"});
  auto r = run(in_repo({"repo", "contributors", "trend"}));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[0].query, "limit=30&exclude_external_users=false");
  // The reply carries no total, so the note says 0 although three rows are printed: the rows are
  // not counted as a substitute. It goes to stderr, which keeps stdout to the table.
  EXPECT_EQ(r.err, "共 0 位贡献者\n");
  const auto row = [](const std::string& u, const std::string& c, const std::string& a, const std::string& d) {
    return cell(u, 20, u.size()) + "  " + cell(c, 8, c.size()) + "  " + cell(a, 10, a.size()) + "  " +
           cell(d, 10, d.size()) + "\n";
  };
  // The second contributor has an email but no user name and gets a blank name cell, so the email
  // is no fallback. The third has no author object and still keeps its row.
  EXPECT_EQ(r.out, cell("用户", 20, 4) + "  " + cell("提交数", 8, 6) + "  " + cell("新增行", 10, 6) + "  " +
                       cell("删除行", 10, 6) + "\n" + row("ann", "4", "+15", "-3") + row("", "0", "+0", "-0") +
                       row("", "1", "+0", "-0"));
}

TEST_F(RepoContributors, TrendQueryCarriesTheOptions) {
  fake.on("GET", "/o/p/-/contributor/trend", Reply{.body = "{}"});
  run({"repo", "contributors", "trend", "o/p", "-L", "0", "--exclude-external"});
  EXPECT_EQ(fake.requests()[0].query, "limit=0&exclude_external_users=true");
  // A negative limit ends with exit code 2 before anything is sent, which is why the count below
  // stays at the one request of the first run.
  EXPECT_EQ(run({"repo", "contributors", "trend", "o/p", "-L", "-1"}).exit, 2);
  EXPECT_EQ(fake.request_count(), 1u);
}

TEST_F(RepoContributors, WithoutARepositoryNothingIsSent) {
  OutsideAnyRepo outside;
  EXPECT_EQ(run({"repo", "contributors", "top"}).err, kNoRepoError);
  EXPECT_EQ(run({"repo", "contributors", "trend"}).err, kNoRepoError);
  EXPECT_EQ(fake.request_count(), 0u);
}

// The entries differ in where the language is found. a/b has a nested name that wins over the
// plain "C", c/d has a nested object without a name and falls back to "Go", and e/f has neither
// and stays blank.
constexpr const char* kBoard =
    R"({"updated_at":"2024-01-02","rank_list":[{"path":"a/b","star_count":5,"increase_star":2,"fork_count":1,)"
    R"("languages":{"language":"Rust"},"language":"C"},{"path":"c/d","language":"Go","languages":{"color":"#fff"}},)"
    R"({"path":"e/f"}]})";

TEST_F(RepoRank, BoardsSendTheirQueriesInOrderAndNeedNoRepository) {
  OutsideAnyRepo outside;
  struct Case {
    std::vector<std::string> line;
    const char* path;
    const char* query;
  };
  // Queries are compared whole, so parameter order matters. Options left out drop their parameter,
  // except that the four boards send topN=10; the language list has no default. A count of -3 is
  // forwarded unchecked.
  const Case cases[] = {
      {{"repo", "rank", "daily"}, "/ranks/repo/daily", "topN=10"},
      {{"repo", "rank", "daily", "-d", "20240101", "-n", "-3"}, "/ranks/repo/daily", "date=20240101&topN=-3"},
      {{"repo", "rank", "weekly", "-s", "20240101", "-l", "C++"},
       "/ranks/repo/weekly",
       "language=C%2B%2B&start=20240101&topN=10"},
      {{"repo", "rank", "monthly", "-m", "202401", "-l", "Kotlin", "--flags", "x", "-n", "5"},
       "/ranks/repo/monthly",
       "language=Kotlin&flags=x&month=202401&topN=5"},
      {{"repo", "rank", "annual", "-y", "2023"}, "/ranks/repo/annual", "year=2023&topN=10"},
      {{"repo", "rank", "languages"}, "/ranks/repo/language-list", ""},
      {{"repo", "rank", "languages", "-d", "202401", "-t", "monthly"},
       "/ranks/repo/language-list",
       "rankType=monthly&date=202401"},
  };
  fake.on("GET", "/ranks/repo/daily", Reply{.body = "{}"});
  fake.on("GET", "/ranks/repo/weekly", Reply{.body = "{}"});
  fake.on("GET", "/ranks/repo/monthly", Reply{.body = "{}"});
  fake.on("GET", "/ranks/repo/annual", Reply{.body = "{}"});
  fake.on("GET", "/ranks/repo/language-list", Reply{.body = "{}"});
  for (const auto& c : cases) {
    auto r = run(c.line);
    EXPECT_EQ(r.exit, 0) << r.err;
    const auto last = fake.requests().back();
    EXPECT_EQ(last.path, c.path);
    EXPECT_EQ(last.query, c.query);
    // `*c.query` is the terminating NUL when no query is expected, and then the target must hold
    // no question mark, not even a bare trailing one. Otherwise the mark must follow the path
    // directly.
    EXPECT_EQ(last.target.find('?'), *c.query ? std::string(c.path).size() : std::string::npos);
  }
}

TEST_F(RepoRank, BoardTableCountsRanksAndPicksTheLanguage) {
  fake.on("GET", "/ranks/repo/daily", Reply{.body = kBoard});
  auto r = run({"repo", "rank", "daily"});
  ASSERT_EQ(r.exit, 0) << r.err;
  const auto row = [](std::vector<std::string> c) {
    const std::size_t w[] = {5, 36, 8, 8, 8, 10};
    std::string line;
    for (std::size_t i = 0; i < c.size(); ++i) line += (i ? "  " : "") + c[i] + std::string(w[i] - c[i].size(), ' ');
    return line + "\n";
  };
  EXPECT_EQ(r.out, "更新时间：2024-01-02\n\n" + row({"RANK", "PATH", "STARS", "+STARS", "FORKS", "LANG"}) +
                       row({"1", "a/b", "5", "2", "1", "Rust"}) + row({"2", "c/d", "0", "0", "0", "Go"}) +
                       row({"3", "e/f", "0", "0", "0", ""}));
  EXPECT_EQ(r.err, "");
}

TEST_F(RepoRank, LanguagesListOrNote) {
  // The two replies are served in turn, one for each run below. The second lacks the rank type and
  // the languages, so that label line disappears and the note goes to stderr.
  fake.on("GET", "/ranks/repo/language-list",
          std::vector<Reply>{{.body = R"({"rank_type":"daily","date":"20240101","language":["Go","Rust","C"]})"},
                             {.body = R"({"date":"2024"})"}});
  auto r = run({"repo", "rank", "languages"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "Rank Type: daily\nDate:      20240101\n\nLanguages (3):\n  - Go\n  - Rust\n  - C\n");
  EXPECT_EQ(r.err, "");
  auto none = run({"repo", "rank", "languages"});
  EXPECT_EQ(none.out, "Date:      2024\n");
  EXPECT_EQ(none.err, "没有可用语言\n");
}

TEST_F(RepoRank, BadFilterAndPlatformErrors) {
  fake.on("GET", "/ranks/repo/daily", Reply{.status = 400, .body = "bad date"});
  // A bad filter is refused before the board is asked for.
  auto jq = run({"--jq", ".[", "repo", "rank", "daily"});
  EXPECT_EQ(jq.exit, 1);
  EXPECT_EQ(jq.out, "");
  EXPECT_EQ(fake.request_count(), 0u);
  auto bad = run({"repo", "rank", "daily", "-d", "x"});
  EXPECT_EQ(bad.exit, 1);
  EXPECT_NE(bad.err.find("bad date"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace quarn::test
