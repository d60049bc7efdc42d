// Every operation builds the request its row declares.
#include <gtest/gtest.h>

#include <functional>

#include "api/ops/all.h"
#include "api/records/builds.h"
#include "api/records/content.h"
#include "api/records/git.h"
#include "api/records/issues.h"
#include "api/records/pulls.h"
#include "api/records/releases.h"
#include "api/records/repos.h"
#include "api/records/settings.h"
#include "api/records/users.h"
#include "test_client.h"

namespace quarn::api {
namespace {

using testing::client_for;
using testing::expect_api_error;
using test::FakePlatform;
using test::Reply;

// Tests the API operations in three steps: the URL that url() yields, the text of query and body
// records, and the requests that arrive at a FakePlatform when the operations are called. The
// first two steps compare strings and send nothing; the URL test reads this one constant client.
// Each sending test registers its replies, builds a client from its own fake, makes the calls and
// then reads back what the fake recorded. Recorded requests are matched with the expected rows by
// position, so the calls and the rows must stay in the same order.
const ApiClient kClient = create_api_client("https://api.x.com/", "https://x.com/", "", "g/r");

// Label names are escaped as one segment ("bug fix" gives bug%20fix, "x#y" gives x%23y), while
// repository paths, refs, file paths and tags keep their slashes, as in commits/feature/x. Numbers
// passed as strings go in untouched, so "007" keeps its zeros, and the integer -3 is written
// without a range check. An empty content path leaves the URL ending in "contents/".
TEST(OperationUrls, EveryRowFillsItsTemplate) {
  const ApiClient& c = kClient;
  // The got strings are computed while the array is being built, so a row whose url() throws ends
  // the test before the first comparison.
  struct Case {
    std::string got, want;
  } cases[] = {
      {create_label.url(c, "g/r"), "https://api.x.com/g/r/-/labels"},
      {list_labels.url(c, "g/sub/r"), "https://api.x.com/g/sub/r/-/labels"},
      {update_label.url(c, "g/r", "bug fix"), "https://api.x.com/g/r/-/labels/bug%20fix"},
      {get_pipeline_settings.url(c, "g/r"), "https://api.x.com/g/r/-/settings/pipeline"},
      {list_user_pinned_repos.url(c, "alice"), "https://api.x.com/users/alice/pinned-repos"},
      {get_repo.url(c, "g/r"), "https://api.x.com/g/r"},
      {list_sub_groups.url(c, "g/sub"), "https://api.x.com/g/sub/-/sub-groups"},
      {get_commit.url(c, "g/r", "feature/x"), "https://api.x.com/g/r/-/git/commits/feature/x"},
      {get_content.url(c, "g/r", "src/main.rs"), "https://api.x.com/g/r/-/git/contents/src/main.rs"},
      {get_content.url(c, "g/r", ""), "https://api.x.com/g/r/-/git/contents/"},
      {list_commits.url(c, "g/r"), "https://api.x.com/g/r/-/git/commits"},
      {delete_commit_asset.url(c, "g/r", "abc", "9"), "https://api.x.com/g/r/-/git/commit-assets/abc/9"},
      {list_commit_assets.url(c, "g/r", "abc"), "https://api.x.com/g/r/-/git/commit-assets/abc"},
      {get_head.url(c, "g/r"), "https://api.x.com/g/r/-/git/head"},
      {list_pulls.url(c, "g/r"), "https://api.x.com/g/r/-/pulls"},
      {get_pull.url(c, "g/r", "007"), "https://api.x.com/g/r/-/pulls/007"},
      {update_pull.url(c, "g/r", "7"), "https://api.x.com/g/r/-/pulls/7"},
      {list_pull_assignees.url(c, "g/r", "7"), "https://api.x.com/g/r/-/pulls/7/assignees"},
      {add_pull_assignees.url(c, "g/r", "7"), "https://api.x.com/g/r/-/pulls/7/assignees"},
      {remove_pull_assignees.url(c, "g/r", "7"), "https://api.x.com/g/r/-/pulls/7/assignees"},
      {list_pull_comments.url(c, "g/r", "7"), "https://api.x.com/g/r/-/pulls/7/comments"},
      {create_pull_comment.url(c, "g/r", "7"), "https://api.x.com/g/r/-/pulls/7/comments"},
      {list_pull_labels.url(c, "g/r", -3), "https://api.x.com/g/r/-/pulls/-3/labels"},
      {set_pull_labels.url(c, "g/r", "7"), "https://api.x.com/g/r/-/pulls/7/labels"},
      {add_pull_labels.url(c, "g/r", "7"), "https://api.x.com/g/r/-/pulls/7/labels"},
      {clear_pull_labels.url(c, "g/r", "7"), "https://api.x.com/g/r/-/pulls/7/labels"},
      {remove_pull_label.url(c, "g/r", "7", "x#y"), "https://api.x.com/g/r/-/pulls/7/labels/x%23y"},
      {list_issues.url(c, "g/r"), "https://api.x.com/g/r/-/issues"},
      {get_issue.url(c, "g/r", 12), "https://api.x.com/g/r/-/issues/12"},
      {update_issue.url(c, "g/r", 12), "https://api.x.com/g/r/-/issues/12"},
      {list_issue_comments.url(c, "g/r", 12), "https://api.x.com/g/r/-/issues/12/comments"},
      {create_issue_comment.url(c, "g/r", 12), "https://api.x.com/g/r/-/issues/12/comments"},
      {update_issue_comment.url(c, "g/r", 12, 345), "https://api.x.com/g/r/-/issues/12/comments/345"},
      {add_issue_assignees.url(c, "g/r", "012"), "https://api.x.com/g/r/-/issues/012/assignees"},
      {set_issue_assignees.url(c, "g/r", "12"), "https://api.x.com/g/r/-/issues/12/assignees"},
      {remove_issue_assignees.url(c, "g/r", "12"), "https://api.x.com/g/r/-/issues/12/assignees"},
      {list_user_issues.url(c), "https://api.x.com/user/issues"},
      {get_user_info.url(c), "https://api.x.com/user"},
      {list_releases.url(c, "g/r"), "https://api.x.com/g/r/-/releases"},
      {get_latest_release.url(c, "g/r"), "https://api.x.com/g/r/-/releases/latest"},
      {get_release_by_tag.url(c, "g/r", "v1/rc"), "https://api.x.com/g/r/-/releases/tags/v1/rc"},
      {update_release.url(c, "g/r", "5"), "https://api.x.com/g/r/-/releases/5"},
      {delete_release.url(c, "g/r", "5"), "https://api.x.com/g/r/-/releases/5"},
      {delete_release_asset.url(c, "g/r", "5", "6"), "https://api.x.com/g/r/-/releases/5/assets/6"},
      {start_build.url(c, "g/r"), "https://api.x.com/g/r/-/build/start"},
      {list_build_logs.url(c, "g/r"), "https://api.x.com/g/r/-/build/logs"},
      {get_build_status.url(c, "g/r", "cnb-1-2"), "https://api.x.com/g/r/-/build/status/cnb-1-2"},
      {list_workspaces.url(c), "https://api.x.com/workspace/list"},
      {delete_workspace.url(c), "https://api.x.com/workspace/delete"},
  };
  // EXPECT lets the loop go on after a mismatch, so one run reports each wrong row; the two
  // printed URLs are what identifies it.
  for (const auto& cs : cases) EXPECT_EQ(cs.got, cs.want);
}

// Turns a query record into the text that follows "?" in a URL: query_pairs lists the members that
// are set and form_encode joins and escapes them. The auto parameter makes it a template, so one
// helper serves the different record types below.
std::string q(const auto& query) { return form_encode(query_pairs(query)); }

// Designated initialisers must follow declaration order in C++, so the initialisers here read in
// the same order as the expected text. Reordering members of a record changes the query string,
// and may stop these lines from compiling.
TEST(OperationQueries, MembersInDeclarationOrderAbsentOnesLeftOut) {
  // A record with nothing set gives an empty string; in SentAsDeclared the matching request then
  // has no "?" either.
  EXPECT_EQ(q(ListLabelsQuery{}), "");
  // Query values use form encoding, where a space becomes "+"; in a URL path the same space is
  // written %20.
  EXPECT_EQ(q(ListLabelsQuery{.keyword = "a b"}), "keyword=a+b");
  EXPECT_EQ(q(ListLabelsQuery{.page = 2, .page_size = 30, .keyword = "k"}), "page=2&page_size=30&keyword=k");
  // Zero is a set value and is written; a member is left out for being unset, not for being 0.
  // This record also declares search ahead of the page members, unlike ListLabelsQuery, where
  // keyword comes last.
  EXPECT_EQ(q(ListSubGroupsQuery{.search = "s", .page = 1, .page_size = 0}), "search=s&page=1&page_size=0");
  // A negative page goes out as given: the encoding does no range check.
  EXPECT_EQ(q(ListCommitsQuery{.sha = "m", .until = "u", .page = -1, .page_size = 100}),
            "sha=m&until=u&page=-1&page_size=100");
  EXPECT_EQ(q(ListPullsQuery{.page = 1, .page_size = 30, .state = "open"}), "page=1&page_size=30&state=open");
  // An explicit nullopt leaves no key behind, not even an empty "labels_operator=". The leading
  // minus of the sort order needs no escape.
  EXPECT_EQ(q(ListPullsQuery{.labels_operator = std::nullopt, .base_ref = "main", .order_by = "-created"}),
            "base_ref=main&order_by=-created");
  // Several authors travel as one value, so the comma between them is escaped to %2C.
  EXPECT_EQ(q(ListIssuesQuery{.page = 1, .keyword = "k", .authors = "a,b", .close_time_end = "e"}),
            "page=1&keyword=k&authors=a%2Cb&close_time_end=e");
  EXPECT_EQ(q(ListUserIssuesQuery{.page_size = 5, .filter = "assigned", .created_time_end = "x"}),
            "page_size=5&filter=assigned&created_time_end=x");
  EXPECT_EQ(q(ListIssueCommentsQuery{.sort = "desc", .page = 2, .page_size = 9}), "sort=desc&page=2&page_size=9");
  EXPECT_EQ(q(PageQuery{.page = 3}), "page=3");
  EXPECT_EQ(q(ListBuildLogsQuery{.sn = "cnb-1"}), "sn=cnb-1");
  EXPECT_EQ(q(ListBuildLogsQuery{.event = "push", .page = 2, .sha = "abc"}), "event=push&page=2&sha=abc");
  // The slash of a repository path is escaped to %2F as a query value, though the same "g/r" keeps
  // its slash inside a URL path.
  EXPECT_EQ(q(ListWorkspacesQuery{.end = "e", .page = 1, .page_size = 2, .slug = "g/r"}),
            "end=e&page=1&page_size=2&slug=g%2Fr");
  // Compare get_commit above, where the ref "feature/x" stands in the path with its slash
  // unescaped.
  EXPECT_EQ(q(GetContentQuery{.ref = "feature/x"}), "ref=feature%2Fx");
}

// The comparison is on exact text, so added whitespace or a changed member order fails it. The
// rows keep three states apart: an unset member is absent, while an empty container and false are
// set values and are written.
TEST(OperationBodies, CompactJsonInDeclarationOrder) {
  EXPECT_EQ(encode_body(CreateLabelBody{.name = "bug"}), R"({"name":"bug"})");
  EXPECT_EQ(encode_body(UpdateLabelBody{.new_name = "b"}), R"({"new_name":"b"})");
  // A body with no member set is still a JSON object, "{}", and not an empty string.
  EXPECT_EQ(encode_body(UpdatePullBody{}), "{}");
  EXPECT_EQ(encode_body(UpdatePullBody{.body = "x", .title = "t"}), R"({"body":"x","title":"t"})");
  // An engaged but empty list is written as [], which differs from the unset list in the next
  // line. set_pull_labels relies on this to send an empty set of labels.
  EXPECT_EQ(encode_body(LabelNamesBody{.labels = std::vector<std::string>{}}), R"({"labels":[]})");
  EXPECT_EQ(encode_body(LabelNamesBody{}), "{}");
  EXPECT_EQ(encode_body(AssigneesBody{.assignees = std::vector<std::string>{"a", "b"}}), R"({"assignees":["a","b"]})");
  // false must not be mistaken for unset: dropping it would make it impossible to switch work_mode
  // off explicitly.
  EXPECT_EQ(encode_body(CreateCommentBody{.body = "hi", .work_mode = false}), R"({"body":"hi","work_mode":false})");
  EXPECT_EQ(encode_body(UpdateIssueBody{.invisible = false}), R"({"invisible":false})");
  EXPECT_EQ(encode_body(UpdateIssueBody{.body = "b", .state = "closed", .title = "t"}),
            R"({"body":"b","state":"closed","title":"t"})");
  EXPECT_EQ(encode_body(UpdateCommentBody{.body = "c"}), R"({"body":"c"})");
  EXPECT_EQ(encode_body(UpdateReleaseBody{.draft = false}), R"({"draft":false})");
  EXPECT_EQ(encode_body(StartBuildBody{}), "{}");
  EXPECT_EQ(encode_body(StartBuildBody{.event = "api_trigger", .sha = "abc"}), R"({"event":"api_trigger","sha":"abc"})");
  // The same rule holds one level down: an empty map becomes {}, and the nested record writes its
  // own false.
  EXPECT_EQ(encode_body(StartBuildBody{.env = std::map<std::string, std::string>{}, .npc = StartBuildNpc{.workMode = false}}),
            R"({"env":{},"npc":{"workMode":false}})");
  // A nested record that is present but has nothing set still yields its key with an empty object,
  // unlike StartBuildBody{} above, which has no npc key.
  EXPECT_EQ(encode_body(StartBuildBody{.npc = StartBuildNpc{}}), R"({"npc":{}})");
  // Keys are the member names as spelled, camel case included, so renaming pipelineId would change
  // the JSON sent.
  EXPECT_EQ(encode_body(DeleteWorkspaceBody{.pipelineId = "p", .sn = "s"}), R"({"pipelineId":"p","sn":"s"})");
  EXPECT_EQ(encode_body(TransferBody{.source = "a", .target = "b"}), R"({"source":"a","target":"b"})");
  EXPECT_EQ(encode_body(MemberAccessBody{.access_level = "Developer", .is_outside_collaborator = false}),
            R"({"access_level":"Developer","is_outside_collaborator":false})");
}

// Sends through the fake platform: method, path, query and body as declared.
TEST(OperationRequests, SentAsDeclared) {
  // Replies have to be registered before the calls below, since each call sends its request at
  // once.
  FakePlatform fake;
  // Routes are keyed by method and path without the query, so this one entry answers both
  // list_commits calls. The reply must have the shape the operation decodes: an array for lists,
  // an object for single records.
  fake.on("GET", "/g/r/-/git/commits", Reply{.body = "[]"});
  fake.on("GET", "/g/r/-/git/contents/a/b.txt", Reply{.body = R"({"type":"blob"})"});
  // An empty content path asks for this route with its trailing slash, separate from the file
  // route above.
  fake.on("GET", "/g/r/-/git/contents/", Reply{.body = R"({"type":"tree"})"});
  fake.on("GET", "/g/r", Reply{.body = "{}"});
  fake.on("GET", "/g/r/-/releases", Reply{.body = "[]"});
  fake.on("GET", "/g/r/-/releases/tags/v1/rc", Reply{.body = R"({"tag_name":"v1/rc"})"});
  fake.on("POST", "/g/r/-/build/start", Reply{.body = R"({"sn":"cnb-9","success":false})"});
  fake.on("GET", "/g/r/-/build/logs", Reply{.body = "{}"});
  fake.on("GET", "/g/r/-/build/status/cnb-9", Reply{.body = "{}"});
  fake.on("GET", "/workspace/list", Reply{.body = "{}"});
  fake.on("POST", "/workspace/delete", Reply{.body = R"({"code":1,"message":"no"})"});
  // The text is not JSON, so the call passes only if delete_commit_asset leaves a successful
  // answer unparsed.
  fake.on("DELETE", "/g/r/-/git/commit-assets/abc/9", Reply{.status = 200, .body = "whatever"});
  fake.on("GET", "/users/alice/pinned-repos", Reply{.body = "[]"});
  fake.on("GET", "/g/r/-/settings/pipeline", Reply{.body = "{}"});
  fake.on("GET", "/g/-/sub-groups", Reply{.body = "[]"});
  fake.on("GET", "/user", Reply{.body = R"({"username":"u"})"});
  ApiClient c = client_for(fake);

  // From here on the order of calls is the order of the rows in want; a call added, removed or
  // moved needs the same change there.
  list_commits(c, "g/r", ListCommitsQuery{});
  list_commits(c, "g/r", ListCommitsQuery{.author = "a b", .page = 2});
  // Checking type shows that the answer is decoded into the returned record, besides the request
  // being right.
  EXPECT_EQ(get_content(c, "g/r", "a/b.txt", GetContentQuery{.ref = "dev"}).type, "blob");
  get_content(c, "g/r", "", GetContentQuery{});
  get_repo(c, "g/r");
  list_releases(c, "g/r", PageQuery{.page = 1, .page_size = 10});
  EXPECT_EQ(get_release_by_tag(c, "g/r", "v1/rc").tag_name, "v1/rc");
  // The map becomes a nested object in the body: {"branch":"main","env":{"A":"1"}}.
  BuildResult br = start_build(c, "g/r", StartBuildBody{.branch = "main", .env = std::map<std::string, std::string>{{"A", "1"}}});
  EXPECT_EQ(br.success, false);  // a refusal inside a success answer is a result
  list_build_logs(c, "g/r", ListBuildLogsQuery{.status = "success"});
  get_build_status(c, "g/r", "cnb-9");
  list_workspaces(c, ListWorkspacesQuery{});
  // The reply carries code 1, yet the call returns normally and the message is read from the
  // result, as with start_build.
  WorkspaceDeleteResult wd = delete_workspace(c, DeleteWorkspaceBody{.sn = "s"});
  EXPECT_EQ(wd.message, "no");
  delete_commit_asset(c, "g/r", "abc", "9");
  list_user_pinned_repos(c, "alice");
  get_pipeline_settings(c, "g/r");
  list_sub_groups(c, "g", ListSubGroupsQuery{.search = "x"});
  get_user_info(c);

  // The target is path and query together, as the fake received them. An empty body means that no
  // body may be sent.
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
  };
  auto reqs = fake.requests();
  // ASSERT is needed here: with more requests than rows, the loop below would read past the end of
  // want.
  ASSERT_EQ(reqs.size(), std::size(want));
  for (std::size_t i = 0; i < reqs.size(); ++i) {
    // The streamed index names the failing row, counted from 0 in the order of the calls.
    EXPECT_EQ(reqs[i].method, want[i].method) << i;
    EXPECT_EQ(reqs[i].target, want[i].target) << i;
    EXPECT_EQ(reqs[i].body, want[i].body) << i;
    // The header goes with the body: the GETs and the bodyless DELETE must have no Content-Type,
    // while the two POSTs must declare application/json.
    if (want[i].body.empty())
      EXPECT_FALSE(reqs[i].header("Content-Type").has_value()) << i;
    else
      EXPECT_EQ(reqs[i].header("Content-Type"), "application/json") << i;
  }
}

// Same method as SentAsDeclared, for the rows that change labels, pulls and issues. Here several
// operations share one path and differ by HTTP method alone, so a wrong method would get another
// route's reply or none.
TEST(OperationRequests, LabelPullAndIssueRowsSentAsDeclared) {
  FakePlatform fake;
  // One label serves both as a single object and, wrapped in brackets, as a list of one.
  const std::string label = R"({"id":"1","name":"bug","color":"f00"})";
  fake.on("POST", "/g/r/-/labels", Reply{.body = label});
  fake.on("GET", "/g/r/-/labels", Reply{.body = "[" + label + "]"});
  // The route is written in its escaped form, since the fake is expected to match the path as
  // sent, without decoding %20.
  fake.on("PATCH", "/g/r/-/labels/old%20name", Reply{.body = label});
  fake.on("GET", "/g/r/-/pulls", Reply{.body = "[]"});
  fake.on("GET", "/g/r/-/pulls/007", Reply{.body = "{}"});
  fake.on("PATCH", "/g/r/-/pulls/7", Reply{.body = "{}"});
  fake.on("GET", "/g/r/-/pulls/7/assignees", Reply{.body = R"([{"username":"a"}])"});
  fake.on("POST", "/g/r/-/pulls/7/assignees", Reply{.body = "{}"});
  fake.on("DELETE", "/g/r/-/pulls/7/assignees", Reply{.body = "{}"});
  fake.on("GET", "/g/r/-/pulls/7/comments", Reply{.body = "[]"});
  fake.on("POST", "/g/r/-/pulls/7/comments", Reply{.body = "{}"});
  fake.on("GET", "/g/r/-/pulls/7/labels", Reply{.body = "[]"});
  fake.on("PUT", "/g/r/-/pulls/7/labels", Reply{.body = label});
  fake.on("POST", "/g/r/-/pulls/7/labels", Reply{.body = label});
  // A 204 answer has no content, so clear_pull_labels has to succeed without anything to parse.
  fake.on("DELETE", "/g/r/-/pulls/7/labels", Reply{.status = 204});
  fake.on("DELETE", "/g/r/-/pulls/7/labels/x%23y", Reply{.body = label});
  fake.on("GET", "/g/r/-/issues", Reply{.body = "[]"});
  fake.on("GET", "/g/r/-/issues/12", Reply{.body = "{}"});
  fake.on("PATCH", "/g/r/-/issues/12", Reply{.body = "{}"});
  fake.on("GET", "/g/r/-/issues/12/comments", Reply{.body = "[]"});
  fake.on("POST", "/g/r/-/issues/12/comments", Reply{.body = "{}"});
  fake.on("PATCH", "/g/r/-/issues/12/comments/345", Reply{.body = "{}"});
  fake.on("POST", "/g/r/-/issues/12/assignees", Reply{.body = "{}"});
  fake.on("PATCH", "/g/r/-/issues/12/assignees", Reply{.body = "{}"});
  fake.on("DELETE", "/g/r/-/issues/12/assignees", Reply{.body = "{}"});
  fake.on("GET", "/user/issues", Reply{.body = "[]"});
  ApiClient c = client_for(fake);
  // Shared by the five calls that add, set or remove assignees, each of which must send
  // {"assignees":["a"]}.
  const AssigneesBody who{.assignees = std::vector<std::string>{"a"}};

  EXPECT_EQ(create_label(c, "g/r", CreateLabelBody{.name = "bug"}).name, "bug");
  // The reply holds one label whatever page_size says; the size shows that the array was decoded.
  EXPECT_EQ(list_labels(c, "g/r", ListLabelsQuery{.page = 1, .page_size = 2, .keyword = "k"}).size(), 1u);
  update_label(c, "g/r", "old name", UpdateLabelBody{.new_name = "new"});
  list_pulls(c, "g/r", ListPullsQuery{});
  // The number is passed as text and must arrive as /pulls/007, not shortened to 7.
  get_pull(c, "g/r", "007");
  update_pull(c, "g/r", "7", UpdatePullBody{.title = "t"});
  EXPECT_EQ(list_pull_assignees(c, "g/r", "7").at(0).username, "a");
  add_pull_assignees(c, "g/r", "7", who);
  // A DELETE that carries a body: it names the assignees to take off, so dropping the body would
  // lose whom the call is about.
  remove_pull_assignees(c, "g/r", "7", who);
  list_pull_comments(c, "g/r", "7", PageQuery{.page = 1, .page_size = 5});
  create_pull_comment(c, "g/r", "7", CreateCommentBody{.body = "hi"});
  // This operation gets its number as an integer, unlike its neighbours; both forms give /pulls/7.
  // The empty PageQuery adds no "?".
  list_pull_labels(c, "g/r", 7, PageQuery{});
  // Sends PUT with {"labels":[]}, whereas clear_pull_labels below reaches the same path with
  // DELETE and no body.
  set_pull_labels(c, "g/r", "7", LabelNamesBody{.labels = std::vector<std::string>{}});
  add_pull_labels(c, "g/r", "7", LabelNamesBody{.labels = std::vector<std::string>{"bug"}});
  clear_pull_labels(c, "g/r", "7");
  // The "#" must arrive as %23. Left bare it would start a URL fragment, which is not sent, and
  // the request would name the label "x".
  remove_pull_label(c, "g/r", "7", "x#y");
  list_issues(c, "g/r", ListIssuesQuery{.state = "open"});
  get_issue(c, "g/r", 12);
  // A lone false still has to reach the platform as {"invisible":false}.
  update_issue(c, "g/r", 12, UpdateIssueBody{.invisible = false});
  list_issue_comments(c, "g/r", 12, ListIssueCommentsQuery{.sort = "asc", .page = 1, .page_size = 3});
  create_issue_comment(c, "g/r", 12, CreateCommentBody{.work_mode = true});
  update_issue_comment(c, "g/r", 12, 345, UpdateCommentBody{.body = "e"});
  add_issue_assignees(c, "g/r", "12", who);
  // Setting issue assignees is a PATCH, while setting pull labels is a PUT; the verb belongs to
  // the row and does not follow from the name.
  set_issue_assignees(c, "g/r", "12", who);
  remove_issue_assignees(c, "g/r", "12", who);
  list_user_issues(c, ListUserIssuesQuery{.filter = "created"});

  // One row for each call above, in call order; rows on the same path differ in method, body or
  // both.
  struct Want {
    std::string method, target, body;
  } want[] = {
      {"POST", "/g/r/-/labels", R"({"name":"bug"})"},
      {"GET", "/g/r/-/labels?page=1&page_size=2&keyword=k", ""},
      {"PATCH", "/g/r/-/labels/old%20name", R"({"new_name":"new"})"},
      {"GET", "/g/r/-/pulls", ""},
      {"GET", "/g/r/-/pulls/007", ""},
      {"PATCH", "/g/r/-/pulls/7", R"({"title":"t"})"},
      {"GET", "/g/r/-/pulls/7/assignees", ""},
      {"POST", "/g/r/-/pulls/7/assignees", R"({"assignees":["a"]})"},
      {"DELETE", "/g/r/-/pulls/7/assignees", R"({"assignees":["a"]})"},
      {"GET", "/g/r/-/pulls/7/comments?page=1&page_size=5", ""},
      {"POST", "/g/r/-/pulls/7/comments", R"({"body":"hi"})"},
      {"GET", "/g/r/-/pulls/7/labels", ""},
      {"PUT", "/g/r/-/pulls/7/labels", R"({"labels":[]})"},
      {"POST", "/g/r/-/pulls/7/labels", R"({"labels":["bug"]})"},
      {"DELETE", "/g/r/-/pulls/7/labels", ""},
      {"DELETE", "/g/r/-/pulls/7/labels/x%23y", ""},
      {"GET", "/g/r/-/issues?state=open", ""},
      {"GET", "/g/r/-/issues/12", ""},
      {"PATCH", "/g/r/-/issues/12", R"({"invisible":false})"},
      {"GET", "/g/r/-/issues/12/comments?sort=asc&page=1&page_size=3", ""},
      {"POST", "/g/r/-/issues/12/comments", R"({"work_mode":true})"},
      {"PATCH", "/g/r/-/issues/12/comments/345", R"({"body":"e"})"},
      {"POST", "/g/r/-/issues/12/assignees", R"({"assignees":["a"]})"},
      {"PATCH", "/g/r/-/issues/12/assignees", R"({"assignees":["a"]})"},
      {"DELETE", "/g/r/-/issues/12/assignees", R"({"assignees":["a"]})"},
      {"GET", "/user/issues?filter=created", ""},
  };
  auto reqs = fake.requests();
  // Stops the test on a count mismatch, which keeps the index within want.
  ASSERT_EQ(reqs.size(), std::size(want));
  for (std::size_t i = 0; i < reqs.size(); ++i) {
    EXPECT_EQ(reqs[i].method, want[i].method) << i;
    EXPECT_EQ(reqs[i].target, want[i].target) << i;
    EXPECT_EQ(reqs[i].body, want[i].body) << i;
  }
}

// A 502 on a GET is tried again without the caller noticing, while a 502 on a POST is reported at
// once, because repeating a POST could apply the change twice.
TEST(OperationRequests, OnlyGetsAreRetried) {
  FakePlatform fake;
  // The replies are served in turn: the first request gets 502 and the second gets "{}".
  fake.on("GET", "/g/r/-/pulls/1", std::vector<Reply>{{.status = 502}, {.body = "{}"}});
  fake.on("POST", "/g/r/-/pulls/1/labels", Reply{.status = 502, .body = "bad gateway"});
  ApiClient c = client_for(fake);
  // Has to return normally; an exception here would mean that the 502 was not retried, and would
  // fail the test.
  get_pull(c, "g/r", "1");
  ApiError e = expect_api_error([&] { add_pull_labels(c, "g/r", "1", LabelNamesBody{}); });
  EXPECT_EQ(e.status(), 502);
  // Two requests for the GET and one for the POST make 3; a retried POST would raise the count.
  EXPECT_EQ(fake.request_count(), 3u);
}

// Ignoring the content of a successful answer must not mean ignoring the status: a 404 still
// becomes an ApiError of kind NotFound.
TEST(OperationRequests, DeleteWithoutBodyFailsOn404) {
  FakePlatform fake;
  fake.on("DELETE", "/g/r/-/git/commit-assets/abc/9", Reply{.status = 404, .body = "no asset"});
  ApiError e = expect_api_error([&] { delete_commit_asset(client_for(fake), "g/r", "abc", "9"); });
  EXPECT_EQ(e.kind(), ApiError::Kind::NotFound);
  // For this 404 the message is the answer's text alone, with no status added.
  EXPECT_EQ(std::string(e.what()), "no asset");
}

}  // namespace
}  // namespace quarn::api
