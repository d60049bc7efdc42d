// Repository, git, release, build, workspace, group and user operations send
// the request their row declares.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>

#include "api/ops/build.h"
#include "api/ops/git.h"
#include "api/ops/git_settings.h"
#include "api/ops/organizations.h"
#include "api/ops/releases.h"
#include "api/ops/repositories.h"
#include "api/ops/users.h"
#include "api/ops/workspace.h"
#include "api/records/builds.h"
#include "api/records/content.h"
#include "api/records/releases.h"
#include "api/records/settings.h"
#include "test_client.h"

namespace quarn::api {
namespace {

using test::FakePlatform;
using test::Reply;
using testing::client_for;
using testing::expect_api_error;

// Sends through the fake platform: method, path, query and body as declared.
TEST(OperationRequests, SentAsDeclared) {
  // Routes carry no query string, so the two commit listings below share the first route although
  // one of them sends parameters.
  FakePlatform fake;
  fake.on("GET", "/g/r/-/git/commits", Reply{.body = "[]"});
  fake.on("GET", "/g/r/-/git/contents/a/b.txt", Reply{.body = R"({"type":"blob"})"});
  // An empty content path keeps the slash after "contents", so the root is requested as
  // "contents/".
  fake.on("GET", "/g/r/-/git/contents/", Reply{.body = R"({"type":"tree"})"});
  fake.on("GET", "/g/r", Reply{.body = "{}"});
  fake.on("GET", "/g/r/-/releases", Reply{.body = "[]"});
  // The slash in a tag name stays a path separator: "v1/rc" arrives as two segments and is not
  // escaped to "%2F".
  fake.on("GET", "/g/r/-/releases/tags/v1/rc", Reply{.body = R"({"tag_name":"v1/rc"})"});
  fake.on("POST", "/g/r/-/build/start", Reply{.body = R"({"sn":"cnb-9","success":false})"});
  fake.on("GET", "/g/r/-/build/logs", Reply{.body = "{}"});
  fake.on("GET", "/g/r/-/build/status/cnb-9", Reply{.body = "{}"});
  fake.on("GET", "/workspace/list", Reply{.body = "{}"});
  // The code 1 stands inside an answer that succeeded at the HTTP level, so delete_workspace must
  // return the record and not throw.
  fake.on("POST", "/workspace/delete", Reply{.body = R"({"code":1,"message":"no"})"});
  // The body is not valid JSON on purpose: deleting an asset must succeed without decoding the
  // answer.
  fake.on("DELETE", "/g/r/-/git/commit-assets/abc/9", Reply{.status = 200, .body = "whatever"});
  fake.on("GET", "/users/alice/pinned-repos", Reply{.body = "[]"});
  fake.on("GET", "/g/r/-/settings/pipeline", Reply{.body = "{}"});
  fake.on("GET", "/g/-/sub-groups", Reply{.body = "[]"});
  fake.on("GET", "/user", Reply{.body = R"({"username":"u"})"});
  fake.on("POST", "/g/r/-/settings/branch-protections", Reply{.body = "{}"});
  // A JSON null is a valid answer to the update, which must not fail for want of an object.
  fake.on("PATCH", "/g/r/-/settings/branch-protections/12", Reply{.body = "null"});
  ApiClient c = client_for(fake);

  // The calls run in the order of the table below, which is compared by index; a call added or
  // moved here needs its row moved too.
  list_commits(c, "g/r", ListCommitsQuery{});
  // The space in the author becomes "+", which gives "author=a+b&page=2".
  list_commits(c, "g/r", ListCommitsQuery{.author = "a b", .page = 2});
  EXPECT_EQ(get_content(c, "g/r", "a/b.txt", GetContentQuery{.ref = "dev"}).type, "blob");
  get_content(c, "g/r", "", GetContentQuery{});
  get_repo(c, "g/r");
  list_releases(c, "g/r", PageQuery{.page = 1, .page_size = 10});
  EXPECT_EQ(get_release_by_tag(c, "g/r", "v1/rc").tag_name, "v1/rc");
  BuildResult br =
      start_build(c, "g/r", StartBuildBody{.branch = "main", .env = std::map<std::string, std::string>{{"A", "1"}}});
  EXPECT_EQ(br.success, false);  // a refusal inside a success answer is a result
  list_build_logs(c, "g/r", ListBuildLogsQuery{.status = "success"});
  get_build_status(c, "g/r", "cnb-9");
  list_workspaces(c, ListWorkspacesQuery{});
  WorkspaceDeleteResult wd = delete_workspace(c, DeleteWorkspaceBody{.sn = "s"});
  // The message of the refusal is readable from the returned record, as with the build result
  // above.
  EXPECT_EQ(wd.message, "no");
  delete_commit_asset(c, "g/r", "abc", "9");
  list_user_pinned_repos(c, "alice");
  get_pipeline_settings(c, "g/r");
  list_sub_groups(c, "g", ListSubGroupsQuery{.search = "x"});
  get_user_info(c);
  // The record doubles as a request body. The rule is assigned first, yet the expected JSON begins
  // with allow_pushes, because the order comes from the record and not from the assignments.
  BranchProtection bp;
  bp.rule = "release/*";
  bp.allow_pushes = false;
  create_branch_protection(c, "g/r", bp);
  // A record with nothing set is still sent as {}, so this PATCH has a body and with it a content
  // type.
  update_branch_protection(c, "g/r", "12", BranchProtection{});

  // An empty body column means that no body was sent, and the loop below also derives the expected
  // Content-Type from it.
  struct Want {
    std::string method, target, body;
  } want[] = {
      {"GET", "/g/r/-/git/commits", ""},
      {"GET", "/g/r/-/git/commits?author=a+b&page=2", ""},
      {"GET", "/g/r/-/git/contents/a/b.txt?ref=dev", ""},
      {"GET", "/g/r/-/git/contents/", ""},
      {"GET", "/g/r", ""},
      {"GET", "/g/r/-/releases?page=1&page_size=10", ""},
      {"GET", "/g/r/-/releases/tags/v1/rc", ""},
      {"POST", "/g/r/-/build/start", R"({"branch":"main","env":{"A":"1"}})"},
      {"GET", "/g/r/-/build/logs?status=success", ""},
      {"GET", "/g/r/-/build/status/cnb-9", ""},
      {"GET", "/workspace/list", ""},
      {"POST", "/workspace/delete", R"({"sn":"s"})"},
      {"DELETE", "/g/r/-/git/commit-assets/abc/9", ""},
      {"GET", "/users/alice/pinned-repos", ""},
      {"GET", "/g/r/-/settings/pipeline", ""},
      {"GET", "/g/-/sub-groups?search=x", ""},
      {"GET", "/user", ""},
      {"POST", "/g/r/-/settings/branch-protections", R"({"allow_pushes":false,"rule":"release/*"})"},
      {"PATCH", "/g/r/-/settings/branch-protections/12", "{}"},
  };
  auto reqs = fake.requests();
  // It must stop the test here, as the loop indexes the table by the number of recorded requests.
  ASSERT_EQ(reqs.size(), std::size(want));
  for (std::size_t i = 0; i < reqs.size(); ++i) {
    EXPECT_EQ(reqs[i].method, want[i].method) << i;
    EXPECT_EQ(reqs[i].target, want[i].target) << i;
    EXPECT_EQ(reqs[i].body, want[i].body) << i;
    // A request without a body must not announce a type, and this covers the DELETE as well as the
    // GETs. One with a body, even "{}", must say application/json.
    if (want[i].body.empty()) EXPECT_FALSE(reqs[i].header("Content-Type").has_value()) << i;
    else EXPECT_EQ(reqs[i].header("Content-Type"), "application/json") << i;
  }
}

// Ignoring the body of a successful delete must not hide a failure: the status is still checked,
// and the call throws.
TEST(OperationRequests, DeleteWithoutBodyFailsOn404) {
  FakePlatform fake;
  fake.on("DELETE", "/g/r/-/git/commit-assets/abc/9", Reply{.status = 404, .body = "no asset"});
  ApiError e = expect_api_error([&] { delete_commit_asset(client_for(fake), "g/r", "abc", "9"); });
  // A 404 has its own kind, so callers can tell a missing asset from other API errors.
  EXPECT_EQ(e.kind(), ApiError::Kind::NotFound);
  // The plain text of the answer becomes the message unchanged, with no status or URL added.
  EXPECT_EQ(std::string(e.what()), "no asset");
}

}  // namespace
}  // namespace quarn::api
