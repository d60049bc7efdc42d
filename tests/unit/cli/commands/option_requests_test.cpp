// Every option of the commands that send a query or a body, one row each:
// the request the command line makes (method, path, query, body). An option
// read into the wrong member, sent under the wrong key or not sent at all
// fails its row; so does one that sends what another option means
// (`release edit --prerelease` sending `"draft":true`).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

class OptionRequests : public HandlerTest {};

struct Sent {
  std::string method, path, query, body;
};

struct OptionRow {
  std::vector<std::string> args;
  Sent want;                 // the last request to want's method and path
  std::string reply = "[]";  // its answer
};

struct Prereq {
  std::string method, path, body;
};

// Runs each row against a fresh platform that answers `prereqs` too (when
// a row's command asks for them) and checks the request of the row.
void check_rows(const std::vector<OptionRow>& rows, const std::vector<Prereq>& prereqs = {}) {
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    FakePlatform platform;
    for (const auto& p : prereqs) platform.on(p.method, p.path, Reply{.body = p.body}).optional();
    platform.on(row.want.method, row.want.path, Reply{.body = row.reply});
    auto r = run_handler(row.args, platform);
    EXPECT_EQ(r.exit, 0) << r.err;
    std::optional<RecordedRequest> last;
    for (const auto& q : platform.requests())
      if (q.method == row.want.method && q.path == row.want.path) last = q;
    if (!last) continue;  // the platform fails the row for its unused route
    EXPECT_EQ(last->query, row.want.query);
    EXPECT_EQ(last->body, row.want.body);
  }
}

TEST_F(OptionRequests, Release) {
  const std::string edit = "/g/r/-/releases/9", create = "/g/r/-/releases";
  const std::string base = R"("make_latest":"true","name":"N","prerelease":false,"tag_name":"v1")";
  check_rows(
      {
          {{"release", "edit", "v1", "--draft"}, {"PATCH", edit, "", R"({"draft":true})"}, "{}"},
          {{"release", "edit", "v1", "--prerelease"}, {"PATCH", edit, "", R"({"prerelease":true})"}, "{}"},
          {{"release", "edit", "v1", "-n", "X"}, {"PATCH", edit, "", R"({"name":"X"})"}, "{}"},
          {{"release", "edit", "v1", "--name", ""}, {"PATCH", edit, "", R"({"name":""})"}, "{}"},
          {{"release", "edit", "v1", "-b", "B"}, {"PATCH", edit, "", R"({"body":"B"})"}, "{}"},
          {{"release", "edit", "v1", "--body", "B"}, {"PATCH", edit, "", R"({"body":"B"})"}, "{}"},
          {{"release", "edit", "v1", "--make-latest", "false"},
           {"PATCH", edit, "", R"({"make_latest":"false"})"},
           "{}"},
          {{"release", "edit", "v1", "--draft", "--prerelease"},
           {"PATCH", edit, "", R"({"draft":true,"prerelease":true})"},
           "{}"},
          {{"release", "create", "-t", "v1", "-n", "N"},
           {"POST", create, "", R"({"draft":false,)" + base + R"(,"target_commitish":"v1"})"},
           R"({"id":"9","tag_name":"v1"})"},
          {{"release", "create", "-t", "v1", "-n", "N", "--draft"},
           {"POST", create, "", R"({"draft":true,)" + base + R"(,"target_commitish":"v1"})"},
           R"({"id":"9","tag_name":"v1"})"},
          {{"release", "create", "-t", "v1", "-n", "N", "-d"},
           {"POST", create, "", R"({"draft":true,)" + base + R"(,"target_commitish":"v1"})"},
           R"({"id":"9","tag_name":"v1"})"},
          {{"release", "create", "-t", "v1", "-n", "N", "--prerelease"},
           {"POST", create, "",
            R"({"draft":false,"make_latest":"true","name":"N","prerelease":true,"tag_name":"v1","target_commitish":"v1"})"},
           R"({"id":"9","tag_name":"v1"})"},
          {{"release", "create", "-t", "v1", "-n", "N", "-p"},
           {"POST", create, "",
            R"({"draft":false,"make_latest":"true","name":"N","prerelease":true,"tag_name":"v1","target_commitish":"v1"})"},
           R"({"id":"9","tag_name":"v1"})"},
          {{"release", "create", "-t", "v1", "-n", "N", "--target", "dev"},
           {"POST", create, "", R"({"draft":false,)" + base + R"(,"target_commitish":"dev"})"},
           R"({"id":"9","tag_name":"v1"})"},
          {{"release", "create", "-t", "v1", "-n", "N", "-b", "B"},
           {"POST", create, "", R"({"body":"B","draft":false,)" + base + R"(,"target_commitish":"v1"})"},
           R"({"id":"9","tag_name":"v1"})"},
          {{"release", "create", "-t", "v1", "-n", "N", "--make-latest"},
           {"POST", create, "", R"({"draft":false,)" + base + R"(,"target_commitish":"v1"})"},
           R"({"id":"9","tag_name":"v1"})"},
          {{"release", "list", "-n", "7"}, {"GET", create, "page=1&page_size=7", ""}},
          {{"release", "list", "--limit", "7"}, {"GET", create, "page=1&page_size=7", ""}},
      },
      {{"GET", "/g/r/-/releases/tags/v1", R"({"id":"9","tag_name":"v1"})"}});
}

TEST_F(OptionRequests, RepoListsAndSearch) {
  check_rows({
      {{"repo", "search", "kw"}, {"GET", "/search/public-repos", "key=kw&desc=false&topN=10", ""}},
      {{"repo", "search", "kw", "--flags", "a,b"},
       {"GET", "/search/public-repos", "key=kw&flags=a%2Cb&desc=false&topN=10", ""}},
      {{"repo", "search", "kw", "--flags-match", "all"},
       {"GET", "/search/public-repos", "key=kw&flags_match=all&desc=false&topN=10", ""}},
      {{"repo", "search", "kw", "--order-by", "stars"},
       {"GET", "/search/public-repos", "key=kw&order_by=stars&desc=false&topN=10", ""}},
      {{"repo", "search", "kw", "--desc"}, {"GET", "/search/public-repos", "key=kw&desc=true&topN=10", ""}},
      {{"repo", "search", "kw", "-n", "3"}, {"GET", "/search/public-repos", "key=kw&desc=false&topN=3", ""}},
      {{"repo", "search", "kw", "--top", "4"}, {"GET", "/search/public-repos", "key=kw&desc=false&topN=4", ""}},
      {{"repo", "list"}, {"GET", "/user/repos", "page=1&page_size=30&desc=false", ""}},
      {{"repo", "list", "-L", "5"}, {"GET", "/user/repos", "page=1&page_size=5&desc=false", ""}},
      {{"repo", "list", "--visibility", "public"},
       {"GET", "/user/repos", "page=1&page_size=30&filter_type=public&desc=false", ""}},
      {{"repo", "list", "--sort", "stars"},
       {"GET", "/user/repos", "page=1&page_size=30&order_by=stars&desc=false", ""}},
      {{"repo", "list", "--desc"}, {"GET", "/user/repos", "page=1&page_size=30&desc=true", ""}},
      {{"repo", "list", "-s", "x"}, {"GET", "/user/repos", "page=1&page_size=30&search=x&desc=false", ""}},
      {{"repo", "list", "o", "--search", "x"},
       {"GET", "/users/o/repos", "search=x&page=1&page_size=30&desc=false", ""}},
      {{"user", "starred-repos"}, {"GET", "/user/stared-repos", "page=1&page_size=100", ""}},
      {{"user", "starred-repos", "--search", "x"}, {"GET", "/user/stared-repos", "page=1&page_size=100&search=x", ""}},
      {{"user", "starred-repos", "--order-by", "forks"},
       {"GET", "/user/stared-repos", "page=1&page_size=100&order_by=forks", ""}},
      {{"user", "starred-repos", "u", "--search", "x", "--order-by", "stars"},
       {"GET", "/users/u/stared-repos", "search=x&page=1&page_size=100&order_by=stars", ""}},
      {{"--repo", "g/r", "repo", "branch", "list", "-q", "k"},
       {"GET", "/g/r/-/git/branches", "page=1&page_size=100&query=k", ""}},
      {{"--repo", "g/r", "repo", "branch", "list", "-L", "3", "--page", "2"},
       {"GET", "/g/r/-/git/branches", "page=2&page_size=3", ""}},
      {{"--repo", "g/r", "repo", "tag", "list", "-L", "3", "--page", "2"},
       {"GET", "/g/r/-/git/tags", "page=2&page_size=3", ""}},
  });
}

TEST_F(OptionRequests, GroupListings) {
  check_rows({
      {{"registry", "list", "-g", "grp"}, {"GET", "/grp/-/registries", "page=1&page_size=100&desc=false", ""}},
      {{"registry", "list", "-g", "grp", "-t", "npm"},
       {"GET", "/grp/-/registries", "page=1&page_size=100&registry_type=npm&desc=false", ""}},
      {{"registry", "list", "-g", "grp", "-s", "x"},
       {"GET", "/grp/-/registries", "page=1&page_size=100&desc=false&search=x", ""}},
      {{"registry", "list", "-g", "grp", "--order-by", "name"},
       {"GET", "/grp/-/registries", "page=1&page_size=100&order_by=name&desc=false", ""}},
      {{"registry", "list", "-g", "grp", "--desc"}, {"GET", "/grp/-/registries", "page=1&page_size=100&desc=true", ""}},
      {{"mission", "list", "-g", "grp", "-s", "x"},
       {"GET", "/grp/-/missions", "page=1&page_size=100&desc=false&search=x", ""}},
      {{"mission", "list", "-g", "grp", "--order-by", "name"},
       {"GET", "/grp/-/missions", "page=1&page_size=100&order_by=name&desc=false", ""}},
      {{"mission", "list", "-g", "grp", "--desc"}, {"GET", "/grp/-/missions", "page=1&page_size=100&desc=true", ""}},
      {{"workspace", "list", "-s", "closed"},
       {"GET", "/workspace/list", "page=1&page_size=100&status=closed", ""},
       R"({"list":[]})"},
      {{"workspace", "list", "-r", "g/x"},
       {"GET", "/workspace/list", "page=1&page_size=100&slug=g%2Fx", ""},
       R"({"list":[]})"},
      {{"workspace", "list", "-b", "dev"},
       {"GET", "/workspace/list", "branch=dev&page=1&page_size=100", ""},
       R"({"list":[]})"},
  });
}

TEST_F(OptionRequests, LabelsKeysAndCommits) {
  check_rows({
      {{"label", "create", "bug", "-c", "ff0000"},
       {"POST", "/g/r/-/labels", "", R"({"color":"ff0000","name":"bug"})"},
       "{}"},
      {{"label", "create", "bug", "--color", "ff0000", "-d", "D"},
       {"POST", "/g/r/-/labels", "", R"({"color":"ff0000","description":"D","name":"bug"})"},
       "{}"},
      {{"label", "create", "bug", "-c", "ff0000", "--description", "D"},
       {"POST", "/g/r/-/labels", "", R"({"color":"ff0000","description":"D","name":"bug"})"},
       "{}"},
      {{"label", "edit", "bug", "--name", "x"}, {"PATCH", "/g/r/-/labels/bug", "", R"({"new_name":"x"})"}, "{}"},
      {{"label", "edit", "bug", "--new-name", "x"}, {"PATCH", "/g/r/-/labels/bug", "", R"({"new_name":"x"})"}, "{}"},
      {{"label", "edit", "bug", "-c", "00ff00"}, {"PATCH", "/g/r/-/labels/bug", "", R"({"color":"00ff00"})"}, "{}"},
      {{"label", "edit", "bug", "-d", "D"}, {"PATCH", "/g/r/-/labels/bug", "", R"({"description":"D"})"}, "{}"},
      {{"label", "list", "-s", "x"}, {"GET", "/g/r/-/labels", "page=1&page_size=30&keyword=x", ""}},
      {{"label", "list", "--keyword", "x", "--limit", "5"},
       {"GET", "/g/r/-/labels", "page=1&page_size=5&keyword=x", ""}},
      {{"gpg-key", "list", "-k", "x"}, {"GET", "/user/gpg-keys", "page=1&page_size=100&keyword=x", ""}},
      {{"commit", "list", "--author", "a"}, {"GET", "/g/r/-/git/commits", "author=a&page=1&page_size=30", ""}},
      {{"commit", "list", "--committer", "c"}, {"GET", "/g/r/-/git/commits", "committer=c&page=1&page_size=30", ""}},
      {{"commit", "list", "--since", "s"}, {"GET", "/g/r/-/git/commits", "since=s&page=1&page_size=30", ""}},
      {{"commit", "list", "--until", "u"}, {"GET", "/g/r/-/git/commits", "until=u&page=1&page_size=30", ""}},
      {{"commit", "list", "--page", "2", "-L", "3"}, {"GET", "/g/r/-/git/commits", "page=2&page_size=3", ""}},
      {{"commit", "list", "--sha", "dev"}, {"GET", "/g/r/-/git/commits", "sha=dev&page=1&page_size=30", ""}},
  });
}

TEST_F(OptionRequests, Issues) {
  const std::string list = "/g/r/-/issues";
  const std::string q = "page=1&page_size=30&state=open";
  check_rows({
      {{"--repo", "g/r", "issue", "list"}, {"GET", list, q, ""}},
      {{"--repo", "g/r", "issue", "list", "-s", "closed"}, {"GET", list, "page=1&page_size=30&state=closed", ""}},
      {{"--repo", "g/r", "issue", "list", "-k", "x"}, {"GET", list, q + "&keyword=x", ""}},
      {{"--repo", "g/r", "issue", "list", "-p", "P0"}, {"GET", list, q + "&priority=P0", ""}},
      {{"--repo", "g/r", "issue", "list", "-l", "a,b"}, {"GET", list, q + "&labels=a%2Cb", ""}},
      {{"--repo", "g/r", "issue", "list", "--author", "u"}, {"GET", list, q + "&authors=u", ""}},
      {{"--repo", "g/r", "issue", "list", "--assignee", "u"}, {"GET", list, q + "&assignees=u", ""}},
      // --closed-after filters on this side, in full pages; --closed-before is the platform's.
      {{"--repo", "g/r", "issue", "list", "-s", "closed", "--closed-after", "2024-01-02"},
       {"GET", list, "page=1&page_size=100&state=closed", ""}},
      {{"--repo", "g/r", "issue", "list", "-s", "closed", "--closed-before", "2024-01-02"},
       {"GET", list, "page=1&page_size=30&state=closed&close_time_end=2024-01-02", ""}},
      {{"--repo", "g/r", "issue", "list", "--updated-after", "2024-01-02"},
       {"GET", list, q + "&updated_time_begin=2024-01-02", ""}},
      {{"--repo", "g/r", "issue", "list", "--updated-before", "2024-01-02"},
       {"GET", list, q + "&updated_time_end=2024-01-02", ""}},
      {{"--repo", "g/r", "issue", "list", "--sort", "created_at"}, {"GET", list, q + "&order_by=created_at", ""}},
      {{"--repo", "g/r", "issue", "list", "-L", "5"}, {"GET", list, "page=1&page_size=5&state=open", ""}},
      {{"--repo", "g/r", "issue", "create", "-t", "T"},
       {"POST", list, "", R"({"assignees":[],"body":"","labels":[],"priority":"","title":"T"})"},
       R"({"number":"1"})"},
      {{"--repo", "g/r", "issue", "create", "-t", "T", "-b", "B"},
       {"POST", list, "", R"({"assignees":[],"body":"B","labels":[],"priority":"","title":"T"})"},
       R"({"number":"1"})"},
      {{"--repo", "g/r", "issue", "create", "-t", "T", "-p", "P1"},
       {"POST", list, "", R"({"assignees":[],"body":"","labels":[],"priority":"P1","title":"T"})"},
       R"({"number":"1"})"},
      {{"--repo", "g/r", "issue", "create", "-t", "T", "-l", "a,b"},
       {"POST", list, "", R"({"assignees":[],"body":"","labels":["a","b"],"priority":"","title":"T"})"},
       R"({"number":"1"})"},
      {{"--repo", "g/r", "issue", "create", "-t", "T", "-a", "u,v"},
       {"POST", list, "", R"({"assignees":["u","v"],"body":"","labels":[],"priority":"","title":"T"})"},
       R"({"number":"1"})"},
      {{"--repo", "g/r", "issue", "create", "-t", "T", "--start-date", "2024-01-02"},
       {"POST", list, "",
        R"({"assignees":[],"body":"","labels":[],"priority":"","start_date":"2024-01-02","title":"T"})"},
       R"({"number":"1"})"},
      {{"--repo", "g/r", "issue", "create", "-t", "T", "--end-date", "2024-01-02"},
       {"POST", list, "",
        R"({"assignees":[],"body":"","end_date":"2024-01-02","labels":[],"priority":"","title":"T"})"},
       R"({"number":"1"})"},
      {{"--repo", "g/r", "issue", "create", "-t", "T", "--invisible"},
       {"POST", list, "", R"({"assignees":[],"body":"","invisible":true,"labels":[],"priority":"","title":"T"})"},
       R"({"number":"1"})"},
  });
}

TEST_F(OptionRequests, IssueAndPullEdits) {
  const std::string issue = "/g/r/-/issues/3", pull = "/g/r/-/pulls/3";
  check_rows(
      {
          {{"issue", "edit", "3", "-t", "T"}, {"PATCH", issue, "", R"({"title":"T"})"}, "{}"},
          {{"issue", "edit", "3", "--title", "T"}, {"PATCH", issue, "", R"({"title":"T"})"}, "{}"},
          {{"issue", "edit", "3", "-b", "B"}, {"PATCH", issue, "", R"({"body":"B"})"}, "{}"},
          {{"issue", "edit", "3", "--priority", "P2"}, {"PATCH", issue, "", R"({"priority":"P2"})"}, "{}"},
          {{"issue", "edit", "3", "--start-date", "2024-01-02"},
           {"PATCH", issue, "", R"({"start_date":"2024-01-02"})"},
           "{}"},
          {{"issue", "edit", "3", "--end-date", "2024-01-02"},
           {"PATCH", issue, "", R"({"end_date":"2024-01-02"})"},
           "{}"},
          {{"issue", "edit", "3", "--invisible"}, {"PATCH", issue, "", R"({"invisible":true})"}, "{}"},
          {{"issue", "edit", "3", "--no-invisible"}, {"PATCH", issue, "", R"({"invisible":false})"}, "{}"},
          {{"issue", "edit", "3", "--add-label", "x,y"}, {"POST", issue + "/labels", "", R"({"labels":["x","y"]})"}},
          {{"issue", "edit", "3", "--set-labels", "x"}, {"PUT", issue + "/labels", "", R"({"labels":["x"]})"}},
          {{"issue", "edit", "3", "--clear-labels"}, {"DELETE", issue + "/labels", "", ""}},
          {{"issue", "edit", "3", "--remove-label", "x"}, {"DELETE", issue + "/labels/x", "", ""}},
          {{"issue", "edit", "3", "--add-assignee", "u"},
           {"POST", issue + "/assignees", "", R"({"assignees":["u"]})"},
           "{}"},
          {{"issue", "edit", "3", "--remove-assignee", "u"},
           {"DELETE", issue + "/assignees", "", R"({"assignees":["u"]})"},
           "{}"},
          {{"pr", "edit", "3", "-t", "T"}, {"PATCH", pull, "", R"({"title":"T"})"}, "{}"},
          {{"pr", "edit", "3", "--body", "B"}, {"PATCH", pull, "", R"({"body":"B"})"}, "{}"},
          {{"pr", "edit", "3", "--add-label", "x"}, {"POST", pull + "/labels", "", R"({"labels":["x"]})"}},
          {{"pr", "edit", "3", "--add-assignee", "u"},
           {"POST", pull + "/assignees", "", R"({"assignees":["u"]})"},
           "{}"},
          {{"pr", "edit", "3", "--add-reviewer", "u"},
           {"POST", pull + "/reviewers", "", R"({"reviewers":["u"]})"},
           "{}"},
          {{"pr", "edit", "3", "--remove-reviewer", "u"},
           {"DELETE", pull + "/reviewers", "", R"({"reviewers":["u"]})"},
           "{}"},
      },
      {{"GET", issue, R"({"number":"3"})"},
       {"GET", pull, R"({"number":"3"})"},
       {"GET", issue + "/labels", "[]"},
       {"GET", pull + "/labels", "[]"},
       {"GET", issue + "/assignees", "[]"},
       {"GET", pull + "/assignees", "[]"}});
}

TEST_F(OptionRequests, PullLists) {
  const std::string list = "/g/r/-/pulls";
  const std::string q = "page=1&page_size=30&state=open&authors=bob";
  check_rows({
      {{"pr", "list", "--author", "bob"}, {"GET", list, q, ""}},
      {{"pr", "list", "--author", "bob", "-s", "closed"},
       {"GET", list, "page=1&page_size=30&state=closed&authors=bob", ""}},
      {{"pr", "list", "--reviewer", "eve"}, {"GET", list, "page=1&page_size=30&state=open&reviewers=eve", ""}},
      {{"pr", "list", "--author", "bob", "-l", "a,b"}, {"GET", list, q + "&labels=a%2Cb", ""}},
      {{"pr", "list", "--author", "bob", "-B", "main"}, {"GET", list, q + "&base_ref=main", ""}},
      {{"pr", "list", "--author", "bob", "--sort=-created_at"}, {"GET", list, q + "&order_by=-created_at", ""}},
      {{"pr", "list", "--author", "bob", "-L", "5"}, {"GET", list, "page=1&page_size=5&state=open&authors=bob", ""}},
  });
}

TEST_F(OptionRequests, RepoEditAndBuildList) {
  const std::string logs = "/g/r/-/build/logs";
  check_rows(
      {
          {{"repo", "edit", "g/p", "-d", "D"}, {"PATCH", "/g/p", "", R"({"description":"D"})"}, ""},
          {{"repo", "edit", "g/p", "--description", "D"}, {"PATCH", "/g/p", "", R"({"description":"D"})"}, ""},
          {{"repo", "edit", "g/p", "-l", "MIT"}, {"PATCH", "/g/p", "", R"({"license":"MIT"})"}, ""},
          {{"repo", "edit", "g/p", "-s", "https://s"}, {"PATCH", "/g/p", "", R"({"site":"https://s"})"}, ""},
          {{"repo", "edit", "g/p", "--topics", "b,a"}, {"PATCH", "/g/p", "", R"({"topics":["b","a"]})"}, ""},
          {{"repo", "edit", "g/p", "--add-topic", "c"}, {"PATCH", "/g/p", "", R"({"topics":["a","b","c"]})"}, ""},
          {{"repo", "edit", "g/p", "--remove-topic", "a"}, {"PATCH", "/g/p", "", R"({"topics":["b"]})"}, ""},
          {{"--repo", "g/r", "build", "list"}, {"GET", logs, "page=1&page_size=30", ""}, "{}"},
          {{"--repo", "g/r", "build", "list", "-s", "error"},
           {"GET", logs, "page=1&page_size=30&status=error", ""},
           "{}"},
          {{"--repo", "g/r", "build", "list", "-e", "push"}, {"GET", logs, "event=push&page=1&page_size=30", ""}, "{}"},
          {{"--repo", "g/r", "build", "list", "-b", "dev"},
           {"GET", logs, "page=1&page_size=30&sourceRef=dev", ""},
           "{}"},
          {{"--repo", "g/r", "build", "list", "-u", "ann"},
           {"GET", logs, "page=1&page_size=30&userName=ann", ""},
           "{}"},
          {{"--repo", "g/r", "build", "list", "--since", "2024-01-02"},
           {"GET", logs, "createTime=2024-01-02&page=1&page_size=30", ""},
           "{}"},
          {{"--repo", "g/r", "build", "list", "--until", "2024-01-02"},
           {"GET", logs, "endTime=2024-01-02&page=1&page_size=30", ""},
           "{}"},
          {{"--repo", "g/r", "build", "list", "--limit", "5"}, {"GET", logs, "page=1&page_size=5", ""}, "{}"},
      },
      {{"GET", "/g/p", R"({"path":"g/p","topics":"b, a"})"}});
}

}  // namespace
}  // namespace quarn::test
