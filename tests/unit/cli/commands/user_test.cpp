// The user commands in-process against the fake platform: profiles, e-mails,
// follow and star lists, activity and the calendar.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

// Runs the user commands in-process and checks both sides of each: the requests that reach the
// fake platform and the text that comes back. A test registers replies with fake.on, calls run
// with the command line, then compares exit code, standard output and standard error. Requests
// pile up in the fake over a test, so later checks look at the last one or at the total. Results
// are expected on standard output and notices on standard error, which keeps --json output
// parseable.
class User : public HandlerTest {};

// The answer for the signed-in user, for commands that are given no USER and must first learn the
// name.
constexpr const char* kMe = R"({"username":"alice","nickname":"Alice"})";

TEST_F(User, MePrintsTheProfileOrItsJson) {
  fake.on("GET", "/user",
          Reply{.body = R"({"username":"dev01","nickname":"Dev","email":"d@x","site":"https://s","bio":"",)"
                        R"("repo_count":3,"public_repo_count":-1,"follow_count":2,"appearance":"dark"})"});
  auto r = run({"user", "me"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // Counts the reply lacks print as 0, while the -1 it does hold is printed as received. The empty
  // bio takes no line. Labels are padded to 15 characters, a Chinese one counting as one: 外观 is
  // followed by 13 spaces.
  EXPECT_EQ(r.out,
            "@dev01  (Dev)\n\n"
            "  Email          d@x\n"
            "  外观             dark\n"
            "  Site           https://s\n\n"
            "  统计:\n"
            "    Repos        3 (public -1)\n"
            "    Missions     0 (public 0)\n"
            "    Registries   0 (public 0)\n"
            "    Groups       0\n"
            "    Stars        0\n"
            "    Followers    0\n"
            "    Following    2 (repos 0, missions 0)\n");
  // A string picked by --jq is printed bare, without its JSON quotes.
  auto jq = run({"--jq", ".username", "user", "me"});
  EXPECT_EQ(jq.out, "dev01\n");
  auto json = run({"--json", "user", "me"});
  EXPECT_NE(json.out.find("\"public_repo_count\": -1"), std::string::npos) << json.out;
}

TEST_F(User, ShowOfAnEmptyProfileAndOfAnUnknownUser) {
  fake.on("GET", "/users/bob", Reply{.body = R"({"bio":"hi","created_at":"not a time"})"});
  auto r = run({"user", "show", "bob"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // Missing names become a dash each, and a creation time that cannot be parsed leaves its value
  // blank. Comparing rfind from position 0 with 0 makes this a check of the beginning only.
  EXPECT_EQ(r.out.rfind("@-  (-)\n\n    hi\n\n  Created        \n\n  统计:\n    Repos        0 (public 0)\n", 0), 0u)
      << r.out;
  fake.on("GET", "/users/nobody", Reply{.status = 500, .body = "boom"});
  auto bad = run({"user", "show", "nobody"});
  EXPECT_EQ(bad.exit, 1);
  // On failure nothing may reach standard output; the server's text goes to standard error.
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("boom"), std::string::npos) << bad.err;
}

TEST_F(User, UpdateSendsOnlyTheGivenFields) {
  auto none = run({"user", "update"});
  EXPECT_EQ(none.exit, 1);
  EXPECT_EQ(none.err, "错误: 至少需要提供一个待更新字段（如 --nickname / --bio / --company 等）\n\n");
  // The empty update is refused before anything is sent, so the two updates below are requests 0
  // and 1.
  EXPECT_EQ(fake.request_count(), 0u);

  fake.on("POST", "/user", Reply{.body = "{}"});
  // An option counts as given by its presence, not by its value: an empty --bio is sent as an
  // empty string, which differs from leaving the field out.
  auto bio = run({"--json", "user", "update", "--bio", ""});
  ASSERT_EQ(bio.exit, 0) << bio.err;
  EXPECT_EQ(bio.out, "");
  EXPECT_EQ(bio.err, "✓ 用户档案已更新\n");
  auto both = run({"user", "update", "--readme-repo", "u/r", "--nickname", "N"});
  ASSERT_EQ(both.exit, 0) << both.err;
  ASSERT_EQ(fake.requests().size(), 2u);
  EXPECT_EQ(fake.requests()[0].body, R"({"bio":""})");
  // The fields do not follow the order of the command line, where --readme-repo came first, and
  // that option travels as readme_repo_path.
  EXPECT_EQ(fake.requests()[1].body, R"({"nickname":"N","readme_repo_path":"u/r"})");
  EXPECT_EQ(fake.requests()[1].header("Content-Type").value_or(""), "application/json");
}

TEST_F(User, EmailsView) {
  // Three runs draw on two replies: the first gets the full one, and both later runs get the empty
  // one, as the last reply goes on being served.
  fake.on("GET", "/user/emails",
          std::vector<Reply>{
              Reply{.body = R"({"email":"g@x","contact_email":"c@x","system_email":"","system_email_contact":false,)"
                            R"("emails":["a@x","b@x"]})"},
              Reply{.body = R"({"emails":[]})"}});
  auto r = run({"user", "emails"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out,
            "  Git Email      g@x\n"
            "  Contact        c@x\n"
            "  System 通知      ✗ 关\n\n"
            "  所有邮箱（2）:\n"
            "    - a@x\n"
            "    - b@x\n");
  auto empty = run({"user", "emails"});
  // With no addresses at all, the view prints nothing, not even its headings.
  EXPECT_EQ(empty.out, "");
  auto json = run({"--json", "user", "emails"});
  // The JSON form shows the received object and adds no defaults for the absent fields.
  EXPECT_EQ(json.out, "{\n  \"emails\": []\n}\n");
}

TEST_F(User, FollowListsResolveTheSignedInUser) {
  fake.on("GET", "/user", Reply{.body = kMe});
  fake.on("GET", "/users/alice/followers",
          Reply{.body = R"([{"username":"bob","nickname":"Bob","is_following":true},{"username":"eve"}])"});
  auto r = run({"user", "followers", "-L", "5"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("USERNAME"), std::string::npos);
  EXPECT_NE(r.out.find("bob"), std::string::npos);
  // The ✓ stands for bob; eve's entry has no is_following and counts as not followed.
  EXPECT_NE(r.out.find("✓"), std::string::npos);
  EXPECT_NE(r.out.find("✗"), std::string::npos);
  auto reqs = fake.requests();
  // One request finds the name alice, one fetches the list. The limit of 5 becomes the page size,
  // and two rows do not fill that page, so no second page is asked for.
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].path, "/user");
  EXPECT_EQ(reqs[1].query, "page=1&page_size=5");

  fake.on("GET", "/users/carol/following", Reply{.body = "[]"});
  auto empty = run({"user", "following", "carol"});
  EXPECT_EQ(empty.out, "");
  // The notice for an empty list is for people only: with --json the output is an empty array and
  // standard error stays empty.
  EXPECT_EQ(empty.err, "没有找到关注的用户\n");
  auto json = run({"--json", "user", "following", "carol"});
  EXPECT_EQ(json.out, "[]\n");
  EXPECT_EQ(json.err, "");
}

TEST_F(User, StarredReposWalksEveryPage) {
  // Sorting by stared_time is refused once a USER is named, before any request; the same value is
  // accepted below for the signed-in user's own list.
  auto bad = run({"user", "starred-repos", "bob", "--order-by", "stared_time"});
  EXPECT_EQ(bad.exit, 1);
  EXPECT_EQ(bad.err, "错误: 指定 USER 时 --order-by 不支持 stared_time\n\n");
  EXPECT_EQ(fake.request_count(), 0u);

  std::string page1 = "[";
  // Exactly 100 entries, g/r0 to g/r99, fill one page. A full page cannot be known to be the last,
  // so the walk has to ask for page 2, whose empty answer ends it.
  for (int i = 0; i < 100; ++i) page1 += (i ? "," : "") + std::string(R"({"path":"g/r)") + std::to_string(i) + "\"}";
  page1 += "]";
  fake.on("GET", "/user/stared-repos", std::vector<Reply>{Reply{.body = page1}, Reply{.body = "[]"}});
  auto r = run({"user", "starred-repos", "--order-by", "stared_time", "--search", "k w"});
  ASSERT_EQ(r.exit, 0) << r.err;
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].query, "page=1&page_size=100&search=k+w&order_by=stared_time");
  // The search and the order must be repeated on the second page, or it would continue a different
  // list.
  EXPECT_EQ(reqs[1].query, "page=2&page_size=100&search=k+w&order_by=stared_time");
  EXPECT_NE(r.out.find("g/r99"), std::string::npos);

  fake.on("GET", "/users/bob/stared-repos",
          Reply{.body = R"([{"path":"b/x","star_count":7,"last_updated_at":{"time":"2020-01-01T00:00:00Z",)"
                        R"("valid":false}}])"});
  auto other = run({"user", "starred-repos", "bob", "--order-by", "stars"});
  ASSERT_EQ(other.exit, 0) << other.err;
  // A single row is less than a page of 100, so the last request is still page 1.
  EXPECT_EQ(fake.requests().back().query, "page=1&page_size=100&order_by=stars");
  EXPECT_NE(other.out.find("b/x"), std::string::npos);
  EXPECT_NE(other.out.find("7"), std::string::npos);

  fake.on("GET", "/users/nobody/stared-repos", Reply{.body = "[]"});
  EXPECT_EQ(run({"user", "starred-repos", "nobody"}).err, "没有找到 Star 仓库\n");
  EXPECT_EQ(run({"--json", "user", "starred-repos", "nobody"}).out, "[]\n");
}

TEST_F(User, ActivitiesSummary) {
  fake.on("GET", "/user", Reply{.body = kMe});
  fake.on("GET", "/users/alice/activities",
          Reply{.body = R"({"commit_count":4,"pull_request_count":1,"code_review_count":2,"repo_count":1,)"
                        R"("group_count":0,"commits":[{"time":5,"detail":{}}]})"});
  auto r = run({"user", "activities"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // The heading goes to standard error, leaving only the figures on standard output. Issues,
  // absent from the reply, count as 0.
  EXPECT_EQ(r.err, "alice 当月 活动汇总:\n");
  EXPECT_EQ(r.out,
            "  Commits:        4\n"
            "  Pull Requests:  1\n"
            "  Issues:         0\n"
            "  Code Reviews:   2\n"
            "  新建仓库:        1\n"
            "  新建组织:        0\n");
  // Without -d no date is sent at all, so the choice of month is left to the server.
  EXPECT_EQ(fake.requests().back().query, "");
  fake.on("GET", "/users/bob/activities", Reply{.body = R"({"commits":[{"time":5,"detail":{}}]})"});
  auto dated = run({"user", "activities", "bob", "-d", "202403"});
  EXPECT_EQ(dated.err, "bob 202403 活动汇总:\n");
  auto json = run({"--json", "user", "activities", "bob", "-d", "202403"});
  EXPECT_EQ(fake.requests().back().query, "date=202403");
  // Keys come out sorted, detail before time, and the number 5 is written as 5.0. Absent counts
  // are not filled in here, unlike in the summary.
  EXPECT_EQ(json.out, "{\n  \"commits\": [\n    {\n      \"detail\": {},\n      \"time\": 5.0\n    }\n  ]\n}\n");
  EXPECT_EQ(json.err, "");
}

using Rows = std::vector<std::vector<std::string>>;

// The rows of a printed table below its header, each as its cells split at
// blanks (no cell here holds one).
Rows table_rows(const std::string& out) {
  Rows rows;
  std::istringstream lines(out);
  std::string line;
  // Drops the header line. Extraction with >> below skips runs of blanks, so column padding does
  // not affect the cells, while a blank line would give an empty row and fail the comparison.
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream cells(line);
    std::vector<std::string> row;
    for (std::string cell; cells >> cell;) row.push_back(cell);
    rows.push_back(row);
  }
  return rows;
}

TEST_F(User, CalendarSumsTheMonths) {
  // Only a day with a score above 0 is active; the others still list their month.
  fake.on("GET", "/users/bob/calendar",
          Reply{.body = R"({"2024-03-01":{"score":2.5},"20240302":{"score":0},"2024-03-15":{"score":0.5},)"
                        R"("2024-04-10":{"score":1},"2024-04-11":{"commit_count":4},)"
                        R"("2024-05-01":{"score":-3},"2024":{"score":9}})"});
  auto r = run({"user", "calendar", "bob", "--year", "2024"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests().back().query, "year=2024");
  EXPECT_TRUE(r.out.starts_with("月份")) << r.out;
  // March has 2.5 + 0.5 = 3 points on two active days. April's day without a score adds nothing,
  // and May's -3 is not subtracted, so the total is 3 + 1 = 4 and not 1. The key 2024 names no
  // month, and its 9 appears nowhere.
  EXPECT_EQ(table_rows(r.out),
            (Rows{{"2024-03", "2", "3"}, {"2024-04", "1", "1"}, {"2024-05", "0", "0"}, {"总计", "3", "4"}}))
      << r.out;

  fake.on("GET", "/users/eve/calendar", Reply{.body = "{}"});
  auto empty = run({"user", "calendar", "eve"});
  ASSERT_EQ(empty.exit, 0) << empty.err;
  // An empty calendar still prints the total row.
  EXPECT_EQ(table_rows(empty.out), (Rows{{"总计", "0", "0"}})) << empty.out;
  // With no --year one is sent anyway; only its first two digits are checked, so the test does not
  // depend on the year it runs in.
  EXPECT_EQ(fake.requests().back().query.rfind("year=20", 0), 0u);
}

TEST_F(User, CalendarPointsAreTheShortestTextThatReadsBackWithoutAnExponent) {
  struct Case {
    const char* days;  // the answer's members
    Rows rows;
  };
  // Small and large scores must print as plain digits: 2.5e-7 as 0.00000025 and 1e11 with all its
  // zeros. The fourth case adds two months, 2.5e-7 + 1.25e-6 = 1.5e-6, and the last shows that a
  // whole sum, 2.5 + 0.5, prints as 3 without a decimal point.
  const Case cases[] = {
      {R"("2024-01-01":{"score":2.5e-7})", {{"2024-01", "1", "0.00000025"}, {"总计", "1", "0.00000025"}}},
      {R"("2024-01-01":{"score":1.25e-5})", {{"2024-01", "1", "0.0000125"}, {"总计", "1", "0.0000125"}}},
      {R"("2024-01-01":{"score":1e-9})", {{"2024-01", "1", "0.000000001"}, {"总计", "1", "0.000000001"}}},
      {R"("2024-01-01":{"score":2.5e-7},"2024-02-01":{"score":1.25e-6})",
       {{"2024-01", "1", "0.00000025"}, {"2024-02", "1", "0.00000125"}, {"总计", "2", "0.0000015"}}},
      {R"("2024-01-01":{"score":1e11})", {{"2024-01", "1", "100000000000"}, {"总计", "1", "100000000000"}}},
      {R"("2024-01-01":{"score":2.5},"2024-01-02":{"score":0.5})", {{"2024-01", "2", "3"}, {"总计", "2", "3"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    // Each case has a platform of its own, so no reply or request carries over from the one
    // before.
    FakePlatform f;
    f.on("GET", "/users/bob/calendar", Reply{.body = std::string("{") + c.days + "}"});
    auto r = run_handler({"user", "calendar", "bob", "--year", "2024"}, f);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(table_rows(r.out), c.rows) << r.out;
  }
}

TEST_F(User, ActivityDetailPrintsJsonAndTakesItsOwnRepo) {
  fake.on("GET", "/users/bob/repo-activities/commit",
          std::vector<Reply>{Reply{.body = R"([{"sha":"abc","n":1}])"}, Reply{.body = "null"}});
  auto r = run({"user", "activity-detail", "bob", "-t", "commit", "--repo", "org/x", "-d", "202601"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "[\n  {\n    \"n\": 1,\n    \"sha\": \"abc\"\n  }\n]\n");
  // The repository is sent as slug, with its slash percent-encoded so that it stays inside one
  // query value.
  EXPECT_EQ(fake.requests().back().query, "slug=org%2Fx&date=202601");
  auto null = run({"user", "activity-detail", "bob", "-t", "commit", "-r", "org/x", "-d", "202601"});
  // A null answer is printed as an empty list, so a reader of the output always gets an array.
  EXPECT_EQ(null.out, "[]\n");
  // The help names --repo once: the command's own option, not the global one.
  auto help = run({"user", "activity-detail", "--help"});
  EXPECT_NE(help.out.find("  -r, --repo <REPO>           仓库路径\n"), std::string::npos) << help.out;
  std::size_t n = 0;
  // Moving on by one character from each hit counts every occurrence.
  for (auto at = help.out.find("--repo"); at != std::string::npos; at = help.out.find("--repo", at + 1)) ++n;
  EXPECT_EQ(n, 2u) << help.out;  // the usage line and the option itself
}

TEST_F(User, RequiredOptionsAreUsageErrors) {
  auto r = run({"user", "activity-detail", "-t", "commit", "-r", "g/r"});
  // A missing required option ends with 2, whereas the empty update above, refused by the command
  // itself, ends with 1.
  EXPECT_EQ(r.exit, 2);
  EXPECT_NE(r.err.find("--date <DATE>"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace quarn::test
