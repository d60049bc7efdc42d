// repo commands in-process against the fake platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../handler_harness.h"
#include "support/fake_opener.h"

namespace quarn::test {
namespace {

// Runs the repo commands in-process, from list and search to templates and create, and checks exit
// code, stdout, stderr and the recorded requests. `fake` belongs to the fixture; where a test
// needs fresh routes or a count of its own it builds another FakePlatform and goes through
// `run_handler`. A reply can be fixed, a vector whose entries are served in turn, or a function of
// the request, which is how several paging tests shape their pages. The helpers in between build
// JSON by plain concatenation, so their arguments must already fit into JSON text.
class Repo : public HandlerTest {};

TEST_F(Repo, AssetIdMustReadAsASigned64BitNumber) {
  // The parser's own reasons, before the question and before any request.
  struct Case {
    const char* id;
    const char* reason;
  };
  // The limits are those of a signed 64-bit integer: 9223372036854775808 is one above the largest
  // value and -9223372036854775809 one below the smallest. A lone `+` is a bad digit, while an
  // empty text has a reason of its own.
  for (const Case& c : {Case{"", "cannot parse integer from empty string"}, Case{"x1", "invalid digit found in string"},
                        Case{"+", "invalid digit found in string"},
                        Case{"9223372036854775808", "number too large to fit in target type"},
                        Case{"99999999999999999999", "number too large to fit in target type"},
                        Case{"-9223372036854775809", "number too small to fit in target type"},
                        Case{"-99999999999999999999", "number too small to fit in target type"}}) {
    SCOPED_TRACE(std::string("'") + c.id + "'");
    // A `yes` is waiting on stdin, but the empty stdout checked below shows that the question was
    // not printed.
    auto r = run({"repo", "asset", "delete", c.id, "--repo", "g/r"}, {.stdin_text = "yes\n"});
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find(std::string("invalid value '") + c.id + "' for '<ID>': " + c.reason + "\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(fake.request_count(), 0u);

  // The lowest number is an ID like any other, without "--" before it.
  fake.on("DELETE", "/g/r/-/assets/-9223372036854775808", Reply{.status = 204});
  auto low = run({"repo", "asset", "delete", "-9223372036854775808", "--repo", "g/r", "-y"});
  EXPECT_EQ(low.exit, 0) << low.err;
  EXPECT_EQ(low.err, "✓ 资产已删除 (-9223372036854775808)\n");
  EXPECT_EQ(fake.request_count(), 1u);
}

// ---- helpers ---------------------------------------------------------------

std::string repo_json(const std::string& path, const std::string& extra = "") {
  // `path` and `extra` are pasted in unescaped, and `extra` must start with its own comma, as in
  // `,"description":"d"`.
  return R"({"path":")" + path + R"(","star_count":3)" + extra + "}";
}

// `n` repositories named prefix0 … prefix{n-1}, as a JSON array.
std::string repo_page(int n, const std::string& prefix = "g/r") {
  std::string s = "[";
  for (int i = 0; i < n; ++i) s += (i ? "," : "") + repo_json(prefix + std::to_string(i));
  return s + "]";
}

// Users are numbered from `from` to from + n - 1: star_users(100, 50) runs from u100 to u149, and
// n = 0 gives `[]`. The numbers tell pages apart and let a test check the order.
std::string star_users(int from, int n) {
  std::string s = "[";
  for (int i = 0; i < n; ++i)
    s += (i ? "," : "") + std::string(R"({"username":"u)") + std::to_string(from + i) + R"("})";
  return s + "]";
}

// ---- list ------------------------------------------------------------------------

TEST_F(Repo, ListOfTheCurrentUserSendsTheQueryInItsOrder) {
  fake.on(
      "GET", "/user/repos",
      Reply{.body =
                "[" +
                repo_json(
                    "me/app",
                    R"(,"description":"d","languages":{"language":"C++"},"last_updated_at":"0001-01-01T00:00:00Z")") +
                "]"});
  auto r = run({"repo", "list", "--visibility", "private", "--sort", "stars", "-s", "ap"});
  ASSERT_EQ(r.exit, 0) << r.err;
  ASSERT_EQ(fake.request_count(), 1u);
  // The query has a fixed order that does not follow the command line. `desc=false` is sent
  // although the option was not given, and the page size is the default limit of 30.
  EXPECT_EQ(fake.requests()[0].query, "page=1&page_size=30&search=ap&filter_type=private&order_by=stars&desc=false");
  EXPECT_EQ(r.err, "\nShowing 1 repos in current user\n\n");
  EXPECT_NE(r.out.find("me/app"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("C++"), std::string::npos) << r.out;
  // An invalid time shows as "-".
  EXPECT_NE(r.out.find("C++         -   "), std::string::npos) << r.out;
}

TEST_F(Repo, ListOwnerFallsBackFromGroupToUserOnlyOnNotFound) {
  // The name may be a group or a user. The group listing is asked first and its 404 leads to the
  // user listing; the second platform below answers 403 and gets no second request.
  fake.on("GET", "/team-x/-/repos", Reply{.status = 404, .body = "nope"});
  fake.on("GET", "/users/team-x/repos", Reply{.body = "[" + repo_json("team-x/a") + "]"});
  auto r = run({"repo", "list", "team-x", "--desc", "-L", "250", "-s", "ap", "--sort", "stars"});
  ASSERT_EQ(r.exit, 0) << r.err;
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].query, "page=1&page_size=100&order_by=stars&desc=true&search=ap");
  // The user listing asks the same question, in its own key order.
  EXPECT_EQ(reqs[1].path, "/users/team-x/repos");
  EXPECT_EQ(reqs[1].query, "search=ap&page=1&page_size=100&desc=true&order_by=stars");
  EXPECT_EQ(r.err, "\nShowing 1 repos in team-x\n\n");

  FakePlatform forbidden;
  forbidden.on("GET", "/team-x/-/repos", Reply{.status = 403, .body = "forbidden"});
  auto f = run_handler({"repo", "list", "team-x"}, forbidden);
  EXPECT_EQ(f.exit, 1);
  EXPECT_NE(f.err.find("403"), std::string::npos) << f.err;
  EXPECT_EQ(forbidden.request_count(), 1u);
}

TEST_F(Repo, ListWalksPagesUpToTheLimitOnOneConnection) {
  // The page number in each repository name makes all pages differ; equal pages would end the walk
  // early, as ListEndsWhenAPageRepeatsTheOneBefore shows.
  fake.on("GET", "/g/-/repos", [](const RecordedRequest& q) {
    // page=N&page_size=100…
    int page = std::stoi(q.query.substr(5));
    return Reply{.body = repo_page(100, "g/p" + std::to_string(page) + "-")};
  });
  auto r = run({"--json", "repo", "list", "g", "-L", "1000"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.request_count(), 10u);
  EXPECT_EQ(fake.connection_count(), 1u);
  EXPECT_NE(r.out.find("g/p10-99"), std::string::npos);
  EXPECT_EQ(r.out.find("g/p11-"), std::string::npos);

  // A short page ends the walk; the limit cuts the last page.
  FakePlatform two;
  // The two replies are served in turn. The second holds 7 entries, fewer than a full page, so the
  // walk stops at 107 although 150 were allowed.
  two.on("GET", "/user/repos", std::vector<Reply>{{.body = repo_page(100)}, {.body = repo_page(7, "g/s")}});
  auto s = run_handler({"repo", "list", "-L", "150"}, two);
  ASSERT_EQ(s.exit, 0) << s.err;
  EXPECT_EQ(two.request_count(), 2u);
  EXPECT_EQ(s.err, "\nShowing 107 repos in current user\n\n");
}

TEST_F(Repo, ListEndsWhenAPageRepeatsTheOneBefore) {
  // A fixed reply answers both requests. Page two equals page one, so it is dropped and the walk
  // ends: 2 requests and 100 entries instead of 3 requests and 300.
  fake.on("GET", "/user/repos", Reply{.body = repo_page(100)});
  auto r = run({"repo", "list", "-L", "300"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.request_count(), 2u);
  EXPECT_EQ(r.err, "\nShowing 100 repos in current user\n\n");
}

TEST_F(Repo, ListLimitZeroAsksOnceWithPageSizeZero) {
  // Zero means neither "no limit" nor "nothing to ask": one request still goes out, with the zero
  // as its page size.
  fake.on("GET", "/user/repos", Reply{.body = "[]"});
  auto r = run({"repo", "list", "-L", "0"});
  EXPECT_EQ(r.exit, 0);
  ASSERT_EQ(fake.request_count(), 1u);
  EXPECT_EQ(fake.requests()[0].query, "page=1&page_size=0&desc=false");
}

// ---- search ----------------------------------------------------------------------

TEST_F(Repo, SearchSendsItsQueryAndFillsTheLanguageCell) {
  // The language may be a plain `language` string or sit inside `languages`; both shapes must fill
  // the same cell.
  fake.on(
      "GET", "/search/public-repos",
      Reply{.body =
                R"([{"path":"a/b","language":"Go"},{"path":"c/d","languages":{"language":"Rust"},"star_count":5}])"});
  auto r = run({"repo", "search", "cli tool", "--flags-match", "any", "-n", "500"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[0].query, "key=cli+tool&flags_match=any&desc=false&topN=500");
  auto lines = r.out;
  EXPECT_NE(lines.find("a/b"), std::string::npos);
  EXPECT_NE(lines.find("Go"), std::string::npos);
  EXPECT_NE(lines.find("Rust"), std::string::npos);
  // Absent counts show 0.
  EXPECT_NE(lines.find(std::string("a/b") + std::string(33, ' ') + "  0       " + "  0"), std::string::npos) << lines;
}

// ---- stars -----------------------------------------------------------------------

TEST_F(Repo, StarsStopsWhenTheTotalIsCollected) {
  // The second page claims a total of 999, but the printed 150 is that of the first page. 100 + 50
  // users reach it, so no third request follows.
  fake.on("GET", "/g/r/-/stars",
          std::vector<Reply>{{.body = R"({"total":150,"my_follow_count":2,"users":)" + star_users(0, 100) + "}"},
                             {.body = R"({"total":999,"users":)" + star_users(100, 50) + "}"}});
  auto r = run({"--json", "repo", "stars", "g/r", "--jq", ".total"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "150\n");
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].query, "filter_type=all&page=1&page_size=100");
  EXPECT_EQ(reqs[1].query, "filter_type=all&page=2&page_size=100");
}

TEST_F(Repo, StarsCollectsUntilTheListHoldsTheTotalWhateverThePageSize) {
  // Pages of 50 while the request asks for 100: the total decides, and a
  // repeated or empty page still ends the walk.
  struct Case {
    const char* name;
    std::function<Reply(int page)> reply;
    std::size_t requests;
    std::size_t users;
  };
  // Pages of 50 reach 150 with the third request. With a repeated page the second request adds
  // nothing and 50 users remain. With an empty third page the walk gives up at 100, short of the
  // claimed 150.
  const Case cases[] = {
      {"pages of 50",
       [](int page) { return Reply{.body = R"({"total":150,"users":)" + star_users(50 * (page - 1), 50) + "}"}; }, 3,
       150},
      {"the same page again", [](int) { return Reply{.body = R"({"total":150,"users":)" + star_users(0, 50) + "}"}; },
       2, 50},
      {"an empty page",
       [](int page) {
         return Reply{.body = R"({"total":150,"users":)" + star_users(50 * (page - 1), page < 3 ? 50 : 0) + "}"};
       },
       3, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform f;
    f.on("GET", "/g/r/-/stars", [&c](const RecordedRequest& q) {
      // filter_type=all&page=N&page_size=100
      const auto at = q.query.find("page=") + 5;
      return c.reply(std::stoi(q.query.substr(at)));
    });
    auto r = run_handler({"--json", "repo", "stars", "g/r", "--jq", ".users[].username"}, f);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(f.request_count(), c.requests);
    // One line per user between the brackets, in the order received.
    EXPECT_EQ(static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '\n')), c.users + 2) << r.out;
    EXPECT_TRUE(r.out.ends_with("  \"u" + std::to_string(c.users - 1) + "\"\n]\n")) << r.out;
  }
}

TEST_F(Repo, StarsEndsAtThePageCountTheTotalImpliesWhenPagesRepeat) {
  // A platform that ignores `page` but claims 250 stargazers: three pages, then stop.
  int n = 0;
  // The counter gives each reply 100 new users, so the repeat check cannot end this walk. After
  // three pages 300 users cover the claimed 250.
  fake.on("GET", "/g/r/-/stars", [&n](const RecordedRequest&) {
    return Reply{.body = R"({"total":250,"users":)" + star_users(100 * n++, 100) + "}"};
  });
  auto r = run({"repo", "stars", "g/r"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.request_count(), 3u);

  // Without a total, the same page twice ends the walk.
  FakePlatform same;
  // With no total in the reply, the JSON reports the number of users collected: 100, as the
  // repeated page is not counted twice.
  same.on("GET", "/g/r/-/stars", Reply{.body = R"({"users":)" + star_users(0, 100) + "}"});
  auto s = run_handler({"--json", "repo", "stars", "g/r", "--jq", ".total"}, same);
  ASSERT_EQ(s.exit, 0) << s.err;
  EXPECT_EQ(same.request_count(), 2u);
  EXPECT_EQ(s.out, "100\n");
}

TEST_F(Repo, StarsTableAndRequestError) {
  fake.on("GET", "/g/r/-/stars", Reply{.body = R"({"total":1,"users":[{"username":"ann","nickname":"Ann"}]})"});
  auto r = run({"repo", "stars", "g/r"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("USERNAME"), std::string::npos);
  EXPECT_NE(r.out.find("ann"), std::string::npos);
  auto bad = run({"repo", "stars", "g/missing"});
  EXPECT_EQ(bad.exit, 1);
  EXPECT_EQ(bad.out, "");
}

// ---- view ------------------------------------------------------------------------

TEST_F(Repo, ViewShowsRowsOnlyWhereTheyHoldSomething) {
  // An empty description or license is treated like a missing one and loses its row, yet the
  // language row stays with an empty language. A status of 1 prints as archived.
  fake.on("GET", "/g/app",
          Reply{.body = R"({"path":"g/app","description":"","license":"","star_count":4,"status":1,)"
                        R"("visibility_level":"Public","languages":{"language":""}})"});
  auto r = run({"repo", "view", "g/app"});
  ASSERT_EQ(r.exit, 0) << r.err;
  for (const char* label :
       {"名称", "Star", "Fork", "Issue", "PR", "可见性", "语言", "更新时间", "已归档（只读）", "Public"})
    EXPECT_NE(r.out.find(label), std::string::npos) << label << "\n" << r.out;
  for (const char* label : {"描述", "许可证", "URL", "创建时间"})
    EXPECT_EQ(r.out.find(label), std::string::npos) << label << "\n" << r.out;

  // Status 0 gives no status row, and a missing visibility shows as `-` instead of losing its row.
  FakePlatform bare;
  bare.on("GET", "/g/app", Reply{.body = R"({"path":"g/app","status":0})"});
  auto b = run_handler({"repo", "view", "g/app"}, bare);
  EXPECT_EQ(b.out.find("状态"), std::string::npos) << b.out;
  EXPECT_NE(b.out.find("可见性        -"), std::string::npos) << b.out;
}

TEST_F(Repo, ViewJsonAndErrors) {
  fake.on("GET", "/g/app", Reply{.body = R"({"star_count":1,"path":"g/app"})"});
  auto j = run({"--json", "repo", "view", "g/app"});
  EXPECT_EQ(j.out, "{\n  \"path\": \"g/app\",\n  \"star_count\": 1\n}\n");
  auto missing = run({"repo", "view", "g/none"});
  EXPECT_EQ(missing.exit, 1);
  EXPECT_EQ(missing.out, "");
}

TEST_F(Repo, ViewWebOpensThePageAndAsksNothing) {
  // Has to exist before the run, since it records what the command opens. The address is built
  // from --domain, and --json does not stop the page from being opened.
  FakeOpener opener;
  auto r = run({"--json", "--domain", "quarn.example", "repo", "view", "g/app", "-w"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "正在打开 https://quarn.example/g/app\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(opener.opened(), "https://quarn.example/g/app\n");
  EXPECT_EQ(fake.request_count(), 0u);
}

// ---- events ----------------------------------------------------------------------

TEST_F(Repo, EventsAsksForTheDayAndHour) {
  // Date and hour are joined with a dash, and the hour is not padded: 7, not 07.
  fake.on("GET", "/events/g/r/-/2025-03-09-7", Reply{.body = "{}"});
  auto r = run({"repo", "events", "g/r", "-d", "2025-03-09", "--hour", "7"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "动态数据已获取 (2025-03-09)\n");
  auto j = run({"--json", "repo", "events", "g/r", "-d", "2025-03-09", "--hour", "7"});
  EXPECT_EQ(j.out, "");
  EXPECT_EQ(j.err, "动态数据已获取（JSON 模式暂不支持）\n");
}

TEST_F(Repo, EventsNotFoundIsTwoWarningsOtherErrorsFail) {
  // No reply is registered for this day, so the platform's not-found comes back, which the command
  // turns into warnings and exit 0. The 403 further down still fails with 1.
  auto r = run({"repo", "events", "g/r", "-d", "2025-01-01"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.err,
            "⚠ repo events endpoint 当前在 QUARN 不可用（OpenAPI 已定义但实际返回 404）\n"
            "⚠ 见 src/api/ops/UNAVAILABLE_ENDPOINTS.md 跟踪；待上游修复后该命令将自动可用，无需 quarnctl 改动\n");
  fake.on("GET", "/events/g/r/-/2025-01-02", Reply{.status = 403, .body = "no"});
  EXPECT_EQ(run({"repo", "events", "g/r", "-d", "2025-01-02"}).exit, 1);
}

// ---- fork ------------------------------------------------------------------------

TEST_F(Repo, ForkListsOnePageAsATable) {
  // `-L 500` becomes a page size of 100 here, while repo search passes its 500 on unchanged. The
  // creation time is cut to its day.
  fake.on("GET", "/g/r/-/forks",
          Reply{.body = R"({"fork_tree_count":2,"forks":[{"path":"u/r","username":"u","fork_count":1,)"
                        R"("created_at":"2024-03-05T10:00:00Z"},{"path":"v/r"}]})"});
  auto r = run({"repo", "fork", "g/r", "-L", "500"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[0].query, "start_from_root=true&page=1&page_size=100");
  EXPECT_EQ(r.err, "共 2 个 Fork\n");
  EXPECT_NE(r.out.find("2024-03-05  "), std::string::npos) << r.out;
  // A fork without a creation time shows "-" last; a missing count leaves its cell empty.
  EXPECT_NE(r.out.find("v/r"), std::string::npos);
  EXPECT_NE(r.out.find(std::string(8, ' ') + "  -"), std::string::npos) << r.out;
}

TEST_F(Repo, ForkWithoutForksIsANoteAndJsonStaysJson) {
  fake.on("GET", "/g/r/-/forks", Reply{.body = R"({"fork_tree_count":0,"forks":[]})"});
  auto t = run({"repo", "fork", "g/r", "-L", "0"});
  EXPECT_EQ(t.err, "没有找到 Fork\n");
  EXPECT_EQ(fake.requests()[0].query, "start_from_root=true&page=1&page_size=0");
  auto j = run({"--json", "repo", "fork", "g/r"});
  EXPECT_EQ(j.out, "{\n  \"fork_tree_count\": 0,\n  \"forks\": []\n}\n");
}

// ---- clone and set-default (the git side is tested end to end) ------------------------

TEST_F(Repo, CloneReportsGitsExitCode) {
  // A refused loopback port: git fails at once and nothing is created.
  ReservedPort port;
  // git's own 128 appears in the message, but the command itself exits with 1. The target folder
  // lies in the test's home.
  auto r = run({"--domain", "127.0.0.1:" + std::to_string(port.port()), "repo", "clone", "g/none", "--dir",
                (home.path() / "c").string()});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "错误: git clone 退出码：128\n\n");
}

TEST_F(Repo, SetDefaultChecksThePathBeforeAnyGit) {
  // Spaces alone count as empty, and a name without a slash is refused before git is needed.
  // --view with --unset is a clash of options, hence exit 2.
  EXPECT_EQ(run({"repo", "set-default", "   "}).err, "错误: 仓库路径不能为空\n\n");
  EXPECT_EQ(run({"repo", "set-default", "app"}).err,
            "错误: 仓库路径应为 `group/repo` 形态，例如 `halm/quarnctl/quarnctl`\n\n");
  EXPECT_EQ(run({"repo", "set-default", "--view", "--unset"}).exit, 2);
}

// ---- edit ------------------------------------------------------------------------

TEST_F(Repo, EditWithoutAFieldSendsNothing) {
  // Having nothing to change is found while the command runs and gives 1; --topics together with
  // --add-topic is a wrong command line and gives 2.
  auto r = run({"repo", "edit", "g/r"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err,
            "错误: 请至少指定一个要修改的字段（--description, --license, --site, --topics, --add-topic, "
            "--remove-topic）\n\n");
  EXPECT_EQ(run({"repo", "edit", "g/r", "--topics", "a", "--add-topic", "b"}).exit, 2);
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Repo, EditSendsOnlyTheGivenFields) {
  fake.on("PATCH", "/g/r", Reply{.body = ""});
  // An empty -d counts as given: it clears the description instead of being skipped. No GET comes
  // first, as nothing has to be merged.
  auto r = run({"repo", "edit", "g/r", "-d", ""});
  ASSERT_EQ(r.exit, 0) << r.err;
  ASSERT_EQ(fake.request_count(), 1u);
  EXPECT_EQ(fake.requests()[0].body, R"({"description":""})");
  EXPECT_EQ(r.err, "✓ 仓库信息已更新 (g/r)\n");

  FakePlatform t;
  t.on("PATCH", "/g/r", Reply{.body = "{}"});
  // Each -t is split at commas and taken literally: the leading space of ` x` and the doubled `y`
  // survive, unlike with --add-topic.
  ASSERT_EQ(run_handler({"repo", "edit", "g/r", "-t", " x", "-t", "y,y"}, t).exit, 0);
  EXPECT_EQ(t.requests()[0].body, R"({"topics":[" x","y","y"]})");
}

TEST_F(Repo, EditTopicChangesStartFromTheRepositorysTopics) {
  struct Case {
    const char* topics;  // the repository's text; null: absent
    std::vector<std::string> args;
    const char* body;
  };
  // In the first case `c,b,,c` becomes the set b, c; `b, a` is split and trimmed and adds a, which
  // the removal then takes out again, so additions come before removals. A blank addition adds
  // nothing, but the PATCH is still sent, sorted. Removing the last topic sends an empty array.
  // The last case shows that `B` and `b` are different topics and that sorting goes by bytes,
  // capitals first.
  const Case cases[] = {
      {"c,b,,c", {"--add-topic", "b, a", "--remove-topic", "a"}, R"({"topics":["b","c"]})"},
      {"c,b", {"--add-topic", " "}, R"({"topics":["b","c"]})"},
      {nullptr, {"--add-topic", "x"}, R"({"topics":["x"]})"},
      {"x", {"--remove-topic", "x"}, R"({"topics":[]})"},
      {"b", {"--add-topic", "B", "--add-topic", "a"}, R"({"topics":["B","a","b"]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    FakePlatform f;
    // The repository delivers its topics as one comma-separated text, while the PATCH sends an
    // array. A null pointer in the case gives a reply without the member.
    f.on("GET", "/g/r", Reply{.body = c.topics ? std::string(R"({"topics":")") + c.topics + "\"}" : "{}"});
    f.on("PATCH", "/g/r", Reply{.body = "null"});
    std::vector<std::string> line{"repo", "edit", "g/r"};
    line.insert(line.end(), c.args.begin(), c.args.end());
    auto r = run_handler(line, f);
    ASSERT_EQ(r.exit, 0) << r.err;
    auto reqs = f.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].body, c.body);
  }
}

TEST_F(Repo, EditReadErrorStopsBeforeThePatch) {
  // Without the current topics the new list cannot be worked out, and a PATCH with only `x` would
  // drop the others.
  fake.on("GET", "/g/r", Reply{.status = 403, .body = "no"});
  EXPECT_EQ(run({"repo", "edit", "g/r", "--add-topic", "x"}).exit, 1);
  EXPECT_EQ(fake.request_count(), 1u);
}

// ---- delete, archive, unarchive, transfer ---------------------------------------------------

TEST_F(Repo, DeleteAsksAndOnlyYesDeletes) {
  fake.on("DELETE", "/g/r", Reply{.status = 204});
  // A bare `y` is not enough to delete. It counts as a cancel, which is exit 0 and not an error.
  auto no = run({"repo", "delete", "g/r"}, {.stdin_text = "y\n"});
  EXPECT_EQ(no.exit, 0);
  EXPECT_EQ(no.out, "确定删除 g/r ？此操作不可逆 (yes/no): ");
  EXPECT_EQ(no.err, "已取消\n");
  EXPECT_EQ(fake.request_count(), 0u);
  auto yes = run({"repo", "delete", "g/r"}, {.stdin_text = "yes\n"});
  EXPECT_EQ(yes.exit, 0);
  EXPECT_EQ(yes.err, "✓ 仓库 g/r 已删除\n");
  auto skip = run({"repo", "delete", "g/r", "-y"});
  EXPECT_EQ(skip.out, "");
  EXPECT_EQ(fake.request_count(), 2u);
  EXPECT_EQ(run({"repo", "delete"}).exit, 2);
}

TEST_F(Repo, ArchiveAndUnarchivePostAnEmptyObjectAndPrintTheWebAddress) {
  fake.on("POST", "/g/r/-/settings/archive", Reply{.body = ""});
  fake.on("POST", "/g/r/-/settings/unarchive", Reply{.body = "{}"});
  auto a = run({"repo", "archive", "g/r", "-y"});
  ASSERT_EQ(a.exit, 0) << a.err;
  EXPECT_EQ(a.err, "✓ 已归档仓库 g/r\n");
  EXPECT_EQ(a.out, fake.web_url() + "g/r\n");
  // Unlike archive, unarchive runs here without -y and with no answer on stdin, so it does not
  // ask.
  auto u = run({"repo", "unarchive", "g/r"});
  ASSERT_EQ(u.exit, 0) << u.err;
  EXPECT_EQ(u.err, "✓ 已解除归档仓库 g/r\n");
  EXPECT_EQ(u.out, fake.web_url() + "g/r\n");
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].body, "{}");
  EXPECT_EQ(reqs[1].body, "{}");
  // A declined archive sends nothing; a body that is not JSON is the client's error.
  EXPECT_EQ(run({"repo", "archive", "g/r"}, {.stdin_text = "no\n"}).err, "已取消\n");
  FakePlatform bad;
  bad.on("POST", "/g/r/-/settings/unarchive", Reply{.body = "<html>"});
  EXPECT_EQ(run_handler({"repo", "unarchive", "g/r"}, bad).exit, 1);
}

TEST_F(Repo, TransferMovesTheLastSegmentUnderTheTarget) {
  fake.on("POST", "/a/b/c/-/transfer", Reply{.body = "{}"});
  fake.on("POST", "/app/-/transfer", Reply{.body = "{}"});
  // The new path is the target plus the last segment, so a/b/c goes to x/c and the parent a/b is
  // dropped. A path with no slash is its own last segment: app goes to x/app. Only the target is
  // sent.
  auto r = run({"repo", "transfer", "a/b/c", "-t", "x", "-y"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[0].body, R"({"target":"x"})");
  EXPECT_EQ(r.err, "✓ 已转移仓库 a/b/c → x/c\n");
  EXPECT_EQ(r.out, fake.web_url() + "x/c\n");
  auto plain = run({"repo", "transfer", "app", "-t", "x"}, {.stdin_text = "yes\n"});
  EXPECT_EQ(plain.err, "✓ 已转移仓库 app → x/app\n");
  EXPECT_EQ(run({"repo", "transfer", "g/r"}).exit, 2);
}

// ---- templates -------------------------------------------------------------------

constexpr const char* kLicenseDir = "/halm/quarnctl/license-templates/-/git/contents/templates";
constexpr const char* kGitignoreDir = "/halm/quarnctl/gitignore-templates/-/git/contents/templates";

// The content goes into the JSON text as it is, so a caller writes `\\n` to get the JSON escape of
// a line break.
std::string blob(const std::string& base64) { return R"({"type":"blob","content":")" + base64 + "\"}"; }

// Three of the five entries are licenses: the folder `old` and `.metadata.json`, which does not
// end in .txt, must be left out.
const char* kLicenseListing =
    R"({"type":"tree","entries":[{"type":"blob","name":"MIT.txt"},{"type":"blob","name":"Apache-2.0.txt"},)"
    R"({"type":"tree","name":"old"},{"type":"blob","name":".metadata.json"},{"type":"blob","name":"a.txt"}]})";

TEST_F(Repo, LicenseListSortsByBytes) {
  fake.on("GET", kLicenseDir, Reply{.body = kLicenseListing});
  auto r = run({"repo", "license", "ls", "--ref", "dev"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[0].query, "ref=dev");
  EXPECT_EQ(r.out, "Apache-2.0\nMIT\na\n");
  EXPECT_EQ(r.err, "来源：halm/quarnctl/license-templates  共 3 个 license\n");
  auto j = run({"--json", "repo", "license", "list"});
  EXPECT_EQ(j.out, "[\n  \"Apache-2.0\",\n  \"MIT\",\n  \"a\"\n]\n");
}

TEST_F(Repo, LicenseFeaturedFiltersOrFallsBack) {
  // One listing reply serves all three runs, while the metadata route answers each differently: a
  // list to filter by, JSON without `licenses`, and a 404.
  fake.on("GET", kLicenseDir, Reply{.body = kLicenseListing});
  // The metadata comes wrapped over two lines, as the platform sends long contents.
  fake.on("GET", std::string(kLicenseDir) + "/.metadata.json",
          std::vector<Reply>{
              {.body = blob("eyJsaWNlbnNlcyI6W3sic3BkeF9pZCI6Ik1JVCIsImZlYXR1cmVkIjp0cnVlfSx7InNwZHhfaWQiOiJBcGFj\\n"
                            "aGUtMi4wIiwiZmVhdHVyZWQiOmZhbHNlfSx7InNwZHhfaWQiOiJYIiwiZmVhdHVyZWQiOiJ5ZXMifV19")},
              {.body = blob("eyJvdGhlciI6MX0=")},
              {.status = 404, .body = "gone"}});
  auto f = run({"repo", "license", "list", "--featured"});
  ASSERT_EQ(f.exit, 0) << f.err;
  EXPECT_EQ(f.out, "MIT\n");
  EXPECT_EQ(f.err, "来源：halm/quarnctl/license-templates  共 1 个 license（featured 过滤后 1/3）\n");

  auto no_array = run({"repo", "license", "list", "--featured"});
  EXPECT_EQ(no_array.out, "Apache-2.0\nMIT\na\n");
  // rfind(text, 0) can match only at the start, so a result of 0 means that the message begins
  // with this text.
  EXPECT_EQ(no_array.err.rfind("⚠ `templates/.metadata.json` 读取失败，--featured 已 fallback 为列出全部："
                               "`templates/.metadata.json` 缺少 `licenses` 数组字段\n",
                               0),
            0u)
      << no_array.err;

  // Metadata that cannot be read must not make the list come out empty; the platform's reason goes
  // into the warning.
  auto missing = run({"repo", "license", "list", "--featured"});
  EXPECT_EQ(missing.out, "Apache-2.0\nMIT\na\n");
  EXPECT_NE(missing.err.find("gone"), std::string::npos) << missing.err;
}

TEST_F(Repo, LicenseFeaturedWithoutIntersectionListsNothing) {
  fake.on("GET", kLicenseDir, Reply{.body = R"({"entries":[{"type":"blob","name":"Apache-2.0.txt"}]})"});
  fake.on("GET", std::string(kLicenseDir) + "/.metadata.json",
          Reply{.body = blob("eyJsaWNlbnNlcyI6W3sic3BkeF9pZCI6Ik1JVCIsImZlYXR1cmVkIjp0cnVlfV19")});
  // The metadata was read without trouble, so there is no fallback to the full list: the answer is
  // an empty result with a warning.
  auto r = run({"repo", "license", "list", "--featured"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "⚠ `.metadata.json` 内 featured == true 的项与 `templates/` 实际文件无交集\n");
}

TEST_F(Repo, TemplateListWithoutTemplatesExplainsTheConfiguration) {
  // No reply is registered, so the folder is not found. That is exit 0 with help on stderr, and
  // the help names the repository that was asked. In JSON mode the result is an empty array.
  auto r = run({"repo", "gitignore", "list", "--repo", "me/tpl"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "⚠ 模板仓库 me/tpl 尚未 seed 数据（或 `templates/` 目录不存在）\n"
            "如需自定义仓库，在 ~/.quarn/config.toml 加：\n"
            "[templates]\n"
            "gitignore_repo = \"me/tpl\"  # 或换成你自己的仓库 path\n"
            "仓库内 `templates/` 目录放 Name.gitignore 文件即可（如 templates/Node.gitignore）\n");
  EXPECT_EQ(run({"--json", "repo", "gitignore", "list", "--repo", "me/tpl"}).out, "[]\n");

  // Two replies for the two runs below: an empty repository, then a folder whose only file has the
  // wrong ending. Each has a warning of its own.
  fake.on(
      "GET", kGitignoreDir,
      std::vector<Reply>{{.body = R"({"type":"empty"})"}, {.body = R"({"entries":[{"type":"blob","name":"x.txt"}]})"}});
  EXPECT_EQ(
      run({"repo", "gitignore", "list"})
          .err.rfind("⚠ 模板仓库 halm/quarnctl/gitignore-templates 的 `templates/` 目录为空（或仓库尚未 seed 数据）\n",
                     0),
      0u);
  EXPECT_EQ(run({"repo", "gitignore", "list"})
                .err.rfind("⚠ 模板仓库 halm/quarnctl/gitignore-templates 内没有找到 `.gitignore` 结尾的文件\n", 0),
            0u);
}

TEST_F(Repo, TemplateRepositoryComesFromTheConfiguration) {
  // Must be written before the run. Only the configured path has a reply, so a request to the
  // default repository would find no template to print.
  home.config("[templates]\ngitignore_repo = \"mine/gi\"\n");
  fake.on("GET", "/mine/gi/-/git/contents/templates",
          Reply{.body = R"({"entries":[{"type":"blob","name":"Node.gitignore"}]})"});
  auto r = run({"repo", "gitignore", "list"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "Node\n");
  EXPECT_EQ(r.err, "来源：mine/gi  共 1 个模板\n");
}

TEST_F(Repo, TemplateViewDecodesWrappedBase64AndEndsWithALineBreak) {
  // The first content is broken by a line end, which decoding must skip.
  fake.on("GET", std::string(kLicenseDir) + "/MIT.txt", Reply{.body = blob("TUlU\\nIHRleHQK")});
  fake.on("GET", std::string(kGitignoreDir) + "/Node.gitignore", Reply{.body = blob("bm8gbmV3bGluZQ==")});
  // Spaces and the ending are taken off the name before it is used, so the path asked is
  // templates/MIT.txt and not templates/MIT.txt.txt.
  auto mit = run({"repo", "license", "view", "  MIT.txt "});
  ASSERT_EQ(mit.exit, 0) << mit.err;
  EXPECT_EQ(mit.out, "MIT text\n");
  auto node = run({"repo", "gitignore", "view", "Node"});
  // A line break is added because the content lacks one; the MIT text above already has its own
  // and gets no second.
  EXPECT_EQ(node.out, "no newline\n");
  auto j = run({"--json", "repo", "license", "view", "MIT"});
  EXPECT_EQ(j.out,
            "{\n  \"content\": \"MIT text\\n\",\n  \"path\": \"templates/MIT.txt\",\n"
            "  \"repo\": \"halm/quarnctl/license-templates\",\n  \"spdx_id\": \"MIT\"\n}\n");
}

TEST_F(Repo, TemplateViewMissingEmptyNotAFileAndBadContent) {
  // A missing template is a warning with exit 0, whereas a folder, broken base64 or bytes that are
  // not UTF-8 are reported as errors.
  auto missing = run({"repo", "gitignore", "view", "Nope"});
  EXPECT_EQ(missing.exit, 0);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "⚠ 模板 Nope 在 halm/quarnctl/gitignore-templates 中不存在\n"
            "⚠ 用 `quarnctl repo gitignore list` 查看可用模板\n");
  fake.on("GET", std::string(kLicenseDir) + "/E.txt", Reply{.body = R"({"type":"empty"})"});
  EXPECT_EQ(run({"repo", "license", "view", "E"}).err,
            "⚠ license E 在 halm/quarnctl/license-templates 中不存在（或仓库尚未 seed 数据）\n"
            "⚠ 用 `quarnctl repo license list` 查看可用 license\n");
  fake.on("GET", std::string(kLicenseDir) + "/D.txt", Reply{.body = R"({"type":"tree"})"});
  EXPECT_EQ(run({"repo", "license", "view", "D"}).err,
            "错误: 路径 `templates/D.txt` 不是文件（type=Some(\"tree\")）\n\n");
  fake.on("GET", std::string(kLicenseDir) + "/B.txt", Reply{.body = blob("TUl!")});
  EXPECT_EQ(run({"repo", "license", "view", "B"}).err.rfind("错误: base64 解码失败：", 0), 0u);
  fake.on("GET", std::string(kLicenseDir) + "/U.txt", Reply{.body = blob("//4=")});
  EXPECT_EQ(run({"repo", "license", "view", "U"}).err.rfind("错误: UTF-8 解码失败：", 0), 0u);
  EXPECT_EQ(run({"repo", "license", "view", "  "}).err, "错误: license 名不能为空\n\n");
  EXPECT_EQ(run({"repo", "gitignore", "view", ""}).err, "错误: 模板名不能为空\n\n");
}

TEST_F(Repo, TemplateViewWebOpensTheBlobPageOfMain) {
  FakeOpener opener;
  // The address is built from the names alone and nothing is asked, so whether the template exists
  // is not checked.
  auto r = run({"--domain", "q.example", "repo", "gitignore", "view", "Node", "-w"});
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string url = "https://q.example/halm/quarnctl/gitignore-templates/-/blob/main/templates/Node.gitignore";
  EXPECT_EQ(r.err, "正在打开 " + url + "\n");
  EXPECT_EQ(opener.opened(), url + "\n");
  EXPECT_EQ(fake.request_count(), 0u);
}

// ---- create (the git side is tested end to end) ------------------------------------

TEST_F(Repo, CreateWithNameOnlyPostsAndRunsNoGit) {
  // Without --group the owner is the current user, so `username` from this reply decides the path
  // of the POST.
  fake.on("GET", "/user", Reply{.body = R"({"id":"1","username":"me","nickname":"Me","email":"m@x"})"});
  fake.on("POST", "/me/-/repos", Reply{.body = "{}"});
  auto r = run({"repo", "create", "app"});
  ASSERT_EQ(r.exit, 0) << r.err;
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].body, R"({"name":"app","visibility":"public"})");
  EXPECT_EQ(r.err, "✓ 已创建仓库 me/app\n");
  EXPECT_EQ(r.out, fake.web_url() + "me/app\n");
}

TEST_F(Repo, CreateVisibilityDescriptionAndGroup) {
  fake.on("POST", "/g/sub/-/repos", Reply{.body = "{}"});
  // --secret wins over --private when both are given, and an empty description is still sent.
  // --group makes the lookup of the user unnecessary, so the POST is the first request.
  auto r = run({"repo", "create", "app", "--group", "g/sub", "--private", "--secret", "-d", ""});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[0].body, R"({"description":"","name":"app","visibility":"secret"})");
  EXPECT_EQ(r.err, "✓ 已创建仓库 g/sub/app\n");
  ASSERT_EQ(run({"repo", "create", "b", "--group", "g/sub", "--private"}).exit, 0);
  EXPECT_EQ(fake.requests()[1].body, R"({"name":"b","visibility":"private"})");
}

TEST_F(Repo, CreateReadsTemplatesFirstAndAWrongNameCreatesNothing) {
  fake.on("GET", std::string(kLicenseDir) + "/Nope.txt", Reply{.status = 404, .body = "x"});
  fake.on("GET", std::string(kLicenseDir) + "/Dir.txt", Reply{.body = R"({"type":"tree"})"});
  // The error repeats the name as typed, spaces included, but the template looked for is the
  // trimmed `Nope`.
  auto r = run({"repo", "create", "app", "--group", "g", "-l", " Nope.txt "});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err,
            "错误: 获取 license 模板  Nope.txt  失败：模板 `Nope` 在 halm/quarnctl/license-templates 中不存在\n"
            "用 `quarnctl repo license list` 查看可用值\n\n");
  auto d = run({"repo", "create", "app", "--group", "g", "-l", "Dir"});
  EXPECT_NE(d.err.find("路径 `templates/Dir.txt` 不是文件（type=Some(\"tree\")）"), std::string::npos) << d.err;
  home.config("[templates]\ngitignore_repo = \"mine/gi\"\n");
  auto g = run({"repo", "create", "app", "--group", "g", "-g", "Rust"});
  EXPECT_EQ(g.err,
            "错误: 获取 gitignore 模板 Rust 失败：模板 `Rust` 在 mine/gi 中不存在\n"
            "用 `quarnctl repo gitignore list` 查看可用值\n\n");
  for (const auto& q : fake.requests()) EXPECT_EQ(q.method, "GET");
}

TEST_F(Repo, CreateWithAFailedInitialPushIsAnErrorAndLeavesNoTemporaryFolder) {
  // git has nowhere to push to: the fake platform serves no git.
  TempDir tmp;
  const char* old_tmp = std::getenv("TMPDIR");
  // A copy, because setenv may overwrite or free the text that getenv returned; `old_tmp` is used
  // afterwards only to tell set from unset.
  std::string saved = old_tmp ? old_tmp : "";
  ::setenv("TMPDIR", tmp.str().c_str(), 1);
  fake.on("POST", "/g/-/repos", Reply{.body = "{}"});
  auto r = run({"repo", "create", "app", "--group", "g", "--add-readme"});
  // Put back before the checks, so that a failing one cannot leave the changed value to later
  // tests. A variable that was unset is removed again, since empty is not the same as unset.
  if (old_tmp) ::setenv("TMPDIR", saved.c_str(), 1);
  else ::unsetenv("TMPDIR");
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      r.err.rfind("✓ 已创建仓库 g/app\n⚠ 仓库已创建但未包含初始文件，请手动添加\n错误: 初始文件推送失败: git ", 0), 0u)
      << r.err;
  EXPECT_EQ(r.err.find("✓ 已推送"), std::string::npos);
  // The temporary files are made under TMPDIR and must be gone after a failed push as well.
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

}  // namespace
}  // namespace quarn::test
