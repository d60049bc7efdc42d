// The user group run by the main body, against the fake platform.
#include <gtest/gtest.h>

#include <string>

#include "e2e/cmd_fixture.h"

namespace {

using quarn::test::CmdFixture;
using quarn::test::Reply;

// Checks the user commands by their output and by the requests the fake platform recorded. Each
// test registers its replies before the run, then looks at the path, query or header that was
// sent; the update test expects no request at all.
class CmdUser : public CmdFixture {};

TEST_F(CmdUser, MeShowsTheProfileWithTheToken) {
  fake.on("GET", "/user", Reply{.body = R"({"username":"dev01","nickname":"Dev","repo_count":2})"});
  auto r = cli({"user", "me"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("@dev01  (Dev)\n", 0), 0u) << r.out;
  // The reply has no public count, and the missing number is shown as 0.
  EXPECT_NE(r.out.find("    Repos        2 (public 0)\n"), std::string::npos) << r.out;
  EXPECT_EQ(fake.requests().at(0).header("Authorization").value_or(""), "Bearer tok-e2e");
}

TEST_F(CmdUser, UpdateWithoutFieldsFailsBeforeAnyRequest) {
  auto r = cli({"user", "update"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "错误: 至少需要提供一个待更新字段（如 --nickname / --bio / --company 等）\n\n");
  EXPECT_EQ(fake.request_count(), 0u);
}

// --repo after activity-detail is the command's own: the platform and the
// repository in focus stay those of the git remote.
TEST_F(CmdUser, ActivityDetailTakesItsOwnRepo) {
  fake.on("GET", "/users/bob/repo-activities/pr", Reply{.body = "[]"});
  auto r = cli({"user", "activity-detail", "bob", "-t", "pr", "--repo", "other/x", "-d", "202601"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "[]\n");
  // The slash in other/x must be escaped as %2F to travel inside the query.
  EXPECT_EQ(fake.requests().at(0).query, "slug=other%2Fx&date=202601");
  // Without a user name the command line itself is wrong, hence exit 2 rather than 1.
  auto missing = cli({"user", "activity-detail", "-t", "pr", "-d", "202601"});
  EXPECT_EQ(missing.exit_code, 2);
}

TEST_F(CmdUser, FollowersOfTheSignedInUser) {
  fake.on("GET", "/user", Reply{.body = R"({"username":"alice"})"});
  fake.on("GET", "/users/alice/followers", Reply{.body = "[]"});
  auto r = cli({"user", "followers"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "没有找到粉丝\n");
  // Request 0 asked /user for the name; alice from that reply builds the path of request 1.
  EXPECT_EQ(fake.requests().at(1).query, "page=1&page_size=100");
}

}  // namespace
