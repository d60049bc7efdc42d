// Every option of the commands that send a query or a body, one row each:
// the request the command line makes (method, path, query, body). An option
// read into the wrong member, sent under the wrong key or not sent at all
// fails its row; so does one that sends what another option means
// (`release edit --prerelease` sending `"draft":true`).
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../handler_harness.h"
#include "support/own_git_repo.h"

namespace quarn::test {
namespace {

// Inside a repository of the test's own: `issue create` without a body takes
// the last commit's, which must not be whatever the folder the binary started
// in holds.
class OptionRequests : public HandlerTest {
 protected:
  // No test body refers to this member; it works by existing for the length of a test. As part of
  // the fixture it is built before the body and destroyed after it, so the rows of a test share
  // one repository.
  OwnGitRepo repo_;
};

// Method and path pick the request out of those recorded; query and body are then compared as
// whole texts. The order of keys therefore counts, and an empty text means that no query or no
// body may be sent. Rows fill the members by position, so their order here is fixed.
struct Sent {
  std::string method, path, query, body;
};

// Rows are written as brace lists filled from the front: the command line, the request, then the
// answer and the input if needed. The last two have defaults so that a listing row can stop early.
// A row that needs standard input has to spell out its answer first, as the input comes last.
struct OptionRow {
  std::vector<std::string> args;
  Sent want;                 // the last request to want's method and path
  // An empty list suits the plain listings. Commands that read an object get their own text here,
  // such as {} or a rank list.
  std::string reply = "[]";  // its answer
  std::string input;         // standard input
};

// An answer for a request that a command makes on the way, such as looking up an id or the user's
// name. What such a request sends is not checked.
struct Prereq {
  std::string method, path, body;
};

// A JSON object by its members' texts, in the byte order of their keys (as
// the program writes a body), each member of `change` added or replaced.
using Members = std::map<std::string, std::string>;
// The base is taken by value, so a caller's defaults stay as they are while this copy is changed.
// Values are JSON texts already: a string brings its own quotes, and nothing is escaped here. For
// example {"a": 1} changed by {"b": 2} gives {"a":1,"b":2}.
std::string with(Members base, const Members& change) {
  // Assigning through the index adds a missing key and replaces one that is there, so one loop
  // serves both kinds of change.
  for (const auto& [k, v] : change) base[k] = v;
  std::string out = "{";
  // The text starts as a single brace, so a size above 1 means that a member was already written
  // and a comma is due. With no members at all the result is {}.
  for (const auto& [k, v] : base) out += (out.size() > 1 ? ",\"" : "\"") + k + "\":" + v;
  return out + "}";
}

// Runs each row against a fresh platform that answers `prereqs` too (when
// a row's command asks for them) and checks the request of the row.
void check_rows(const std::vector<OptionRow>& rows, const std::vector<Prereq>& prereqs = {}) {
  // Rows do not depend on each other: the checks in the loop are EXPECTs, so one failing row does
  // not keep the rest from running.
  for (const auto& row : rows) {
    // The whole command line is printed with a failure, since the rows of a test share the same
    // check lines.
    SCOPED_TRACE(testing::PrintToString(row.args));
    // Made anew for each row and destroyed at its end, so that requests and routes of one row
    // cannot satisfy another. The fixture's own fake is left unused for the same reason.
    FakePlatform platform;
    // The list is shared by the rows of a test, and many of them need just a part of it. Without
    // optional() a route that no one asked for would fail the row.
    for (const auto& p : prereqs) platform.on(p.method, p.path, Reply{.body = p.body}).optional();
    // This route is not optional, which makes the request itself a demand: a command that prints
    // success without sending fails its row.
    platform.on(row.want.method, row.want.path, Reply{.body = row.reply});
    // The free function takes the platform as an argument, which the per-row platform needs.
    auto r = run_handler(row.args, platform, {.stdin_text = row.input});
    EXPECT_EQ(r.exit, 0) << r.err;
    // The last match wins, so a command that asks the same route more than once is judged by its
    // final request. The optional stays empty when nothing matched, and its content must not be
    // read then.
    std::optional<RecordedRequest> last;
    for (const auto& q : platform.requests())
      if (q.method == row.want.method && q.path == row.want.path) last = q;
    if (!last) continue;  // the platform fails the row for its unused route
    // Because the full text is compared, a default that is added, dropped or renamed shows up in
    // the rows of its command, not just in the row of one option.
    EXPECT_EQ(last->query, row.want.query);
    EXPECT_EQ(last->body, row.want.body);
  }
}

// Editing starts from a tag but addresses a release by id. The lookup of v1 in the prerequisites
// answers with id 9, and that is why the PATCH goes to /releases/9. Creating and listing use the
// plain path.
TEST_F(OptionRequests, Release) {
  const std::string edit = "/g/r/-/releases/9", create = "/g/r/-/releases";
  // The middle of the create body, from make_latest to tag_name. Members are in byte order, so
  // "body" and "draft" go before it and "target_commitish" after it. It holds prerelease as false,
  // so the two rows that set it write out their body in full.
  const std::string base = R"("make_latest":"true","name":"N","prerelease":false,"tag_name":"v1")";
  // An edit sends just what was given, and an empty --name counts as given. A create sends its
  // defaults too: draft and prerelease false, make_latest "true", and the tag itself as target, so
  // v1 appears twice. The row with --make-latest therefore expects the same body as the row
  // without it. Note that edit takes a value for that option and create does not.
  check_rows(
      {
          {{"release", "edit", "v1", "--draft"}, {"PATCH", edit, "", R"({"draft":true})"}, "{}"},
          {{"release", "edit", "v1", "--prerelease"}, {"PATCH", edit, "", R"({"prerelease":true})"}, "{}"},
          {{"release", "edit", "v1", "-n", "X"}, {"PATCH", edit, "", R"({"name":"X"})"}, "{}"},
          {{"release", "edit", "v1", "--name", ""}, {"PATCH", edit, "", R"({"name":""})"}, "{}"},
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
          {{"release", "list", "--limit", "7"}, {"GET", create, "page=1&page_size=7", ""}},
      },
      {{"GET", "/g/r/-/releases/tags/v1", R"({"id":"9","tag_name":"v1"})"}});
}

// Several routes answer much the same question here, and they differ in the order of keys and in
// page size, so the expected texts cannot be carried over from one command to the next.
TEST_F(OptionRequests, RepoListsAndSearch) {
  // Naming an owner changes the route and the order: `repo list -s x` puts search after the page
  // keys, while `repo list o --search x` asks /users/o/repos with search in front. The starred
  // lists do the same. Both --sort and --order-by are sent as order_by. The desc key is sent as
  // false when not asked for, except by the starred, branch and tag lists, which do not send it.
  // The spelling stared-repos belongs to the route and has to be kept.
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

// The same short option means different things here: -s is a search text for registries and
// missions, but a status for workspaces. A row that mixed them up would send the wrong key.
TEST_F(OptionRequests, GroupListings) {
  // For registries and missions the order is page keys, then type or order_by, then desc, then
  // search. Workspaces use alphabetical order, so branch comes before page while slug and status
  // come after it. The slash in g/x has to be encoded as %2F. The workspace rows answer with an
  // object holding a list, as that command does not read a bare one.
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

// Most of these commands take two spellings for one value, so short and long forms have rows of
// their own where both are offered.
TEST_F(OptionRequests, LabelsKeysAndCommits) {
  // An edit sends a new name as new_name, whether it was typed as --name or --new-name; the old
  // name stays in the path. Label searches go out as keyword for -s as well as for --keyword. The
  // commit filters are put before the page keys, and their values are passed on unchecked: "s" is
  // no date, yet it is sent as since=s. The key list of the user starts at 100 per page where
  // labels and commits start at 30.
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
  // Listing and creating share this path and differ in their method alone.
  const std::string list = "/g/r/-/issues";
  // The query of a plain listing. Filters are appended behind it, so most rows add their key to
  // this text; rows that change the state or the page size have to write the whole query.
  const std::string q = "page=1&page_size=30&state=open";
  // The body of `issue create -t T`, and each row's change to it.
  const auto created = [](const Members& change) {
    // Five members are sent even when nothing was given for them: two empty lists, an empty body,
    // an empty priority and the title. Dates and the invisible flag appear just when asked for. As
    // `with` keeps the keys in byte order, an added start_date lands between priority and title,
    // and end_date between body and labels, without the row having to say so.
    return with({{"assignees", "[]"}, {"body", R"("")"}, {"labels", "[]"}, {"priority", R"("")"}, {"title", R"("T")"}},
                change);
  };
  // The two bounds on closing differ: --closed-before goes out as close_time_end with 30 per page,
  // while --closed-after leaves no key in the query and shows itself just by the larger page of
  // 100. The create rows answer with a number, given as a text. Lists typed with a comma are one
  // encoded value in a query (a%2Cb) but a JSON list in a body (["a","b"]).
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
      {{"--repo", "g/r", "issue", "create", "-t", "T"}, {"POST", list, "", created({})}, R"({"number":"1"})"},
      {{"--repo", "g/r", "issue", "create", "-t", "T", "-b", "B"},
       {"POST", list, "", created({{"body", R"("B")"}})},
       R"({"number":"1"})"},
      {{"--repo", "g/r", "issue", "create", "-t", "T", "-p", "P1"},
       {"POST", list, "", created({{"priority", R"("P1")"}})},
       R"({"number":"1"})"},
      {{"--repo", "g/r", "issue", "create", "-t", "T", "-l", "a,b"},
       {"POST", list, "", created({{"labels", R"(["a","b"])"}})},
       R"({"number":"1"})"},
      {{"--repo", "g/r", "issue", "create", "-t", "T", "-a", "u,v"},
       {"POST", list, "", created({{"assignees", R"(["u","v"])"}})},
       R"({"number":"1"})"},
      {{"--repo", "g/r", "issue", "create", "-t", "T", "--start-date", "2024-01-02"},
       {"POST", list, "", created({{"start_date", R"("2024-01-02")"}})},
       R"({"number":"1"})"},
      {{"--repo", "g/r", "issue", "create", "-t", "T", "--end-date", "2024-01-02"},
       {"POST", list, "", created({{"end_date", R"("2024-01-02")"}})},
       R"({"number":"1"})"},
      {{"--repo", "g/r", "issue", "create", "-t", "T", "--invisible"},
       {"POST", list, "", created({{"invisible", "true"}})},
       R"({"number":"1"})"},
  });
}

TEST_F(OptionRequests, IssueAndPullEdits) {
  // Issues and pull requests have parallel routes that differ in one word. Both use number 3, so
  // the path alone tells an edit of one from an edit of the other.
  const std::string issue = "/g/r/-/issues/3", pull = "/g/r/-/pulls/3";
  // Plain fields are changed by a PATCH of the item; labels and people go through routes below it.
  // There the method carries the meaning: POST adds, PUT replaces, DELETE removes. A label to
  // remove is named in the path and the body stays empty, a person is named in the body, and
  // DELETE on the bare labels route clears them all. --no-invisible has to send false, which is
  // not the same as sending nothing. The reads in the prerequisites may happen or not.
  check_rows(
      {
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

// The page keys and the state come first, followed by the filters. People are sent under plural
// keys, so --author becomes authors and --reviewer becomes reviewers, even for one name.
TEST_F(OptionRequests, PullLists) {
  const std::string list = "/g/r/-/pulls";
  // The query with one author and nothing else. Rows that add a filter append to it; those that
  // change the state, the page size or the person spell out their own.
  const std::string q = "page=1&page_size=30&state=open&authors=bob";
  // The sort value begins with a dash, so it is joined to its option by an equals sign and cannot
  // be taken for an option itself. The dash is part of the value and has to reach the platform.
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

// Two commands share this test because they share nothing but the checker: the first half changes
// a repository, the second half reads build logs.
TEST_F(OptionRequests, RepoEditAndBuildList) {
  const std::string logs = "/g/r/-/build/logs";
  // Topics show three ways to a list. --topics replaces it and keeps the order typed: b, a. The
  // other two start from the current topics, which the platform gives as the text "b, a": adding c
  // yields a, b, c in sorted order, and removing a leaves b. The PATCH is answered with an empty
  // body, which must be accepted. In the build queries the keys are in byte order, so createTime
  // and endTime come before page, sourceRef and userName after it.
  check_rows(
      {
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

// Each option of build start under its own key, every value a text of its
// own so that two options swapped fail.
TEST_F(OptionRequests, BuildStart) {
  const std::string start = "/g/r/-/build/start";
  // Forty hex digits, the length of a full SHA-1 commit name. It is kept in one place because the
  // option and the expected body must carry the same text.
  const std::string sha = "0123456789abcdef0123456789abcdef01234567";
  // The start command gets an answer that reports success, as the rows expect exit code 0.
  const std::string ok = R"({"success":true})";
  // Without options the body is an empty object, not an empty text. The last row gives all four at
  // once and out of order: tag is typed first but written last, since the members are in byte
  // order.
  check_rows({
      {{"--repo", "g/r", "build", "start"}, {"POST", start, "", "{}"}, ok},
      {{"--repo", "g/r", "build", "start", "--tag", "t1"}, {"POST", start, "", R"({"tag":"t1"})"}, ok},
      {{"--repo", "g/r", "build", "start", "--config", "c2"}, {"POST", start, "", R"({"config":"c2"})"}, ok},
      {{"--repo", "g/r", "build", "start", "--event", "e3"}, {"POST", start, "", R"({"event":"e3"})"}, ok},
      {{"--repo", "g/r", "build", "start", "--sha", sha}, {"POST", start, "", R"({"sha":")" + sha + R"("})"}, ok},
      {{"--repo", "g/r", "build", "start", "--tag", "t1", "--config", "c2", "--event", "e3", "--sha", sha},
       {"POST", start, "", R"({"config":"c2","event":"e3","sha":")" + sha + R"(","tag":"t1"})"},
       ok},
  });
}

// Every option given, so that neither git nor the repository's head is asked;
// each row then changes one option.
TEST_F(OptionRequests, PullCreate) {
  const std::string pulls = "/g/r/-/pulls";
  // The four parameters follow the order of the keys in the body: base, body, head, title. All are
  // strings, so two swapped arguments would compile and just make the row fail. The head
  // repository is fixed, since in all of these rows the branch comes from g/r.
  const auto body = [](const std::string& base, const std::string& b, const std::string& head,
                       const std::string& title) {
    // The pieces are joined as they are, with no escaping, so arguments must not hold quotes or
    // backslashes.
    return R"({"base":")" + base + R"(","body":")" + b + R"(","head":")" + head + R"(","head_repo":"g/r","title":")" +
           title + R"("})";
  };
  const std::string reply = R"({"number":"5"})";
  // The two repositories answer with different head branches, trunk and upmain. That is how a row
  // shows which of them was asked for the missing base: the one that receives the pull request,
  // not the one that holds the branch. An empty -b counts as given and is sent as an empty text.
  check_rows(
      {
          {{"pr", "create", "-B", "main", "-H", "dev", "-t", "T", "-b", "B"},
           {"POST", pulls, "", body("main", "B", "dev", "T")},
           reply},
          {{"pr", "create", "--base-branch", "rel", "--head-branch", "feat", "--title", "X", "--body", "Y"},
           {"POST", pulls, "", body("rel", "Y", "feat", "X")},
           reply},
          {{"pr", "create", "-B", "main", "-H", "dev", "-t", "T", "-b", ""},
           {"POST", pulls, "", body("main", "", "dev", "T")},
           reply},
          // Without a base the repository's head branch is the base.
          {{"pr", "create", "-H", "dev", "-t", "T", "-b", "B"},
           {"POST", pulls, "", body("trunk", "B", "dev", "T")},
           reply},
          // Another repository receives it; the head stays in this one.
          {{"pr", "create", "-R", "o/up", "-B", "main", "-H", "dev", "-t", "T", "-b", "B"},
           {"POST", "/o/up/-/pulls", "", body("main", "B", "dev", "T")},
           reply},
          {{"pr", "create", "--remote-repo", "o/up", "-H", "dev", "-t", "T", "-b", "B"},
           {"POST", "/o/up/-/pulls", "", body("upmain", "B", "dev", "T")},
           reply},
      },
      {{"GET", "/g/r/-/git/head", R"({"name":"trunk"})"}, {"GET", "/o/up/-/git/head", R"({"name":"upmain"})"}});
}

// A repository is created below an owner, and the owner is part of the path. Without --group it is
// the user's own name, which has to be asked for first.
TEST_F(OptionRequests, RepoCreate) {
  // The user answer holds the name "me", which turns up in the path /me/-/repos. With --group the
  // path is /grp/-/repos, and the user's name plays no part in it. Visibility is sent in each row,
  // public unless a flag changes it. The description is left out when not given but sent when
  // given as an empty text, so the two cases have their own rows.
  check_rows(
      {
          {{"repo", "create", "n"}, {"POST", "/me/-/repos", "", R"({"name":"n","visibility":"public"})"}, "{}"},
          {{"repo", "create", "n", "--group", "grp"},
           {"POST", "/grp/-/repos", "", R"({"name":"n","visibility":"public"})"},
           "{}"},
          {{"repo", "create", "n", "-d", "D"},
           {"POST", "/me/-/repos", "", R"({"description":"D","name":"n","visibility":"public"})"},
           "{}"},
          {{"repo", "create", "n", "--description", ""},
           {"POST", "/me/-/repos", "", R"({"description":"","name":"n","visibility":"public"})"},
           "{}"},
          {{"repo", "create", "n", "--private"},
           {"POST", "/me/-/repos", "", R"({"name":"n","visibility":"private"})"},
           "{}"},
          {{"repo", "create", "n", "--secret"},
           {"POST", "/me/-/repos", "", R"({"name":"n","visibility":"secret"})"},
           "{}"},
          // The secret one wins.
          {{"repo", "create", "n", "--private", "--secret"},
           {"POST", "/me/-/repos", "", R"({"name":"n","visibility":"secret"})"},
           "{}"},
      },
      {{"GET", "/user", R"({"id":"1","username":"me","nickname":"n","email":"e"})"}});
}

// Groups, their settings and their members are changed through different routes, and several
// options are sent under a key that cannot be guessed from their name.
TEST_F(OptionRequests, GroupWrites) {
  // An update sends just the members that were given, and an empty description is one of them.
  // Settings are sent as JSON numbers, without quotes, and the price limit may be negative. Watch
  // the keys that differ from the option: --show-watermark is show_private_repo_watermark and
  // --readme-repo is readme_repo_path. The short -r is a remark for `group update` but a role for
  // members. A transfer names its source twice, in the path and in the body, and is run with
  // --confirm.
  check_rows({
      {{"group", "create", "org"}, {"POST", "/groups", "", R"({"path":"org"})"}, "{}"},
      {{"group", "create", "org", "-d", "D"}, {"POST", "/groups", "", R"({"description":"D","path":"org"})"}, "{}"},
      {{"group", "create", "org", "--description", "D"},
       {"POST", "/groups", "", R"({"description":"D","path":"org"})"},
       "{}"},
      {{"group", "create", "org", "--remark", "R"}, {"POST", "/groups", "", R"({"path":"org","remark":"R"})"}, "{}"},
      {{"group", "create", "org", "--bind-domain", "x.test"},
       {"POST", "/groups", "", R"({"bind_domain":"x.test","path":"org"})"},
       "{}"},
      {{"group", "update", "grp", "-d", "D"}, {"PUT", "/grp", "", R"({"description":"D"})"}, "{}"},
      {{"group", "update", "grp", "--description", ""}, {"PUT", "/grp", "", R"({"description":""})"}, "{}"},
      {{"group", "update", "grp", "-r", "R"}, {"PUT", "/grp", "", R"({"remark":"R"})"}, "{}"},
      {{"group", "update", "grp", "--email", "a@b"}, {"PUT", "/grp", "", R"({"email":"a@b"})"}, "{}"},
      {{"group", "update", "grp", "--site", "https://s"}, {"PUT", "/grp", "", R"({"site":"https://s"})"}, "{}"},
      // Its own --domain, not the global one.
      {{"group", "update", "grp", "--domain", "d.test"}, {"PUT", "/grp", "", R"({"domain":"d.test"})"}, "{}"},
      {{"group", "update", "grp", "--social-mp", "mp"}, {"PUT", "/grp", "", R"({"social_mp":"mp"})"}, "{}"},
      {{"group", "update", "grp", "--readme-repo", "grp/r"},
       {"PUT", "/grp", "", R"({"readme_repo_path":"grp/r"})"},
       "{}"},
      {{"group", "transfer", "grp/a", "-t", "other", "--confirm"},
       {"POST", "/grp/a/-/transfer", "", R"({"source":"grp/a","target":"other"})"},
       "{}"},
      {{"group", "transfer", "grp/a", "--target", "other", "--confirm"},
       {"POST", "/grp/a/-/transfer", "", R"({"source":"grp/a","target":"other"})"},
       "{}"},
      {{"group", "settings", "update", "grp", "--hide-members", "1"},
       {"PUT", "/grp/-/settings", "", R"({"hide_members":1})"},
       "{}"},
      {{"group", "settings", "update", "grp", "--hide-sub-groups", "1"},
       {"PUT", "/grp/-/settings", "", R"({"hide_sub_groups":1})"},
       "{}"},
      {{"group", "settings", "update", "grp", "--group-protection", "0"},
       {"PUT", "/grp/-/settings", "", R"({"group_protection":0})"},
       "{}"},
      {{"group", "settings", "update", "grp", "--npc-price-limit", "-5"},
       {"PUT", "/grp/-/settings", "", R"({"npc_price_limit":-5})"},
       "{}"},
      {{"group", "settings", "update", "grp", "--show-watermark", "1"},
       {"PUT", "/grp/-/settings", "", R"({"show_private_repo_watermark":1})"},
       "{}"},
      {{"group", "member", "add", "grp", "u"},
       {"POST", "/grp/-/members/u", "", R"({"access_level":"Developer","is_outside_collaborator":false})"},
       "{}"},
      {{"group", "member", "add", "grp", "u", "-r", "Guest"},
       {"POST", "/grp/-/members/u", "", R"({"access_level":"Guest","is_outside_collaborator":false})"},
       "{}"},
      {{"group", "member", "add", "grp", "u", "--role", "Owner"},
       {"POST", "/grp/-/members/u", "", R"({"access_level":"Owner","is_outside_collaborator":false})"},
       "{}"},
      {{"group", "member", "update", "grp", "u", "-r", "Master"},
       {"PUT", "/grp/-/members/u", "", R"({"access_level":"Master","is_outside_collaborator":false})"},
       "{}"},
      // The collaborator's role travels in the query, the body is empty.
      {{"group", "collaborator", "update", "grp", "u", "--role", "Reporter"},
       {"PUT", "/grp/-/outside-collaborators/u", "role=Reporter", "{}"},
       "{}"},
  });
}

TEST_F(OptionRequests, GroupMembersAndCharges) {
  // Three kinds of people lists with the same options. They are kept apart by path, and the
  // inherited one also by the order of its query.
  const std::string members = "/grp/-/members", inherited = "/grp/-/inherit-members",
                    outside = "/grp/-/outside-collaborators";
  // Direct members and collaborators put role and search after the page keys, inherited members
  // put search and role before them. A month may be typed as 2024-03 or 202403 and is sent as
  // 202403 either way; without one no query is sent. Two flags change the route instead of adding
  // a key: --repos moves from volume to repos-volume, and --monthly from special-amount to quota.
  // The include_inherit key is sent in both of its states.
  check_rows({
      {{"group", "member", "list", "grp"}, {"GET", members, "page=1&page_size=100", ""}},
      {{"group", "member", "list", "grp", "--role", "Guest"}, {"GET", members, "page=1&page_size=100&role=Guest", ""}},
      {{"group", "member", "list", "grp", "--search", "x"}, {"GET", members, "page=1&page_size=100&search=x", ""}},
      {{"group", "member", "list", "grp", "-L", "5"}, {"GET", members, "page=1&page_size=5", ""}},
      {{"group", "member", "list", "grp", "--limit", "5", "--page", "3"}, {"GET", members, "page=3&page_size=5", ""}},
      {{"group", "member", "inherited", "grp"}, {"GET", inherited, "page=1&page_size=100", ""}},
      {{"group", "member", "inherited", "grp", "-s", "x", "-r", "Guest"},
       {"GET", inherited, "search=x&role=Guest&page=1&page_size=100", ""}},
      {{"group", "member", "inherited", "grp", "-L", "5", "--page", "2"}, {"GET", inherited, "page=2&page_size=5", ""}},
      {{"group", "member", "access", "grp"},
       {"GET", "/grp/-/members/access-level", "include_inherit=false", ""},
       R"({"access_level":"Owner"})"},
      {{"group", "member", "access", "grp", "--include-inherit"},
       {"GET", "/grp/-/members/access-level", "include_inherit=true", ""},
       R"({"access_level":"Owner"})"},
      {{"group", "collaborator", "list", "grp"}, {"GET", outside, "page=1&page_size=100", ""}},
      {{"group", "collaborator", "list", "grp", "-r", "Guest", "-s", "x"},
       {"GET", outside, "page=1&page_size=100&role=Guest&search=x", ""}},
      {{"group", "collaborator", "list", "grp", "-L", "5", "--page", "2"}, {"GET", outside, "page=2&page_size=5", ""}},
      {{"group", "volume", "grp"}, {"GET", "/grp/-/charge/volume", "", ""}, "{}"},
      {{"group", "volume", "grp", "--month", "2024-03"}, {"GET", "/grp/-/charge/volume", "month=202403", ""}, "{}"},
      {{"group", "volume", "grp", "--month", "202403"}, {"GET", "/grp/-/charge/volume", "month=202403", ""}, "{}"},
      // The first and the last month are months.
      {{"group", "volume", "grp", "--month", "2024-01"}, {"GET", "/grp/-/charge/volume", "month=202401", ""}, "{}"},
      {{"group", "volume", "grp", "--month", "202412"}, {"GET", "/grp/-/charge/volume", "month=202412", ""}, "{}"},
      {{"group", "volume", "grp", "--repos"},
       {"GET", "/grp/-/charge/repos-volume", "type=charge_type_git&page=1&page_size=100", ""}},
      {{"group", "quota", "grp"}, {"GET", "/grp/-/charge/special-amount", "", ""}, "{}"},
      {{"group", "quota", "grp", "--monthly"}, {"GET", "/grp/-/charge/quota", "", ""}, "{}"},
  });
}

TEST_F(OptionRequests, Missions) {
  // The resources are read with a POST: the cursor goes in the query, the selectors and fields in
  // the body.
  const std::string res = "/grp/m/-/mission-resource/resources";
  // The selector used when neither --type nor --filter is given. It is one list element without
  // its brackets, so that rows can put it into a body of their own.
  const std::string issues = R"({"field":"resource_type","operator":"contains","value":["issues"]})";
  // The default selector stays when just fields or a cursor are given, but --filter takes its
  // place and is not added to it. Lists keep the order typed: g/b, g/a, g/c for the repositories
  // and c, a, b for the views. The row for `config set` is the one that uses standard input.
  // Blanks in a cursor or an id are sent as plus signs.
  check_rows({
      {{"mission", "create", "-g", "grp", "-n", "N"}, {"POST", "/grp/-/missions", "", R"({"name":"N"})"}, "{}"},
      {{"mission", "create", "--group", "grp", "--name", "N", "-d", "D"},
       {"POST", "/grp/-/missions", "", R"({"description":"D","name":"N"})"},
       "{}"},
      {{"mission", "create", "-g", "grp", "-n", "N", "--description", "D"},
       {"POST", "/grp/-/missions", "", R"({"description":"D","name":"N"})"},
       "{}"},
      {{"mission", "create", "-g", "grp", "-n", "N", "--repos", "g/b,g/a", "--repos", "g/c"},
       {"POST", "/grp/-/missions", "", R"({"name":"N","repos":["g/b","g/a","g/c"]})"},
       "{}"},
      {{"mission", "create", "-g", "grp", "-n", "N", "--visibility", "secret"},
       {"POST", "/grp/-/missions", "", R"({"name":"N","visibility":"secret"})"},
       "{}"},
      {{"mission", "fields", "grp/m"}, {"GET", "/grp/m/-/mission-resource/fields", "type=issues", ""}},
      {{"mission", "fields", "grp/m", "--type", "pull_requests"},
       {"GET", "/grp/m/-/mission-resource/fields", "type=pull_requests", ""}},
      {{"mission", "resources", "grp/m"}, {"POST", res, "cursor=", R"({"selectors":[)" + issues + "]}"}, "{}"},
      {{"mission", "resources", "grp/m", "--type", "pulls"},
       {"POST", res,
        "cursor=", R"({"selectors":[{"field":"resource_type","operator":"contains","value":["pull_requests"]}]})"},
       "{}"},
      {{"mission", "resources", "grp/m", "--filter", R"([{"field":"state","operator":"equals","value":["open"]}])"},
       {"POST", res, "cursor=", R"({"selectors":[{"field":"state","operator":"equals","value":["open"]}]})"},
       "{}"},
      {{"mission", "resources", "grp/m", "--fields", "title,state"},
       {"POST", res, "cursor=", R"({"fields":["title","state"],"selectors":[)" + issues + "]}"},
       "{}"},
      {{"mission", "resources", "grp/m", "--cursor", "c 1"},
       {"POST", res, "cursor=c+1", R"({"selectors":[)" + issues + "]}"},
       "{}"},
      {{"mission", "member", "add", "grp/m", "u"},
       {"POST", "/grp/m/-/members/u", "", R"({"access_level":"Developer","is_outside_collaborator":false})"},
       "{}"},
      {{"mission", "member", "add", "grp/m", "u", "-r", "Guest"},
       {"POST", "/grp/m/-/members/u", "", R"({"access_level":"Guest","is_outside_collaborator":false})"},
       "{}"},
      {{"mission", "member", "add", "grp/m", "u", "--role", "Owner"},
       {"POST", "/grp/m/-/members/u", "", R"({"access_level":"Owner","is_outside_collaborator":false})"},
       "{}"},
      // Only "board" and "gantt" name a kind of their own; any other word is a table.
      {{"mission", "view", "add", "grp/m", "--name", "V", "--type", "board"},
       {"PUT", "/grp/m/-/mission/view-list", "", R"({"name":"V","type":"board"})"},
       "{}"},
      {{"mission", "view", "add", "grp/m", "--name", "V", "--type", "gantt"},
       {"PUT", "/grp/m/-/mission/view-list", "", R"({"name":"V","type":"gantt"})"},
       "{}"},
      {{"mission", "view", "add", "grp/m", "--name", "V", "--type", "Board"},
       {"PUT", "/grp/m/-/mission/view-list", "", R"({"name":"V","type":"table"})"},
       "{}"},
      {{"mission", "view", "add", "grp/m", "--name", "V", "--type", "board", "--id", "7"},
       {"PUT", "/grp/m/-/mission/view-list", "", R"({"id":"7","name":"V","type":"board"})"},
       "{}"},
      {{"mission", "view", "config", "show", "grp/m", "--id", "v 1"},
       {"GET", "/grp/m/-/mission/view", "id=v+1", ""},
       "{}"},
      // Written back in the record's own order, a key it does not know left out.
      {{"mission", "view", "config", "set", "grp/m", "--stdin"},
       {"POST", "/grp/m/-/mission/view", "",
        R"({"fields":[{"field":"f","width":3}],"id":"v1","sorts":[{"field":"s","order":"desc"}],"type":"gantt"})"},
       "{}",
       R"({"type":"gantt","sorts":[{"order":"desc","field":"s"}],"other":[1],"id":"v1","fields":[{"width":3,"field":"f"}]})"},
      {{"mission", "view", "sort", "grp/m"}, {"POST", "/grp/m/-/mission/view-list", "", R"({"ids":[]})"}, "{}"},
      {{"mission", "view", "sort", "grp/m", "--ids", "c,a", "--ids", "b"},
       {"POST", "/grp/m/-/mission/view-list", "", R"({"ids":["c","a","b"]})"},
       "{}"},
  });
}

// The prefix /org/reg is the registry itself, so deleting it and deleting something inside it
// differ just in how far the path goes on. The package type and its name are both parts of the
// path.
TEST_F(OptionRequests, Registries) {
  // The tags of a package are listed below the plural "tags", while a single one is deleted below
  // the singular "tag", so the delete row cannot be built from this constant.
  const std::string pkgs = "/org/reg/-/packages", tags = "/org/reg/-/packages/docker/app/-/tags";
  // -r names the registry for packages and tags but a role for `member add`, where the registry is
  // the plain argument. The three deletes carry -y and so ask nothing, and they send no body. A
  // new description is sent even when empty. The listings end with their filter: --order is sent
  // as ordering with its dash kept, while a name is sent as name for packages and tag_name for
  // tags.
  check_rows({
      {{"registry", "member", "add", "org/reg", "u"},
       {"POST", "/org/reg/-/members/u", "", R"({"access_level":"Developer","is_outside_collaborator":false})"},
       "{}"},
      {{"registry", "member", "add", "org/reg", "u", "-r", "Guest"},
       {"POST", "/org/reg/-/members/u", "", R"({"access_level":"Guest","is_outside_collaborator":false})"},
       "{}"},
      {{"registry", "member", "add", "org/reg", "u", "--role", "Owner"},
       {"POST", "/org/reg/-/members/u", "", R"({"access_level":"Owner","is_outside_collaborator":false})"},
       "{}"},
      {{"registry", "package", "edit", "docker", "app", "-r", "org/reg", "-d", "D"},
       {"PUT", "/org/reg/-/packages/docker/app/-/description", "", R"({"description":"D"})"},
       "{}"},
      {{"registry", "package", "edit", "docker", "app", "--registry", "org/reg", "--description", ""},
       {"PUT", "/org/reg/-/packages/docker/app/-/description", "", R"({"description":""})"},
       "{}"},
      {{"registry", "delete", "org/reg", "-y"}, {"DELETE", "/org/reg", "", ""}, "{}"},
      {{"registry", "package", "delete", "docker", "app", "-r", "org/reg", "-y"},
       {"DELETE", "/org/reg/-/packages/docker/app", "", ""},
       "{}"},
      {{"registry", "tag", "delete", "docker", "app", "v1", "-r", "org/reg", "-y"},
       {"DELETE", "/org/reg/-/packages/docker/app/-/tag/v1", "", ""},
       "{}"},
      {{"registry", "package", "list", "docker", "-r", "org/reg"},
       {"GET", pkgs, "type=docker&page=1&page_size=100", ""}},
      {{"registry", "package", "list", "docker", "-r", "org/reg", "-n", "x"},
       {"GET", pkgs, "type=docker&page=1&page_size=100&name=x", ""}},
      {{"registry", "package", "list", "docker", "-r", "org/reg", "--order=-name"},
       {"GET", pkgs, "type=docker&page=1&page_size=100&ordering=-name", ""}},
      {{"registry", "tag", "list", "docker", "app", "-r", "org/reg"}, {"GET", tags, "page=1&page_size=100", ""}},
      {{"registry", "tag", "list", "docker", "app", "-r", "org/reg", "--tag-name", "v"},
       {"GET", tags, "page=1&page_size=100&tag_name=v", ""}},
      {{"registry", "tag", "list", "docker", "app", "-r", "org/reg", "--order=-push"},
       {"GET", tags, "page=1&page_size=100&ordering=-push", ""}},
  });
}

TEST_F(OptionRequests, RepoBoardsAndOverviews) {
  // The rank commands read an object with a list inside. An empty one is enough, since the rows
  // look at the request and not at the table.
  const std::string rank = R"({"rank_list":[]})";
  // Each period has its own key for its point in time: date, start, month or year. The number of
  // entries is topN for ranks but top for contributors, with 10 as the default of both. The plus
  // signs of C++ are encoded, since a bare plus would mean a blank. A fork listing asks from the
  // root without being told to, and the trend sends its exclude flag in both states. For `issue
  // mine`, -g asks across repositories, and the filter key comes before the state.
  check_rows({
      {{"repo", "rank", "daily"}, {"GET", "/ranks/repo/daily", "topN=10", ""}, rank},
      {{"repo", "rank", "daily", "-d", "20240102"}, {"GET", "/ranks/repo/daily", "date=20240102&topN=10", ""}, rank},
      {{"repo", "rank", "daily", "-l", "C++"}, {"GET", "/ranks/repo/daily", "language=C%2B%2B&topN=10", ""}, rank},
      {{"repo", "rank", "daily", "--flags", "f"}, {"GET", "/ranks/repo/daily", "flags=f&topN=10", ""}, rank},
      {{"repo", "rank", "daily", "-n", "3"}, {"GET", "/ranks/repo/daily", "topN=3", ""}, rank},
      {{"repo", "rank", "weekly", "-s", "20240101"}, {"GET", "/ranks/repo/weekly", "start=20240101&topN=10", ""}, rank},
      {{"repo", "rank", "weekly", "--language", "Go", "--top", "4"},
       {"GET", "/ranks/repo/weekly", "language=Go&topN=4", ""},
       rank},
      {{"repo", "rank", "monthly", "-m", "202401"}, {"GET", "/ranks/repo/monthly", "month=202401&topN=10", ""}, rank},
      {{"repo", "rank", "annual", "-y", "2024"}, {"GET", "/ranks/repo/annual", "year=2024&topN=10", ""}, rank},
      {{"repo", "rank", "languages"}, {"GET", "/ranks/repo/language-list", "", ""}, "{}"},
      {{"repo", "rank", "languages", "-t", "daily", "-d", "20240102"},
       {"GET", "/ranks/repo/language-list", "rankType=daily&date=20240102", ""},
       "{}"},
      {{"repo", "contributors", "top", "g/r"}, {"GET", "/g/r/-/top-activity-users", "top=10", ""}},
      {{"repo", "contributors", "top", "g/r", "-n", "3"}, {"GET", "/g/r/-/top-activity-users", "top=3", ""}},
      {{"repo", "contributors", "trend", "g/r"},
       {"GET", "/g/r/-/contributor/trend", "limit=30&exclude_external_users=false", ""},
       "{}"},
      {{"repo", "contributors", "trend", "g/r", "-L", "5", "--exclude-external"},
       {"GET", "/g/r/-/contributor/trend", "limit=5&exclude_external_users=true", ""},
       "{}"},
      {{"repo", "security", "g/r"}, {"GET", "/g/r/-/security/overview", "", ""}, "{}"},
      {{"repo", "security", "g/r", "-t", "code_issue,code_sensitive", "--tab", "open"},
       {"GET", "/g/r/-/security/overview", "types=code_issue%2Ccode_sensitive&tab=open", ""},
       "{}"},
      {{"repo", "fork", "g/r"}, {"GET", "/g/r/-/forks", "start_from_root=true&page=1&page_size=30", ""}, "{}"},
      {{"repo", "fork", "g/r", "-L", "7"},
       {"GET", "/g/r/-/forks", "start_from_root=true&page=1&page_size=7", ""},
       "{}"},
      {{"user", "calendar", "u", "--year", "2023"}, {"GET", "/users/u/calendar", "year=2023", ""}, "{}"},
      {{"issue", "mine", "-g", "-f", "assigned"},
       {"GET", "/user/issues", "page=1&page_size=30&filter=assigned&state=open", ""}},
      {{"issue", "mine", "-g", "-f", "created", "-s", "closed", "-L", "5"},
       {"GET", "/user/issues", "page=1&page_size=5&filter=created&state=closed", ""}},
      // A date bound alone chooses the view across repositories.
      {{"issue", "mine", "-f", "created", "--created-after", "2024-01-02"},
       {"GET", "/user/issues", "page=1&page_size=30&filter=created&state=open&created_time_begin=2024-01-02", ""}},
      {{"issue", "mine", "-f", "created", "--created-before", "2024-01-02"},
       {"GET", "/user/issues", "page=1&page_size=30&filter=created&state=open&created_time_end=2024-01-02", ""}},
  });
}

TEST_F(OptionRequests, NpcQueries) {
  // The three listings share their options and differ in the last part of the path, so a command
  // sent to a neighbour's route fails by its path.
  const std::string prs = "/g/r/-/npc-observability/prs", actions = "/g/r/-/npc-observability/actions",
                    commits = "/g/r/-/npc-observability/commits";
  // The listings read an object with an items list, unlike search, whose rows keep the default
  // bare list.
  const std::string empty = R"({"items":[]})";
  // --npc is sent as npc_name and --npc-slug as npc_slug, so the two must not be mixed up. A day
  // may be typed without leading zeros: 2024-1-2 becomes 2024-01-02, and its first second is the
  // start. An end day is sent with its last second, 23:59:59. Keys are in alphabetical order,
  // which puts end_time first and start_time behind the page keys. A search word keeps the blanks
  // around it: " kw " is sent as +kw+.
  check_rows({
      {{"--repo", "g/r", "npc", "prs"}, {"GET", prs, "page=1&page_size=20", ""}, empty},
      {{"--repo", "g/r", "npc", "prs", "--npc", "n"}, {"GET", prs, "npc_name=n&page=1&page_size=20", ""}, empty},
      {{"--repo", "g/r", "npc", "prs", "--npc-slug", "g/x"},
       {"GET", prs, "npc_slug=g%2Fx&page=1&page_size=20", ""},
       empty},
      // Whole days in UTC.
      {{"--repo", "g/r", "npc", "prs", "--since", "2024-1-2"},
       {"GET", prs, "page=1&page_size=20&start_time=2024-01-02T00%3A00%3A00Z", ""},
       empty},
      {{"--repo", "g/r", "npc", "prs", "--until", "2024-01-02"},
       {"GET", prs, "end_time=2024-01-02T23%3A59%3A59Z&page=1&page_size=20", ""},
       empty},
      {{"--repo", "g/r", "npc", "prs", "--page", "3", "--limit", "7"}, {"GET", prs, "page=3&page_size=7", ""}, empty},
      {{"--repo", "g/r", "npc", "prs", "--state", "merged"},
       {"GET", prs, "page=1&page_size=20&state=merged", ""},
       empty},
      {{"--repo", "g/r", "npc", "actions", "--trigger", "u"},
       {"GET", actions, "page=1&page_size=20&trigger_username=u", ""},
       empty},
      {{"--repo", "g/r", "npc", "actions", "--npc", "n", "--limit", "5"},
       {"GET", actions, "npc_name=n&page=1&page_size=5", ""},
       empty},
      {{"--repo", "g/r", "npc", "commits", "--npc-slug", "s", "--page", "2"},
       {"GET", commits, "npc_slug=s&page=2&page_size=20", ""},
       empty},
      {{"--repo", "g/r", "npc", "commits", "--since", "2024-01-02", "--until", "2024-01-03"},
       {"GET", commits, "end_time=2024-01-03T23%3A59%3A59Z&page=1&page_size=20&start_time=2024-01-02T00%3A00%3A00Z",
        ""},
       empty},
      {{"npc", "search", "kw"}, {"GET", "/search/npc", "key=kw&top_n=20", ""}},
      {{"npc", "search", " kw ", "-L", "3"}, {"GET", "/search/npc", "key=+kw+&top_n=3", ""}},
      {{"npc", "search", "kw", "--limit", "4"}, {"GET", "/search/npc", "key=kw&top_n=4", ""}},
  });
}

}  // namespace
}  // namespace quarn::test
