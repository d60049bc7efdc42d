// mission: list, create, delete, fields, member add, views, view configuration
// and resources against the fake platform.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

// Drives the mission commands through a scripted platform and checks both what they print and what
// they send. A test sets answers on `fake` by method and path, starts a command line with `run`,
// then compares the exit code, the two output streams and the recorded requests. The fake keeps
// its requests for the length of a test, so a second run is found at index 1 and a count covers
// the runs before it. Exit code 1 stands for a refusal or failed request in the handler, 2 for a
// line the parser turns down.
class Mission : public HandlerTest {};

// ---- list, create, delete, fields, member add ------------------------------------

TEST_F(Mission, ListQueryAndTable) {
  // The second mission leaves out its path, visibility and pin, and its time is one byte short of
  // a full date, so one answer covers both the filled and the missing form of the cells.
  fake.on("GET", "/grp/-/missions",
          Reply{.body = R"([{"name":"m1","path":"grp/m1","visibility_level":"Private","pinned":true,
                       "created_at":"2024-05-01T08:00:00Z"},{"name":"m2","created_at":"2024-05-0"}])"});
  auto r = run({"mission", "list", "-g", "grp"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[0].query, "page=1&page_size=100&desc=false");
  // A text too long for its column is cut to fit with its dots: seven characters and "..." make
  // ten.
  EXPECT_NE(r.out.find("Visibil..."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2024-05-01"), std::string::npos);
  EXPECT_EQ(r.out.find("2024-05-0 "), std::string::npos);  // a 9-byte time shows nothing
  EXPECT_NE(r.out.find("✓"), std::string::npos);
  EXPECT_NE(r.out.find("✗"), std::string::npos);
  EXPECT_NE(r.out.find("-     "), std::string::npos);  // no visibility
  EXPECT_EQ(r.err, "");

  // The keys come in a fixed order that is not alphabetical, with order_by and search present just
  // when given. The blank in "a b" travels as a plus sign.
  run({"mission", "list", "-g", "grp", "--order-by", "name", "--desc", "-s", "a b"});
  EXPECT_EQ(fake.requests()[1].query, "page=1&page_size=100&order_by=name&desc=true&search=a+b");
}

TEST_F(Mission, ListJsonWritesEnumTexts) {
  fake.on("GET", "/grp/-/missions",
          Reply{.body = R"([{"access":"Owner","visibility_level":"Secret","freeze":false}])"});
  // A filter that walks the list gives its results as one JSON array, even when there is a single
  // result.
  auto r = run({"mission", "list", "-g", "grp", "--jq", ".[].visibility_level"});
  EXPECT_EQ(r.out, "[\n  \"Secret\"\n]\n") << r.err;
}

TEST_F(Mission, CreateBodyHoldsOnlyWhatWasGiven) {
  fake.on("POST", "/grp/-/missions", Reply{.body = "{}"});
  auto r = run({"mission", "create", "-g", "grp", "-n", "M"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "✓ 任务集 M 已创建\n");
  // A comma list and a repeated --repos add up to one list in the order typed: "a,b" then "c"
  // gives a, b, c.
  r = run({"mission", "create", "-g", "grp", "-n", "M", "--repos", "a,b", "--repos", "c", "-d", "D", "--visibility",
           "secret", "--json"});
  auto reqs = fake.requests();
  ASSERT_EQ(reqs.size(), 2u);
  // The whole body is compared, so an option left out must leave no key behind, neither null nor
  // an empty text.
  EXPECT_EQ(reqs[0].body, R"({"name":"M"})");
  EXPECT_EQ(reqs[1].body, R"({"description":"D","name":"M","repos":["a","b","c"],"visibility":"secret"})");
  EXPECT_EQ(r.out, "");
}

TEST_F(Mission, DeleteAsksAndOnlyYesDeletes) {
  fake.on("DELETE", "/grp/m", Reply{.status = 204});
  // "y", an upper-case "YES" and the end of input all cancel, and cancelling is no error: the exit
  // code stays 0.
  for (const char* answer : {"y\n", "YES\n", ""}) {
    auto r = run({"mission", "delete", "grp/m"}, {.stdin_text = answer});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, "确认删除任务集 grp/m？ (yes/no): ");
    EXPECT_EQ(r.err, "已取消\n");
  }
  // The DELETE route is registered, so a wrongly sent request would have been answered and counted
  // here.
  EXPECT_EQ(fake.request_count(), 0u);
  // Blanks around the answer are ignored, so "  yes " still confirms.
  auto r = run({"mission", "delete", "grp/m"}, {.stdin_text = "  yes \n"});
  EXPECT_EQ(r.err, "✓ 任务集 grp/m 已删除\n");
  // With -y no question is printed, which is why standard output is empty. The count of 2 below is
  // this run and the confirmed one before it.
  r = run({"mission", "delete", "grp/m", "-y"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(fake.request_count(), 2u);
}

TEST_F(Mission, DeleteRefusesAPathThatNamesNoMission) {
  // "grp" alone, or with an empty slug, would address the group itself.
  for (const char* path : {"grp", "grp/", "/m", "", "grp//m", "grp/../m"}) {
    SCOPED_TRACE(path);
    // -y takes the question away, so the check of the path is all that can stop the request. The
    // refusal exits with 1, as the line itself parses.
    auto r = run({"mission", "delete", path, "-y"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("错误"), std::string::npos);
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Mission, FieldsTable) {
  // The three records differ in what they lack: the first is complete, the second has an empty
  // operator list, the third has neither name nor operators.
  fake.on(
      "GET", "/grp/m/-/mission-resource/fields",
      Reply{.body = R"([{"name":"state","interaction_type":"radio","operators":["equal","not_equals"],"value":[1,"a"]},
                      {"name":"x","operators":[]},{"interaction_type":"time_selector"}])"});
  auto r = run({"mission", "fields", "grp/m"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[0].query, "type=issues");
  EXPECT_NE(r.out.find("equal,not_equals"), std::string::npos) << r.out;
  auto lines = r.out;
  // The blanks are part of the check: "state" is padded to 20 columns, and below, "-" fills the
  // same 20 and time_selector is padded to 16.
  EXPECT_NE(lines.find("state               radio"), std::string::npos) << r.out;
  EXPECT_NE(lines.find("-                   time_selector   -"), std::string::npos) << r.out;
  run({"mission", "fields", "grp/m", "--type", "pull_requests"});
  EXPECT_EQ(fake.requests()[1].query, "type=pull_requests");
}

TEST_F(Mission, FieldsRefuseAnUnknownOperator) {
  // One unknown word fails the whole answer, even though "equal" before it is known. No table is
  // shown for the part that could be read.
  fake.on("GET", "/grp/m/-/mission-resource/fields", Reply{.body = R"([{"operators":["equal","like"]}])"});
  auto r = run({"mission", "fields", "grp/m"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("unknown variant `like`"), std::string::npos) << r.err;
}

TEST_F(Mission, MemberAddSendsTheRoleAsTyped) {
  fake.on("POST", "/grp/m/-/members/alice", Reply{.body = "{}"});
  auto r = run({"mission", "member", "add", "grp/m", "alice"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "✓ 已将 alice 添加为 grp/m 的 Developer 成员\n");
  // The role is passed on without a change of case: "owner" stays "owner" in the body. Without -r
  // the role is Developer.
  run({"mission", "member", "add", "grp/m", "alice", "-r", "owner"});
  auto reqs = fake.requests();
  EXPECT_EQ(reqs[0].body, R"({"access_level":"Developer","is_outside_collaborator":false})");
  EXPECT_EQ(reqs[1].body, R"({"access_level":"owner","is_outside_collaborator":false})");
}

TEST_F(Mission, RequestFailuresEndWithTheApiError) {
  fake.on("GET", "/grp/-/missions", Reply{.status = 404, .body = R"({"errmsg":"no such group"})"});
  fake.on("POST", "/grp/-/missions", Reply{.status = 500, .body = "{}"});
  // Both lines parse and reach the platform, so exit code 1 comes from the answers. The check mark
  // is looked for because it opens the success notes of these commands.
  for (auto args : std::vector<std::vector<std::string>>{{"mission", "list", "-g", "grp"},
                                                         {"mission", "create", "-g", "grp", "-n", "M"}}) {
    auto r = run(args);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("✓"), std::string::npos);
  }
  EXPECT_EQ(fake.request_count(), 2u);  // a 404 is not retried, a POST is sent once
}

// ---- views --------------------------------------------------------------------------

TEST_F(Mission, ViewListShowsDebugNamesInTablesAndTextsInJson) {
  fake.on("GET", "/grp/m/-/mission/view-list",
          Reply{.body = R"([{"id":"v1","name":"Board","type":"board"},{"id":"v2"}])"});
  auto r = run({"mission", "view", "list", "grp/m"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // The table shows the type under its internal name, cut to twelve columns: nine characters and
  // three dots. The JSON run below must show the platform's word instead.
  EXPECT_NE(r.out.find("MissionVi..."), std::string::npos) << r.out;
  r = run({"mission", "view", "list", "grp/m", "--json"});
  EXPECT_NE(r.out.find(R"("type": "board")"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("MissionViewType"), std::string::npos);
}

TEST_F(Mission, ViewAddMapsTheTypeExactly) {
  fake.on("PUT", "/grp/m/-/mission/view-list", Reply{.body = "{}"});
  struct Case {
    std::vector<std::string> extra;
    const char* body;
    const char* err;
  };
  // The type is compared by exact case, so "Board" falls back to table just as the unknown
  // "kanban" does, without an error. Giving --id adds the id to the body and turns the note from
  // added to updated.
  const Case cases[] = {
      {{"--type", "board"}, R"({"name":"N","type":"board"})", "✓ 视图已添加\n"},
      {{"--type", "gantt", "--id", "v1"}, R"({"id":"v1","name":"N","type":"gantt"})", "✓ 视图已更新\n"},
      {{"--type", "Board"}, R"({"name":"N","type":"table"})", "✓ 视图已添加\n"},
      {{"--type", "kanban"}, R"({"name":"N","type":"table"})", "✓ 视图已添加\n"},
  };
  // Requests pile up over the rows, so n pairs a row with its own request; this holds as long as
  // one run sends one request.
  std::size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    std::vector<std::string> args = {"mission", "view", "add", "grp/m", "--name", "N"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    auto r = run(args);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(fake.requests()[n++].body, c.body);
  }
}

// The order of the ids is the order of the views, so it must not be sorted: c, a, b is sent as
// typed. With no --ids the key is still sent, holding an empty list.
TEST_F(Mission, ViewSortSendsIdsInOrderAndAnEmptyListWhenNoneGiven) {
  fake.on("POST", "/grp/m/-/mission/view-list", Reply{.body = "{}"});
  auto r = run({"mission", "view", "sort", "grp/m", "--ids", "c,a", "--ids", "b"});
  EXPECT_EQ(r.err, "✓ 视图顺序已更新\n");
  r = run({"mission", "view", "sort", "grp/m"});
  EXPECT_EQ(r.err, "✓ 视图顺序已更新\n");
  auto reqs = fake.requests();
  EXPECT_EQ(reqs[0].body, R"({"ids":["c","a","b"]})");
  EXPECT_EQ(reqs[1].body, R"({"ids":[]})");
}

// ---- view configuration ----------------------------------------------------------------

const char* kConfig =
    R"({"id":"v9","type":"board","fields":[{"field":"title","width":300}],"selectors":[{"field":"state",
    "operator":"equals","value":["open"]}],"sorts":[],"group":{"field":"state","order":"desc",
    "customOrders":{"field":"state","value":["open",1]}}})";

TEST_F(Mission, ConfigShowSummaryAndJson) {
  fake.on("GET", "/grp/m/-/mission/view", Reply{.body = kConfig});
  auto r = run({"mission", "view", "config", "show", "grp/m", "--id", "v1"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[0].query, "id=v1");
  // The id printed is the one in the answer, v9, not the v1 asked for. The other lines are counts
  // of the lists in the configuration: one field, one selector, no sorts.
  EXPECT_EQ(r.out,
            "View ID:  v9\nType:     MissionViewTypeBoard\nFields:   1\nFilters:  1\nSorts:    0\nGroup By: state\n");
  r = run({"mission", "view", "config", "show", "grp/m", "--id", "v1", "--jq", ".type"});
  // A text picked out by the filter is printed bare, without JSON quotes.
  EXPECT_EQ(r.out, "board\n");
}

TEST_F(Mission, ConfigShowOfNullIsAnEmptyConfiguration) {
  // A null answer is no error. Texts come out empty, counts as 0 and the group line is left out;
  // in JSON the absent members are dropped, which leaves {}.
  fake.on("GET", "/grp/m/-/mission/view", Reply{.body = "null"});
  auto r = run({"mission", "view", "config", "show", "grp/m", "--id", "v1"});
  EXPECT_EQ(r.out, "View ID:  \nType:     \nFields:   0\nFilters:  0\nSorts:    0\n");
  r = run({"mission", "view", "config", "show", "grp/m", "--id", "v1", "--json"});
  EXPECT_EQ(r.out, "{}\n");
}

TEST_F(Mission, ConfigShownAsJsonGoesBackUnchanged) {
  fake.on("GET", "/grp/m/-/mission/view", Reply{.body = kConfig});
  fake.on("POST", "/grp/m/-/mission/view", Reply{.body = ""});
  auto shown = run({"mission", "view", "config", "show", "grp/m", "--id", "v1", "--json"});
  ASSERT_EQ(shown.exit, 0);
  // What show printed is fed back as it stands, so this guards the usual show, edit, set round
  // trip. The POST is answered with an empty body, which must count as success, and --json prints
  // nothing here.
  auto r = run({"mission", "view", "config", "set", "grp/m", "--stdin", "--json"}, {.stdin_text = shown.out});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "✓ 视图配置已更新\n");
  // The members come back in byte order of their keys, so "unchanged" is about content, not order.
  // The empty sorts list survives, and so does the number 1 beside a text in the custom order.
  EXPECT_EQ(fake.requests()[1].body,
            R"({"fields":[{"field":"title","width":300}],"group":{"customOrders":{"field":"state","value":["open",1]},)"
            R"("field":"state","order":"desc"},"id":"v9","selectors":[{"field":"state","operator":"equals",)"
            R"("value":["open"]}],"sorts":[],"type":"board"})");
}

TEST_F(Mission, ConfigSetReadsTheFileBeforeStdinAndDropsUnknownAndNullMembers) {
  fake.on("POST", "/grp/m/-/mission/view", Reply{.body = "{}"});
  auto file = home.path() / "v.json";
  // The stream is a temporary that closes at the end of this statement, so the file is fully
  // written before the command opens it.
  std::ofstream(file) << R"({"type":"gantt","extra":1,"id":null,"selectors":[{"junk":[1],"field":"f"}]})";
  // Standard input holds text that would not parse, so success shows that --file won and the other
  // source was not used.
  auto r = run({"mission", "view", "config", "set", "grp/m", "--file", file.string(), "--stdin"},
               {.stdin_text = "not json"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[0].body, R"({"selectors":[{"field":"f"}],"type":"gantt"})");
  r = run({"mission", "view", "config", "set", "grp/m", "--stdin"}, {.stdin_text = "{}"});
  EXPECT_EQ(fake.requests()[1].body, "{}");
}

TEST_F(Mission, ConfigSetRefusesBeforeSending) {
  struct Case {
    std::vector<std::string> args;
    std::string stdin_text;
    const char* err;
  };
  // In order: no source named, an unknown type, an unknown sort direction, text after the JSON
  // value, a key given twice, and a file that does not exist. Unlike `view add`, which turns
  // "kanban" into a table, a configuration with that type is refused.
  const Case cases[] = {
      {{"mission", "view", "config", "set", "grp/m"}, "", "错误: 请指定 --file <path> 或 --stdin\n"},
      {{"mission", "view", "config", "set", "grp/m", "--stdin"}, R"({"type":"kanban"})", "unknown variant `kanban`"},
      {{"mission", "view", "config", "set", "grp/m", "--stdin"}, R"({"sorts":[{"order":"up"}]})", "unknown variant"},
      {{"mission", "view", "config", "set", "grp/m", "--stdin"}, R"({"id":"a"} [])", "trailing characters"},
      {{"mission", "view", "config", "set", "grp/m", "--stdin"}, R"({"id":"a","id":"b"})", "duplicate field `id`"},
      {{"mission", "view", "config", "set", "grp/m", "--file", "/nonexistent/v.json"}, "", "No such file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    auto r = run(c.args, {.stdin_text = c.stdin_text});
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Mission, ConfigSetFileFailureIsTheReadersTextAlone) {
  const auto bad = home.path() / "bad.json";
  // The byte 0xff occurs in no valid UTF-8 text, so reading must fail before the JSON is looked
  // at.
  std::ofstream(bad, std::ios::binary) << "{\"id\":\"\xff\"}";
  const struct {
    std::string file;
    const char* err;
  } cases[] = {
      {(home.path() / "nope.json").string(), "错误: No such file or directory (os error 2)\n"},
      {bad.string(), "错误: stream did not contain valid UTF-8\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto r = run({"mission", "view", "config", "set", "grp/m", "--file", c.file});
    EXPECT_EQ(r.exit, 1);
    // The whole text is compared, not a part of it: one message line and then an empty line, with
    // no path or further context added.
    EXPECT_TEXT_EQ(r.err, std::string(c.err) + "\n");
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

// ---- resources -------------------------------------------------------------------------

TEST_F(Mission, ResourcesDefaultSelectorAndEmptyCursor) {
  // An answer with an empty list and no second list counts as nothing found, which is a note with
  // exit code 0.
  fake.on("POST", "/grp/m/-/mission-resource/resources", Reply{.body = R"({"issues":[],"total":0})"});
  auto r = run({"mission", "resources", "grp/m"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "没有找到任务集资源\n");
  auto req = fake.requests()[0];
  // The cursor key is sent even when there is no cursor yet.
  EXPECT_EQ(req.query, "cursor=");
  EXPECT_EQ(req.body, R"({"selectors":[{"field":"resource_type","operator":"contains","value":["issues"]}]})");
  // The word typed and the word sent differ: "pulls" becomes "pull_requests" in the selector.
  run({"mission", "resources", "grp/m", "--type", "pulls", "--fields", "a,b", "--fields", "c", "--cursor", "x y"});
  req = fake.requests()[1];
  EXPECT_EQ(req.query, "cursor=x+y");
  EXPECT_EQ(req.body, R"({"fields":["a","b","c"],"selectors":[{"field":"resource_type","operator":"contains",)"
                      R"("value":["pull_requests"]}]})");
}

TEST_F(Mission, ResourcesFilterIsSentAsRead) {
  fake.on("POST", "/grp/m/-/mission-resource/resources", Reply{.body = "null"});
  // An empty filter replaces the default selector instead of falling back to it. Unknown and null
  // members are dropped, which may leave an empty selector. A selector may also be a list read by
  // position: field, operator, value.
  const std::pair<const char*, const char*> cases[] = {
      {"[]", R"({"selectors":[]})"},
      {R"([{"field":"f","operator":"o","x":1}])", R"({"selectors":[{"field":"f","operator":"o"}]})"},
      {R"([{"field":null}])", R"({"selectors":[{}]})"},
      {R"([["f","o",["v"]]])", R"({"selectors":[{"field":"f","operator":"o","value":["v"]}]})"},
  };
  std::size_t n = 0;
  for (auto [filter, body] : cases) {
    SCOPED_TRACE(filter);
    auto r = run({"mission", "resources", "grp/m", "--filter", filter});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "没有找到任务集资源\n");
    EXPECT_EQ(fake.requests()[n++].body, body);
  }
}

TEST_F(Mission, ResourcesRefuseABadFilterBeforeSending) {
  // In order: an object in place of the list, a number as selector, a value that is a text and not
  // a list, text after the JSON, a positional selector with a fourth part, and no JSON at all.
  for (const char* filter : {"{}", "[1]", R"([{"value":"v"}])", "[] x", R"([["f","o",[],1]])", "nope"}) {
    SCOPED_TRACE(filter);
    auto r = run({"mission", "resources", "grp/m", "--filter", filter});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err.rfind("错误: --filter 必须是 selectors 数组 JSON: ", 0), 0u) << r.err;
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Mission, ResourcesTableThenCursorLine) {
  // The two replies serve the two runs in turn. The first carries a cursor and so prints the
  // next-page line on standard error; the second carries an empty one, which counts as no further
  // page.
  fake.on("POST", "/grp/m/-/mission-resource/resources",
          std::vector<Reply>{{.body = R"({"issues":[{"number":"3","repo_slug":"g/r","title":"Fix it","state":"open"}],
                          "pull_requests":[{"title":"only title"}],"next_cursor":"nx"})"},
                             {.body = R"({"pull_requests":[{"number":"5"}],"next_cursor":""})"}});
  auto r = run({"mission", "resources", "grp/m"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("issue         3         g/r"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("pull_request  -         -"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "下一页 cursor: nx\n");
  r = run({"mission", "resources", "grp/m"});
  EXPECT_NE(r.out.find("pull_request  5"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_F(Mission, ServerTextOnATerminalCarriesNoControlSequences) {
  // The escapes sit in a raw string, so it is the JSON reader that turns them into control bytes.
  // One goes into a table cell and one into the cursor line, which covers both streams.
  fake.on("POST", "/grp/m/-/mission-resource/resources",
          Reply{.body = R"({"issues":[{"title":"a\u001b]0;owned\u0007b"}],"next_cursor":"c\u001b[2J"})"});
  auto r = run({"mission", "resources", "grp/m"}, {.terminal = true});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  // JSON stays exact.
  r = run({"mission", "resources", "grp/m", "--jq", ".next_cursor"});
  // The hex escape ends at the bracket, which is no hex digit, so this is ESC followed by "[2J".
  EXPECT_EQ(r.out, "c\x1b[2J\n");
}

TEST_F(Mission, ResourcesJsonKeepsTheWholePage) {
  fake.on("POST", "/grp/m/-/mission-resource/resources",
          Reply{.body = R"({"pull_requests":[],"total":0,"next_cursor":"n"})"});
  auto r = run({"mission", "resources", "grp/m", "--json"});
  // An empty list and the cursor stay in the JSON, and neither the not-found note nor the cursor
  // line is printed beside it.
  EXPECT_EQ(r.out, "{\n  \"next_cursor\": \"n\",\n  \"pull_requests\": [],\n  \"total\": 0\n}\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Mission, BadLinesStopAtTheParser) {
  // --type pulls and --filter [] pass on their own in the tests above; here they are refused
  // together. The word for fields is pull_requests, so "pulls" fails there. The others lack a
  // group, a subcommand or an id, or name an unknown visibility.
  const std::vector<std::vector<std::string>> cases = {
      {"mission", "list"},
      {"mission", "resources", "G/M", "--type", "pulls", "--filter", "[]"},
      {"mission", "fields", "G/M", "--type", "pulls"},
      {"mission", "view", "config"},
      {"mission", "create", "-g", "G", "-n", "M", "--visibility", "open"},
      {"mission", "view", "config", "show", "G/M"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    auto r = run(args);
    EXPECT_EQ(r.exit, 2) << r.err;
  }
  EXPECT_EQ(fake.request_count(), 0u);
}

}  // namespace
}  // namespace quarn::test
