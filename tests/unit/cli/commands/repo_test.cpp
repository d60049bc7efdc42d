// repo commands in-process against the fake platform; the commands without
// a handler yet end with the not-yet error, sending nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class Repo : public HandlerTest {};

struct NotYetCase {
  std::vector<std::string> line;
  const char* words;  // the command's own words, aliases resolved
};

// Lines that give every kind of member a value: optional and required
// positionals, several-valued positionals, comma lists, true/false options,
// narrow integers, hidden and visible aliases.
const NotYetCase kNotYet[] = {
    {{"repo", "asset", "list", "-L", "18446744073709551615"}, "repo asset list"},
    {{"repo", "asset", "delete", "+42", "--repo", "g/r", "-y"}, "repo asset delete"},
    {{"repo", "branch", "ls", "--page", "-1", "-q", "feat"}, "repo branch list"},
    {{"repo", "branch", "rm", "main", "-y"}, "repo branch delete"},
    {{"repo", "code-issue", "view", "-7"}, "repo code-issue view"},
    {{"repo", "contributors", "trend", "--exclude-external", "-L", "3"}, "repo contributors trend"},
    {{"repo", "file", "raw", "main", "a/b.txt", "--max-bytes", "10"}, "repo file raw"},
    {{"repo", "file", "head"}, "repo file head"},
    {{"repo", "member", "add", "bob"}, "repo member add"},
    {{"repo", "member", "rm", "bob", "-y"}, "repo member remove"},
    {{"repo", "pin", "set", "g/a", "g/b", "-g", "g"}, "repo pin set"},
    {{"repo", "rank", "weekly", "-s", "20240101", "-n", "3"}, "repo rank weekly"},
    {{"repo", "settings", "branch-protection", "create", "-r", "main", "--require-pr", "--review-count", "5"},
     "repo settings branch-protection create"},
    {{"repo", "settings", "branch-protection", "update", "7", "--allow-pushes", "false", "--review-ratio", "100"},
     "repo settings branch-protection update"},
    {{"repo", "settings", "push-limit", "set", "--max-push-number", "9", "--check-push-number", "true"},
     "repo settings push-limit set"},
    {{"repo", "tag", "annotation", "set", "v1", "a=1", "b=2"}, "repo tag annotation set"},
    {{"repo", "tag", "annotation", "rm", "v1", "a", "-y"}, "repo tag annotation delete"},
};

TEST_F(Repo, EveryLineEndsWithTheNotYetErrorAndSendsNothing) {
  for (const auto& c : kNotYet) {
    std::string line;
    for (const auto& w : c.line) line += " " + w;
    SCOPED_TRACE(line);
    auto r = run(c.line);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("错误: 该命令尚未实现：quarnctl ") + c.words + "\n\n");
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Repo, AssetIdMustReadAsASigned64BitNumber) {
  for (const char* id : {"x1", "9223372036854775808", "+"}) {
    SCOPED_TRACE(id);
    auto r = run({"repo", "asset", "delete", id, "-y"});
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find("invalid digit found in string"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("尚未实现"), std::string::npos) << r.err;
  }
}

// ---- helpers ---------------------------------------------------------------

std::string repo_json(const std::string& path, const std::string& extra = "") {
  return R"({"path":")" + path + R"(","star_count":3)" + extra + "}";
}

// `n` repositories named prefix0 … prefix{n-1}, as a JSON array.
std::string repo_page(int n, const std::string& prefix = "g/r") {
  std::string s = "[";
  for (int i = 0; i < n; ++i) s += (i ? "," : "") + repo_json(prefix + std::to_string(i));
  return s + "]";
}

std::string star_users(int from, int n) {
  std::string s = "[";
  for (int i = 0; i < n; ++i)
    s += (i ? "," : "") + std::string(R"({"username":"u)") + std::to_string(from + i) + R"("})";
  return s + "]";
}

// A PATH whose xdg-open writes its arguments to a file instead of starting a browser.
class FakeOpener {
 public:
  FakeOpener() {
    auto script = dir_.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    if (const char* p = std::getenv("PATH")) old_ = p;
    ::setenv("PATH", (dir_.str() + ":" + old_).c_str(), 1);
  }
  ~FakeOpener() { ::setenv("PATH", old_.c_str(), 1); }
  std::optional<std::string> opened() const { return dir_.read("args"); }

 private:
  TempDir dir_;
  std::string old_;
};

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
  EXPECT_EQ(fake.requests()[0].query, "page=1&page_size=30&search=ap&filter_type=private&order_by=stars&desc=false");
  EXPECT_EQ(r.err, "\nShowing 1 repos in current user\n\n");
  EXPECT_NE(r.out.find("me/app"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("C++"), std::string::npos) << r.out;
  // An invalid time shows as "-".
  EXPECT_NE(r.out.find("C++         -   "), std::string::npos) << r.out;
}

TEST_F(Repo, ListOwnerFallsBackFromGroupToUserOnlyOnNotFound) {
  fake.on("GET", "/team-x/-/repos", Reply{.status = 404, .body = "nope"});
  fake.on("GET", "/users/team-x/repos", Reply{.body = "[" + repo_json("team-x/a") + "]"});
  auto r = run({"repo", "list", "team-x", "--desc", "-L", "250"});
  ASSERT_EQ(r.exit, 0) << r.err;
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].query, "page=1&page_size=100&desc=true");
  EXPECT_EQ(reqs[1].path, "/users/team-x/repos");
  EXPECT_EQ(reqs[1].query, "page=1&page_size=100&desc=true");
  EXPECT_EQ(r.err, "\nShowing 1 repos in team-x\n\n");

  FakePlatform forbidden;
  forbidden.on("GET", "/team-x/-/repos", Reply{.status = 403, .body = "forbidden"});
  auto f = run_handler({"repo", "list", "team-x"}, forbidden);
  EXPECT_EQ(f.exit, 1);
  EXPECT_NE(f.err.find("403"), std::string::npos) << f.err;
  EXPECT_EQ(forbidden.request_count(), 1u);
}

TEST_F(Repo, ListWalksPagesUpToTheLimitOnOneConnection) {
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
  two.on("GET", "/user/repos", std::vector<Reply>{{.body = repo_page(100)}, {.body = repo_page(7, "g/s")}});
  auto s = run_handler({"repo", "list", "-L", "150"}, two);
  ASSERT_EQ(s.exit, 0) << s.err;
  EXPECT_EQ(two.request_count(), 2u);
  EXPECT_EQ(s.err, "\nShowing 107 repos in current user\n\n");
}

TEST_F(Repo, ListLimitZeroAsksOnceWithPageSizeZero) {
  fake.on("GET", "/user/repos", Reply{.body = "[]"});
  auto r = run({"repo", "list", "-L", "0"});
  EXPECT_EQ(r.exit, 0);
  ASSERT_EQ(fake.request_count(), 1u);
  EXPECT_EQ(fake.requests()[0].query, "page=1&page_size=0&desc=false");
}

TEST_F(Repo, EmptyListIsANoteOrAnEmptyJsonArray) {
  fake.on("GET", "/user/repos", Reply{.body = "[]"});
  auto table = run({"repo", "list"});
  EXPECT_EQ(table.out, "");
  EXPECT_EQ(table.err, "没有找到仓库\n");
  auto json = run({"--json", "repo", "list"});
  EXPECT_EQ(json.out, "[]\n");
  EXPECT_EQ(json.err, "");
}

// ---- search ----------------------------------------------------------------------

TEST_F(Repo, SearchSendsItsQueryAndFillsTheLanguageCell) {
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

TEST_F(Repo, SearchWithoutResultsIsANoteOrAnEmptyJsonArray) {
  fake.on("GET", "/search/public-repos", Reply{.body = "[]"});
  EXPECT_EQ(run({"repo", "search", "x"}).err, "没有匹配的公仓\n");
  auto json = run({"--json", "repo", "search", "x"});
  EXPECT_EQ(json.out, "[]\n");
}

// ---- stars -----------------------------------------------------------------------

TEST_F(Repo, StarsStopsWhenTheTotalIsCollected) {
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

TEST_F(Repo, StarsEndsAtThePageCountTheTotalImpliesWhenPagesRepeat) {
  // A platform that ignores `page` but claims 250 stargazers: three pages, then stop.
  int n = 0;
  fake.on("GET", "/g/r/-/stars", [&n](const RecordedRequest&) {
    return Reply{.body = R"({"total":250,"users":)" + star_users(100 * n++, 100) + "}"};
  });
  auto r = run({"repo", "stars", "g/r"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.request_count(), 3u);

  // Without a total, the same page twice ends the walk.
  FakePlatform same;
  same.on("GET", "/g/r/-/stars", Reply{.body = R"({"users":)" + star_users(0, 100) + "}"});
  auto s = run_handler({"--json", "repo", "stars", "g/r", "--jq", ".total"}, same);
  ASSERT_EQ(s.exit, 0) << s.err;
  EXPECT_EQ(same.request_count(), 2u);
  EXPECT_EQ(s.out, "100\n");
}

TEST_F(Repo, StarsWithoutUsersIsANoteOrAnObject) {
  fake.on("GET", "/g/r/-/stars", Reply{.body = R"({"users":[]})"});
  auto table = run({"repo", "stars", "g/r"});
  EXPECT_EQ(table.err, "没有找到 Star 用户\n");
  auto json = run({"--json", "repo", "stars", "g/r"});
  EXPECT_EQ(json.out, "{\n  \"total\": 0,\n  \"users\": []\n}\n");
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
  fake.on("GET", "/events/g/r/-/2025-03-09-7", Reply{.body = "{}"});
  auto r = run({"repo", "events", "g/r", "-d", "2025-03-09", "--hour", "7"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "动态数据已获取 (2025-03-09)\n");
  auto j = run({"--json", "repo", "events", "g/r", "-d", "2025-03-09", "--hour", "7"});
  EXPECT_EQ(j.out, "");
  EXPECT_EQ(j.err, "动态数据已获取（JSON 模式暂不支持）\n");
}

TEST_F(Repo, EventsNotFoundIsTwoWarningsOtherErrorsFail) {
  auto r = run({"repo", "events", "g/r", "-d", "2025-01-01"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.err,
            "⚠ repo events endpoint 当前在 QUARN 不可用（OpenAPI 已定义但实际返回 404）\n"
            "⚠ 见 src/api/ops/UNAVAILABLE_ENDPOINTS.md 跟踪；待上游修复后该命令将自动可用，无需 quarnctl 改动\n");
  fake.on("GET", "/events/g/r/-/2025-01-02", Reply{.status = 403, .body = "no"});
  EXPECT_EQ(run({"repo", "events", "g/r", "-d", "2025-01-02"}).exit, 1);
}

}  // namespace
}  // namespace quarn::test
