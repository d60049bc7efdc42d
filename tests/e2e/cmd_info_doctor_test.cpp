// The info dashboard and the doctor checks, against the fake platform.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "e2e/cmd_fixture.h"
#include "util/text.h"

namespace {

using quarn::test::CmdFixture;
using quarn::test::Reply;

// Runs the info views and the doctor checks end to end and looks for fragments of their text or
// JSON output. Both fixtures extend the base SetUp with a default set of optional replies, so a
// test may use some, all or none of them. A test that needs a failure registers the same route
// again before its run, and the later reply takes over. Terminal output is mostly compared after
// its escape sequences are removed; JSON fragments depend on two-space indentation and sorted
// keys.
constexpr const char* kUser = "{\"id\":\"1\",\"username\":\"alice\",\"nickname\":\"Alice\",\"email\":\"a@x\"}";
// Several members drive the expected texts: status 1 is shown as archived, access "Unknown" as
// Anonymous, and the missing fork count as 0. The time is printed with the clock reading it
// carries, 11:04:05, and "undeclared" must not reach the JSON output.
constexpr const char* kRepo =
    "{\"path\":\"g/r\",\"id\":\"9\",\"visibility_level\":\"Public\",\"status\":1,\"star_count\":5,"
    "\"license\":\"MIT\",\"access\":\"Unknown\",\"stared\":true,"
    "\"last_updated_at\":{\"time\":\"2024-01-02T11:04:05+08:00\",\"valid\":true},\"undeclared\":1}";

class CmdInfo : public CmdFixture {
 protected:
  void SetUp() override {
    CmdFixture::SetUp();
    // The temporary home holds no git identity, so the name and e-mail are given for this one
    // call. The base SetUp has to come first, as it creates the repository; the empty commit then
    // gives main something to point at.
    git({"-c", "user.name=t", "-c", "user.email=t@e", "commit", "-q", "--allow-empty", "-m", "init"});
    // What the dashboard asks for; a view of one card asks for part of it, the configuration view for none.
    fake.on("GET", "/user", Reply{.body = kUser}).optional();
    fake.on("GET", "/g/r", Reply{.body = kRepo}).optional();
    fake.on("GET", "/g/r/-/git/head", Reply{.body = "{\"name\":\"main\"}"}).optional();
  }
};

TEST_F(CmdInfo, OverviewCardsWithMaskedToken) {
  // Nine characters are just enough to show four at each end: "abcdefghi" becomes "abcd…fghi",
  // hiding the "e".
  auto raw = cli({"info"}, {{"QUARN_TOKEN", "abcdefghi"}, {"NO_COLOR", "1"}});
  EXPECT_EQ(raw.exit_code, 0) << raw.err;
  std::string out = quarn::test::strip_ansi(raw.out);
  for (const char* piece : {"Username", "alice", "Public  ", "[Archived]", "Stars/Forks", "5 / 0", "MIT",
                            "2024-01-02 11:04:05", "env QUARN_TOKEN", "abcd…fghi", "Loaded in "})
    EXPECT_NE(out.find(piece), std::string::npos) << piece << "\n" << out;
  EXPECT_EQ(out.find("abcdefghi"), std::string::npos) << "the token is masked";
  EXPECT_NE(out.find("Endpoint      " + fake.base_url()), std::string::npos) << out;
}

TEST_F(CmdInfo, OverviewRightColumnStartsAtOneColumnBesideAndBelowTheLogo) {
  auto raw = cli({"info"}, {{"NO_COLOR", "1"}});
  ASSERT_EQ(raw.exit_code, 0) << raw.err;
  // Two margin columns, the 26-column logo cell, four blanks: the card text
  // begins in column 32 on logo rows, on the label rows and below them.
  std::istringstream lines(quarn::test::strip_ansi(raw.out));
  // Counts the labels found, since the loop alone would pass on output that contains none of them.
  // Seven labels on one line each give 7.
  std::size_t seen = 0;
  for (std::string line; std::getline(lines, line);) {
    for (const char* label : {"👤 USER", "Nickname", "Email", "Path", "Visibility", "License", "Stars/Forks"}) {
      auto at = line.find(label);
      if (at == std::string::npos) continue;
      // The offset from find() counts bytes, while the logo and icons may use several bytes per
      // column, so the text before the label is measured in display columns.
      EXPECT_EQ(quarn::util::display_width(line.substr(0, at)), 32u) << line;
      ++seen;
    }
  }
  EXPECT_EQ(seen, 7u) << raw.out;
}

TEST_F(CmdInfo, OverviewJsonAndFailures) {
  // At eight characters, four from each end would reveal the whole token, so it is masked
  // completely.
  auto r = cli({"info", "--json"}, {{"QUARN_TOKEN", "12345678"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"token_masked\": \"********\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"token_source\": \"env\""), std::string::npos);
  EXPECT_NE(r.out.find("\"user\": {\n    \"email\": \"a@x\",\n    \"id\": \"1\",\n    \"nickname\": \"Alice\",\n"
                       "    \"username\": \"alice\"\n  }"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("undeclared"), std::string::npos) << "undeclared members are dropped";
  // A single string result is printed bare, without JSON quotes.
  EXPECT_EQ(cli({"info", "--jq", ".auth.domain"}).out, host() + "\n");

  // Replaces the default reply of SetUp for the rest of this test.
  fake.on("GET", "/user", Reply{.status = 401, .body = "{}"});
  auto expired = cli({"info"});
  EXPECT_EQ(expired.exit_code, 1);
  auto auth = cli({"info", "auth"}, {{"NO_COLOR", "1"}});
  // The overview fails as a whole when the user cannot be read, but the auth view still succeeds
  // and shows "-" for the name.
  EXPECT_EQ(auth.exit_code, 0) << auth.err;
  EXPECT_NE(quarn::test::strip_ansi(auth.out).find("Logged in as    -\n"), std::string::npos) << auth.out;
}

TEST_F(CmdInfo, RepoViewJsonAddsBranchesAndSync) {
  auto r = cli({"info", "repo", "--json"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"current_branch\": \"main\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"default_branch\": \"main\""), std::string::npos);
  // SetUp adds the remote but never fetches, so no remote-tracking branch exists and the value is
  // null rather than a count of zero.
  EXPECT_NE(r.out.find("\"sync\": null"), std::string::npos) << "no origin/main to compare with";
  EXPECT_NE(r.out.find("\"status\": 1"), std::string::npos);
  auto text = cli({"info", "repo"}, {{"NO_COLOR", "1"}});
  EXPECT_NE(text.out.find("My Access"), std::string::npos);
  EXPECT_NE(text.out.find("Anonymous"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Archived"), std::string::npos);
}

TEST_F(CmdInfo, UserViewPrintsTheProfile) {
  fake.on("GET", "/user", Reply{.body = "{\"username\":\"alice\",\"repo_count\":3,\"stars_count\":2}"});
  auto j = cli({"info", "user", "--json"});
  // Members the reply lacks are left out, not printed as null or zero, and the keys come out
  // sorted whatever their order in the reply.
  EXPECT_EQ(j.out, "{\n  \"repo_count\": 3,\n  \"stars_count\": 2,\n  \"username\": \"alice\"\n}\n");
  auto t = cli({"info", "user"}, {{"NO_COLOR", "1"}});
  EXPECT_NE(t.out.find("Total Repos"), std::string::npos) << t.out;
}

TEST_F(CmdInfo, ConfigViewNeedsNoNetwork) {
  auto r = cli({"info", "config", "--json"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\"config_loaded\": true"), std::string::npos) << r.out;
  // The remote is configured as /g/r.git; the suffix is dropped here and in the repository path
  // below.
  EXPECT_NE(r.out.find("\"git_remote\": \"http://" + host() + "/g/r\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"git_repo\": \"g/r\""), std::string::npos);
  EXPECT_EQ(fake.request_count(), 0u);
}

// The base SetUp supplies the repository and remote that the git checks look at; unlike the info
// fixture, no commit is made.
class CmdDoctor : public CmdFixture {
 protected:
  void SetUp() override {
    CmdFixture::SetUp();
    // What the checks ask for; an offline run asks for none.
    fake.on("GET", "/", Reply{.status = 401, .body = ""}).optional();
    fake.on("GET", "/user", Reply{.body = kUser}).optional();
    fake.on("GET", "/g/r", Reply{.body = kRepo}).optional();
    fake.on("GET", "/halm/quarnctl/quarnctl/-/releases/latest", Reply{.body = "{\"tag_name\":\"v0.0.1\"}"}).optional();
  }
};

// Warnings do not affect the exit code; it depends on the number of failures, which is 0 here.
TEST_F(CmdDoctor, AllChecksPassOrWarnGivesExitZero) {
  auto r = cli({"doctor", "--json"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  // The root address answers 401 and still counts as reachable, since any answer proves the
  // connection. The length 7 is that of the fixture's token "tok-e2e", and "fake" is the
  // credential backend chosen in base_env().
  for (const char* piece :
       {"\"name\": \"API reachable\",\n      \"status\": \"ok\"", "\"detail\": \"logged in as alice\"",
        "\"detail\": \"env QUARN_TOKEN\"", "\"detail\": \"7 字符\"", "\"detail\": \"PAT 或环境变量无过期信息\"",
        "\"detail\": \"g/r\",\n      \"group\": \"API\",\n      \"name\": \"GET /{repo}\"",
        "\"detail\": \"可用 (fake)\"", "\"fail\": 0"})
    EXPECT_NE(r.out.find(piece), std::string::npos) << piece << "\n" << r.out;
  // The search stops after the "v" of the running version, so a version change does not break it.
  EXPECT_NE(r.out.find("最新版 v0.0.1（当前 v"), std::string::npos) << r.out;
}

TEST_F(CmdDoctor, AFailedCheckExitsWithOneAfterTheReport) {
  // A refused user lookup is the one failure of this run, matching the "1 fail" in the summary.
  fake.on("GET", "/user", Reply{.status = 401, .body = ""});
  auto r = cli({"doctor"}, {{"NO_COLOR", "1"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out.rfind("\n🩺  quarnctl doctor\n\n", 0), 0u) << r.out;
  // NO_COLOR removes colours but not bold, so the raw output still holds escape sequences and the
  // checks below use the stripped copy.
  EXPECT_NE(r.out.find("[\x1b[1mGit\x1b[0m]"), std::string::npos) << r.out;
  std::string plain = quarn::test::strip_ansi(r.out);
  // Names are padded to the longest one of the run ("Working tree clean", 18).
  EXPECT_NE(plain.find("\n  ✓ Git installed       git version "), std::string::npos) << plain;
  // Both names fill 18 columns plus two blanks: "Git installed" has 13 letters and takes 7 blanks,
  // "GET /user" has 9 and takes 11.
  EXPECT_NE(plain.find("\n  ✗ GET /user           "), std::string::npos) << plain;
  EXPECT_NE(plain.find("\n\n────────────────────────────────────────\n"), std::string::npos);
  EXPECT_NE(plain.find(" ok  "), std::string::npos) << plain;
  EXPECT_NE(plain.find("  1 fail"), std::string::npos) << plain;
  EXPECT_TRUE(plain.ends_with("\n\n")) << plain;
  EXPECT_EQ(r.err, "") << "no error line: the report says it all";
}

TEST_F(CmdDoctor, OfflineSkipsTheNetwork) {
  auto r = cli({"doctor", "--offline", "--json"});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(
      r.out.find("\"detail\": \"--offline\",\n      \"group\": \"Network\",\n      \"name\": \"API connectivity\""),
      std::string::npos)
      << r.out;
  // Skipped checks stay in the report with their own status instead of disappearing.
  EXPECT_NE(r.out.find("\"name\": \"GET /user\",\n      \"status\": \"skip\""), std::string::npos);
  EXPECT_EQ(fake.request_count(), 0u);
  // Without any token the auth group stops at its failure.
  auto none = cli({"doctor", "--offline", "--json"}, {{"QUARN_TOKEN", ""}});
  // The extra variables are applied after the fixture's token, so the empty value overrides it and
  // counts as no token. Being offline does not excuse this failure.
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_NE(none.out.find("未找到 token"), std::string::npos);
  // The later token checks are left out entirely, as there is nothing for them to examine.
  EXPECT_EQ(none.out.find("Token non-empty"), std::string::npos);
}

TEST_F(CmdDoctor, RepositoryAndReleaseAnswersAreReadAsTheirRecords) {
  // A repository answer that is no repository record fails the check, and a
  // release whose tag is no text cannot be compared.
  fake.on("GET", "/x/y", Reply{.body = "\"not a repository\""});
  fake.on("GET", "/halm/quarnctl/quarnctl/-/releases/latest", Reply{.body = "{\"tag_name\":7}"});
  // --repo takes precedence over the git remote, so the check asks for /x/y and not for the /g/r
  // of SetUp.
  auto r = cli({"--repo", "x/y", "doctor", "--json"});
  // The JSON string "not a repository" arrives with a success status, so the failure comes from
  // reading it as a record.
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_NE(r.out.find("\"detail\": \"x/y: JSON 解析错误"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"name\": \"GET /{repo}\",\n      \"status\": \"fail\""), std::string::npos) << r.out;
  // The numeric tag 7 is reported as a failed lookup, which is kept apart from the missing tag
  // tested next.
  EXPECT_NE(r.out.find("\"detail\": \"查询失败："), std::string::npos) << r.out;
  // A release without a tag.
  fake.on("GET", "/halm/quarnctl/quarnctl/-/releases/latest", Reply{.body = "{}"});
  EXPECT_NE(cli({"doctor", "--json"}).out.find("\"detail\": \"release 无 tag_name\""), std::string::npos);
}

}  // namespace
