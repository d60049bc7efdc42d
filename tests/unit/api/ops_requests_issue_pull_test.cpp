// Label, pull request and issue operations send the request their row declares.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "api/ops/common.h"
#include "api/ops/issues.h"
#include "api/ops/pulls.h"
#include "api/ops/repo_labels.h"
#include "api/records/issues.h"
#include "api/records/pulls.h"
#include "api/records/users.h"
#include "test_client.h"

namespace quarn::api {
namespace {

using test::FakePlatform;
using test::Reply;
using testing::client_for;
using testing::expect_api_error;

// Registers an answer for each method and path in the fake platform, calls the operations one
// after another, and then compares the recorded requests with a table row by row. Routes are
// registered without a query string, so queries are checked only through the recorded targets. A
// second test lets a GET and a POST meet a failing answer and tells by the total number of
// requests which of them was sent again.
TEST(OperationRequests, LabelPullAndIssueRowsSentAsDeclared) {
  FakePlatform fake;
  // One object serves the label routes; the list route wraps it in an array, which is why
  // list_labels must return exactly one entry.
  const std::string label = R"({"id":"1","name":"bug","color":"f00"})";
  fake.on("POST", "/g/r/-/labels", Reply{.body = label});
  fake.on("GET", "/g/r/-/labels", Reply{.body = "[" + label + "]"});
  // Routes are registered in escaped form: the name "old name" has to arrive as "old%20name" to
  // meet this answer.
  fake.on("PATCH", "/g/r/-/labels/old%20name", Reply{.body = label});
  fake.on("GET", "/g/r/-/pulls", Reply{.body = "[]"});
  // The pull number is passed as text here and must keep its leading zeros, so "007" is not turned
  // into 7.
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
  // A 204 answer carries no content, so clear_pull_labels has to succeed without anything to
  // decode.
  fake.on("DELETE", "/g/r/-/pulls/7/labels", Reply{.status = 204});
  // Left unescaped, "#" would start a URL fragment and cut the name to "x", so the request would
  // name another label.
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
  // Shared by the calls that add, set and remove assignees; the removals therefore send a DELETE
  // that has a body.
  const AssigneesBody who{.assignees = std::vector<std::string>{"a"}};

  // From here on the order of the calls matters, because the table below is compared by index. A
  // new call needs its row at the same position.
  EXPECT_EQ(create_label(c, "g/r", CreateLabelBody{.name = "bug"}).name, "bug");
  EXPECT_EQ(list_labels(c, "g/r", ListLabelsQuery{.page = 1, .page_size = 2, .keyword = "k"}).size(), 1u);
  update_label(c, "g/r", "old name", UpdateLabelBody{.new_name = "new"});
  list_pulls(c, "g/r", ListPullsQuery{});
  get_pull(c, "g/r", "007");
  update_pull(c, "g/r", "7", UpdatePullBody{.title = "t"});
  EXPECT_EQ(list_pull_assignees(c, "g/r", "7").at(0).username, "a");
  add_pull_assignees(c, "g/r", "7", who);
  remove_pull_assignees(c, "g/r", "7", who);
  list_pull_comments(c, "g/r", "7", PageQuery{.page = 1, .page_size = 5});
  create_pull_comment(c, "g/r", "7", CreateCommentBody{.body = "hi"});
  // This call takes the pull number as an integer, unlike the neighbouring pull calls that take
  // text; the path is the same either way.
  list_pull_labels(c, "g/r", 7, PageQuery{});
  // Replacing the labels with an empty list still sends {"labels":[]}, not an empty object.
  set_pull_labels(c, "g/r", "7", LabelNamesBody{.labels = std::vector<std::string>{}});
  add_pull_labels(c, "g/r", "7", LabelNamesBody{.labels = std::vector<std::string>{"bug"}});
  // Clearing and removing one label are both DELETE and differ only in the path: without a name
  // after "labels" the request addresses the whole set.
  clear_pull_labels(c, "g/r", "7");
  remove_pull_label(c, "g/r", "7", "x#y");
  list_issues(c, "g/r", ListIssuesQuery{.state = "open"});
  get_issue(c, "g/r", 12);
  update_issue(c, "g/r", 12, UpdateIssueBody{.invisible = false});
  list_issue_comments(c, "g/r", 12, ListIssueCommentsQuery{.sort = "asc", .page = 1, .page_size = 3});
  create_issue_comment(c, "g/r", 12, CreateCommentBody{.work_mode = true});
  update_issue_comment(c, "g/r", 12, 345, UpdateCommentBody{.body = "e"});
  // Adding, setting and removing issue assignees share one path and one body, so only the method
  // (POST, PATCH, DELETE) tells them apart.
  add_issue_assignees(c, "g/r", "12", who);
  set_issue_assignees(c, "g/r", "12", who);
  remove_issue_assignees(c, "g/r", "12", who);
  list_user_issues(c, ListUserIssuesQuery{.filter = "created"});

  // One row per call, in call order. The target holds the escaped path with its query, and an
  // empty body means that none was sent.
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
  // This stops the test on a mismatch, which keeps the loop from reading past the table. It also
  // catches a request that was sent twice.
  ASSERT_EQ(reqs.size(), std::size(want));
  for (std::size_t i = 0; i < reqs.size(); ++i) {
    EXPECT_EQ(reqs[i].method, want[i].method) << i;
    EXPECT_EQ(reqs[i].target, want[i].target) << i;
    EXPECT_EQ(reqs[i].body, want[i].body) << i;
  }
}

// Both operations first meet a 502. The GET is repeated and succeeds, while the POST reports the
// failure at once, since repeating a write could apply it twice.
TEST(OperationRequests, OnlyGetsAreRetried) {
  FakePlatform fake;
  // The replies are used in order: the first attempt gets the 502, the second the empty object.
  fake.on("GET", "/g/r/-/pulls/1", std::vector<Reply>{{.status = 502}, {.body = "{}"}});
  fake.on("POST", "/g/r/-/pulls/1/labels", Reply{.status = 502, .body = "bad gateway"});
  ApiClient c = client_for(fake);
  get_pull(c, "g/r", "1");
  ApiError e = expect_api_error([&] { add_pull_labels(c, "g/r", "1", LabelNamesBody{}); });
  EXPECT_EQ(e.status(), 502);
  // Two GET attempts and one POST make three; a repeated POST would raise the count to at least
  // four.
  EXPECT_EQ(fake.request_count(), 3u);
}

}  // namespace
}  // namespace quarn::api
