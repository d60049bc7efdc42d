// pr in-process against the fake platform.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../handler_harness.h"

namespace quarn::test {
namespace {

// Shared fixture of the pr tests. A test registers the answers on `fake`, starts a command with
// `run`, then compares the exit code, both output streams and the requests the fake recorded. Runs
// without --repo are expected to address g/r, the repository in most of the paths below.
class Pr : public HandlerTest {
 protected:
  // Needed wherever a command must know who is logged in: the personal list, status and
  // --edit-last. The username "me" has to agree with `authors=me` and with the comment authors in
  // the answers below.
  void me() { fake.on("GET", "/user", Reply{.body = R"({"id":"1","username":"me","nickname":"Me","email":"m@x"})"}); }
  // Matches method and path exactly and keeps the order of arrival, so index 0 is the first such
  // request of the test and `back()` the latest. The query is recorded separately and plays no
  // part in the match. The log spans every run of one test.
  std::vector<RecordedRequest> sent(const std::string& method, const std::string& path) {
    std::vector<RecordedRequest> out;
    for (auto& r : fake.requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }
};

// The value of a view table's row, blanks around it trimmed; "<no row>" without one.
std::string row_value(const std::string& out, std::string_view field) {
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // A prefix match, and the first matching line wins, so `field` must not be the beginning of an
    // earlier row's label.
    if (!line.starts_with(field)) continue;
    std::string v = line.substr(field.size());
    // For a value made only of blanks the search gives npos, and the whole string is erased. The
    // next line then computes npos + 1, which is 0, and erases nothing more. Such a row gives an
    // empty string, distinct from "<no row>".
    v.erase(0, v.find_first_not_of(' '));
    v.erase(v.find_last_not_of(' ') + 1);
    return v;
  }
  return "<no row>";
}

// One edit is split into three steps here: title, reviewers and labels. They run concurrently, yet
// the messages must come in step order, and one step's failure must not hide another's success.
// The pull's address is still printed although the exit code is 1.
TEST_F(Pr, EditRunsEveryStepAndReportsInStepOrder) {
  fake.on("PATCH", "/g/r/-/pulls/5", Reply{.body = "{}"});
  fake.on("POST", "/g/r/-/pulls/5/reviewers", Reply{.status = 500, .body = "r"});
  fake.on("DELETE", "/g/r/-/pulls/5/labels/a", Reply{.body = "{}"});
  // The label step deletes its names one after another. The 404 for b ends that step, which is why
  // c has no route and must have no request.
  fake.on("DELETE", "/g/r/-/pulls/5/labels/b", Reply{.status = 404, .body = "no b"});
  auto r = run({"pr", "update", "5", "-t", "T", "--add-reviewer", "x,y", "--remove-label", "a,b,c"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, fake.web_url() + "g/r/-/pulls/5\n");
  // `rfind(text, 0) == 0` tests for a prefix, so the fixed beginning is compared exactly and the
  // server-dependent reason after the colon is left open.
  EXPECT_EQ(r.err.rfind("⚙ 正在并发执行 3 个修改操作...\n✓ 已更新 title/body\n✗ add-reviewer 失败：", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("✗ remove-label 失败：删除 b 失败: no b"), std::string::npos) << r.err;
  // Steps are counted, not names: label a was deleted, but its step failed at b. With the
  // reviewers' 500 that makes 2 failures, and the title is the 1 success.
  EXPECT_NE(r.err.find("错误: 2 个修改操作失败（成功 1）\n"), std::string::npos) << r.err;
  EXPECT_EQ(sent("PATCH", "/g/r/-/pulls/5")[0].body, R"({"title":"T"})");
  EXPECT_EQ(sent("POST", "/g/r/-/pulls/5/reviewers")[0].body, R"({"reviewers":["x","y"]})");
  EXPECT_EQ(sent("DELETE", "/g/r/-/pulls/5/labels/c").size(), 0u);
}

// Each assignee list goes to its own request: the removal as DELETE, the
// addition as POST, each with only its own names.
TEST_F(Pr, EditSendsTheAssigneeRemovalAsARemoval) {
  fake.on("DELETE", "/g/r/-/pulls/5/assignees", Reply{.body = "{}"});
  auto r = run({"pr", "edit", "5", "--remove-assignee", "bob,carol"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "⚙ 正在并发执行 1 个修改操作...\n✓ 已更新 remove-assignee\n");
  // A removal alone must cause a single request; a count of 2 would mean that an addition was sent
  // as well.
  ASSERT_EQ(fake.request_count(), 1u);
  EXPECT_EQ(sent("DELETE", "/g/r/-/pulls/5/assignees").at(0).body, R"({"assignees":["bob","carol"]})");

  fake.on("POST", "/g/r/-/pulls/5/assignees", Reply{.body = "{}"});
  auto both = run({"pr", "edit", "5", "--add-assignee", "ann", "--remove-assignee", "bob"});
  EXPECT_EQ(both.exit, 0) << both.err;
  EXPECT_EQ(sent("POST", "/g/r/-/pulls/5/assignees").at(0).body, R"({"assignees":["ann"]})");
  // Index 1, because index 0 is the DELETE of the first run. Looking requests up by method also
  // keeps the check independent of which of the two concurrent requests arrives first.
  EXPECT_EQ(sent("DELETE", "/g/r/-/pulls/5/assignees").at(1).body, R"({"assignees":["bob"]})");
  EXPECT_EQ(fake.request_count(), 3u);
}

// An edit with nothing to change is refused before any request. The second half shows that
// --clear-labels alone is enough of a change, and that an empty 204 answer counts as success.
TEST_F(Pr, EditWithoutOptionsSendsNothing) {
  auto r = run({"pr", "edit", "5"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "错误: 至少要传一个修改选项：-t/-b/--add-X/--remove-X/--set-labels/--clear-labels\n\n");
  EXPECT_EQ(fake.request_count(), 0u);
  fake.on("DELETE", "/g/r/-/pulls/6/labels", Reply{.status = 204});
  auto c = run({"pr", "edit", "6", "--clear-labels"});
  EXPECT_EQ(c.exit, 0) << c.err;
  EXPECT_EQ(c.err, "⚙ 正在并发执行 1 个修改操作...\n✓ 已更新 clear-labels\n");
}

// Without a filter the list is personal: it is put together from two requests, and a pull that is
// in both must appear once.
TEST_F(Pr, PersonalListMergesBothListsOnce) {
  me();
  // One route serves both requests, so the handler tells them apart by the query. The list by
  // author holds 1 and 2, the other 2 and 3; pull 2 is the duplicate.
  fake.on("GET", "/g/r/-/pulls", [](const RecordedRequest& req) {
    if (req.query.find("authors=me") != std::string::npos)
      return Reply{.body = R"([{"number":"1","title":"mine"},{"number":"2","title":"both"}])"};
    return Reply{.body = R"([{"number":"2","title":"both"},{"number":"3","title":"theirs","is_merged":true,)"
                         R"("is_force_merged":true}])"};
  });
  // The limit of 500 is above what one page may ask for, so the query below must carry
  // page_size=100.
  auto r = run({"pr", "list", "-L", "500", "--sort=-created_at"});
  ASSERT_EQ(r.exit, 0) << r.err;
  auto lists = sent("GET", "/g/r/-/pulls");
  ASSERT_EQ(lists.size(), 2u);
  for (auto& l : lists) {
    EXPECT_NE(l.query.find("page=1&page_size=100&state=open"), std::string::npos) << l.query;
    EXPECT_NE(l.query.find("order_by=-created_at"), std::string::npos) << l.query;
  }
  // Two answers of two pulls each give 3, not 4, since pull 2 is merged into one row.
  EXPECT_EQ(r.err, "\nShowing 3 open pulls in g/r\n\n");
  EXPECT_NE(r.out.find("RELATION"), std::string::npos);
  EXPECT_NE(r.out.find("ME->ME"), std::string::npos) << r.out;
  // Pull 3 is the one with `is_merged`, and it also has `is_force_merged`; the exclamation mark
  // sets it apart from an ordinary merge.
  EXPECT_NE(r.out.find("merged!"), std::string::npos) << r.out;
  // The JSON form must be merged in the same way and keep the order 1, 2, 3. The numbers stay
  // strings because the server sends them as strings.
  auto j = run({"--json", "--jq", ".[].number", "pr", "list"});
  EXPECT_EQ(j.out, "[\n  \"1\",\n  \"2\",\n  \"3\"\n]\n");
}

// An explicit --author turns the personal merge off. `me()` is not called, and the single recorded
// request proves that the user was not looked up. The exact query also shows that a limit of 0 is
// passed on unchanged.
TEST_F(Pr, FilteredListSendsOnlyItsFilters) {
  fake.on("GET", "/g/r/-/pulls", Reply{.body = "[]"});
  auto r = run({"pr", "list", "--author", "bob", "-L", "0", "-s", "all"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.err, "没有找到符合条件的 Pull Request\n");
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(fake.requests()[0].query, "page=1&page_size=0&state=all&authors=bob");
}

TEST_F(Pr, StatusJsonHasTheThreeKeys) {
  me();
  // The branch name is chosen to match no branch that could be checked out, so `currentBranch` has
  // to be null rather than left out.
  fake.on("GET", "/g/r/-/pulls", Reply{.body = R"([{"number":"4","head":{"ref":"refs/heads/none-such-branch"}}])"});
  auto r = run({"--json", "--repo", "g/r", "pr", "status"});
  ASSERT_EQ(r.exit, 0) << r.err;
  const auto created = r.out.find("\"createdBy\""), current = r.out.find("\"currentBranch\": null"),
             review = r.out.find("\"needsReview\"");
  ASSERT_NE(current, std::string::npos) << r.out;
  EXPECT_LT(created, current);
  EXPECT_LT(current, review);
  // Unlike the list command, status sends no paging parameters with its requests.
  for (auto& l : sent("GET", "/g/r/-/pulls")) EXPECT_EQ(l.query.find("page="), std::string::npos) << l.query;
}

// The title column is padded by counting characters, not bytes or terminal columns, so wide
// characters make the row look wider but do not change the number of blanks.
TEST_F(Pr, StatusTitleFieldIsFortyCharactersWhateverTheirWidth) {
  me();
  struct Case {
    std::string title;
    std::size_t pad;  // blanks after the title before the separating one
  };
  // The pads are 40 minus the character count: 4 Chinese characters leave 36, "plain" leaves 35,
  // forty x leave 0, and "[WIP] 宽字符" has 6 + 3 = 9 characters and leaves 31.
  const Case cases[] = {{"中文标题", 36}, {"plain", 35}, {std::string(40, 'x'), 0}, {"[WIP] 宽字符", 31}};
  for (const auto& c : cases) {
    // The same route is registered again for each case, and the new answer must take the place of
    // the previous title.
    fake.on("GET", "/g/r/-/pulls",
            Reply{.body = R"([{"number":"1","title":")" + c.title +
                          R"(","head":{"ref":"no-such-branch-here"},"base":{"ref":"main"}}])"});
    auto r = run({"--repo", "g/r", "pr", "status"});
    ASSERT_EQ(r.exit, 0) << r.err;
    // The extra blank is the separator between this column and the next.
    const std::string padded = c.title + std::string(c.pad + 1, ' ');
    const auto at = r.out.find(padded);
    ASSERT_NE(at, std::string::npos) << c.title << "\n" << r.out;
    // A search for the padded title would also succeed with too many blanks. Requiring something
    // else right after them makes the width exact.
    EXPECT_NE(r.out[at + padded.size()], ' ') << c.title << "\n" << r.out;
  }
}

constexpr const char* kPull =
    R"({"number":"7","title":"T","state":"open","is_wip":true,"blocked_on":"unblocked","mergeable_state":"",)"
    R"("head":{"ref":"refs/heads/dev","repo":{"path":"a/b"}},"base":{"ref":"main"},)"
    R"("author":{"username":"u","nickname":"u"},"reviewers":[{"review_state":"approved"},)"
    R"({"user":{"username":"r","nickname":"Rev"}}],"labels":[{"id":"1"}],"body":"text",)"
    R"("statuses":{"b":[{"statuses":[{"state":"FAILURE","context":"lint"}]}],)"
    R"("a":[{"context":{"x":"1"},"key":{"y":"2"},"statuses":[{"state":"SUCCESS","target_url":"http://ci"}]},{"statuses":[]}]}})";

// Covers the text form of a view, including what is left out. `kPull` has "unblocked" and an empty
// mergeable state, so neither of those rows may be printed.
TEST_F(Pr, ViewPrintsTheFieldsAndChecks) {
  fake.on("GET", "/g/r/-/pulls/7", Reply{.body = kPull});
  fake.on("GET", "/g/r/-/pulls/7/assignees", Reply{.body = R"([{"username":"x","nickname":"X"}])"});
  // Comments are an extra to the pull itself: this 500 must neither fail the run nor write to
  // standard error, and the section shows 0 comments.
  fake.on("GET", "/g/r/-/pulls/7/comments", Reply{.status = 500, .body = "boom"});
  auto r = run({"pr", "view", "7", "--comments"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Several values come from incomplete data. The first reviewer has no user and becomes "-", the
  // second has no review state and gets no brackets, and "a/b:dev" is the head repository with
  // "refs/heads/" removed from the ref.
  for (auto want : {"#7", "open (WIP)", "a/b:dev", "main", "处理人", "X (x)", "- [approved], Rev (r)", "标签"})
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
  EXPECT_EQ(r.out.find("阻塞原因"), std::string::npos);
  EXPECT_EQ(r.out.find("可合并状态"), std::string::npos);
  // The groups are sorted by name, so a comes before b although the answer has them the other way
  // round. Group a's entry without statuses prints nothing, and only its `context` pair is shown,
  // not its `key` pair. Sequence 39 sets the default text colour again after each state.
  const std::string checks =
      "\n状态\n  a · x=1\n    ✓ \x1b[38;5;10mSUCCESS\x1b[39m  http://ci\n  b\n    ✗ "
      "\x1b[38;5;9mFAILURE\x1b[39m lint\n";
  EXPECT_NE(r.out.find("\ntext\n" + checks + "\n=== Comments (0) ===\n(没有评论)\n"), std::string::npos) << r.out;
  // Reviews are fetched only on request, and this run did not pass --reviews.
  EXPECT_EQ(sent("GET", "/g/r/-/pulls/7/reviews").size(), 0u);
}

TEST_F(Pr, ViewLabelsRowNamesOnlyLabelsWithANonEmptyName) {
  struct Case {
    const char* labels;
    const char* row;
  };
  // Empty and missing names are skipped before joining, so no stray comma is left: four labels
  // with two usable names give "a, b". When none is usable the row holds "-".
  const Case cases[] = {
      {R"([{"name":""},{"name":"bug"}])", "bug"},
      {R"([{"name":"a"},{"name":""},{"id":"3"},{"name":"b"}])", "a, b"},
      {R"([{"id":"1"},{"name":""}])", "-"},
  };
  fake.on("GET", "/g/r/-/pulls/7/assignees", Reply{.body = "[]"});
  for (const auto& c : cases) {
    fake.on("GET", "/g/r/-/pulls/7", Reply{.body = std::string(R"({"number":"7","labels":)") + c.labels + "}"});
    auto r = run({"pr", "view", "7"});
    ASSERT_EQ(r.exit, 0) << r.err;
    // The trimmed value is compared whole, because a mere search for "a, b" would miss an extra
    // separator beside it.
    EXPECT_EQ(row_value(r.out, "标签"), c.row) << c.labels << "\n" << r.out;
  }
}

// A reader of the JSON can rely on the four keys even when nothing was fetched for them. The pull
// is passed through as received, with no missing fields filled in.
TEST_F(Pr, ViewJsonAlwaysHasTheFourKeys) {
  fake.on("GET", "/g/r/-/pulls/7", Reply{.body = R"({"number":"7"})"});
  // A refused assignee request is tolerated and becomes an empty array; compare pull 8 below,
  // where the request for the pull itself fails and ends the run.
  fake.on("GET", "/g/r/-/pulls/7/assignees", Reply{.status = 403, .body = "no"});
  auto r = run({"--json", "pr", "view", "7"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\n  \"assignees\": [],\n  \"comments\": [],\n  \"pull\": {\n    \"number\": \"7\"\n  },\n  "
            "\"reviews\": []\n}\n");
  fake.on("GET", "/g/r/-/pulls/8", Reply{.status = 404, .body = "gone"});
  auto e = run({"pr", "view", "8", "--reviews"});
  EXPECT_EQ(e.exit, 1);
  EXPECT_EQ(e.out, "");
}

TEST_F(Pr, ViewSendsItsRequestsTogether) {
  // Each reply waits until all four requests have arrived; sent one after
  // another, the first would wait out the deadline and the check would fail.
  std::mutex mu;
  // Works with `mu`, which guards `arrived` and `together`, since the replies are made while other
  // requests are still waiting.
  std::condition_variable cv;
  int arrived = 0;
  bool together = true;
  // Builds a handler that holds its reply back until everyone is there. `body` is captured by
  // value because the parameter ends with this call, while the counters are captured by reference
  // and must outlive the run.
  auto meet = [&](std::string body) {
    return [&, body](const RecordedRequest&) {
      std::unique_lock lock(mu);
      ++arrived;
      cv.notify_all();
      // The predicate makes spurious wake-ups harmless and lets the fourth arrival pass without
      // waiting. The long deadline is reached only when requests are sent one by one, so a slow
      // machine does not fail the test.
      if (!cv.wait_for(lock, std::chrono::seconds(600), [&] { return arrived >= 4; })) together = false;
      return Reply{.body = body};
    };
  };
  fake.on("GET", "/g/r/-/pulls/9", meet(R"({"number":"9"})"));
  fake.on("GET", "/g/r/-/pulls/9/assignees", meet("[]"));
  fake.on("GET", "/g/r/-/pulls/9/comments", meet("[]"));
  fake.on("GET", "/g/r/-/pulls/9/reviews", meet("[]"));
  auto r = run({"--json", "pr", "view", "9", "--comments", "--reviews"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(together);
  // Exactly four, so no request was repeated or added.
  EXPECT_EQ(arrived, 4);
}

TEST_F(Pr, ServerTextCannotDriveTheTerminalButJsonStaysExact) {
  const std::string evil = R"({"number":"1","title":"\u001b]0;owned\u0007\u001b[2Jx","body":"b\u001b[1A\r"})";
  fake.on("GET", "/g/r/-/pulls/1", Reply{.body = evil});
  fake.on("GET", "/g/r/-/pulls/1/assignees", Reply{.body = "[]"});
  // Output is treated as going to a terminal, where these characters would take effect, so none of
  // the sequences may come through.
  auto t = run({"pr", "view", "1"}, {.terminal = true});
  ASSERT_EQ(t.exit, 0) << t.err;
  EXPECT_EQ(t.out.find("\x1b]"), std::string::npos);
  EXPECT_EQ(t.out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(t.out.find("\x1b[1A"), std::string::npos);
  EXPECT_EQ(t.out.find('\x07'), std::string::npos);
  EXPECT_EQ(t.out.find('\r'), std::string::npos);
  // JSON output carries data for other programs and must keep each byte of the title, even with a
  // terminal as its target.
  auto j = run({"--json", "--jq", ".pull.title", "pr", "view", "1"}, {.terminal = true});
  EXPECT_EQ(j.out, "\x1b]0;owned\x07\x1b[2Jx\n");
}

// The same rule for the table commands, with control characters in the number, the title and the
// branch name. U+009B is the single-character form of ESC [, so filtering ESC alone would not be
// enough.
TEST_F(Pr, ListAndStatusLinesAreTerminalSafeToo) {
  fake.on("GET", "/g/r/-/pulls",
          Reply{.body = R"([{"number":"1\u001b[2J","title":"t\u001b]2;x\u0007","head":{"ref":"b\u009b1A"}}])"});
  auto l = run({"pr", "list", "--author", "a"}, {.terminal = true});
  ASSERT_EQ(l.exit, 0) << l.err;
  // Whole sequences are searched for, not a bare ESC, because the commands may write colour codes
  // of their own.
  EXPECT_EQ(l.out.find("\x1b[2J"), std::string::npos) << l.out;
  EXPECT_EQ(l.out.find("\x1b]"), std::string::npos) << l.out;
  me();
  auto s = run({"--repo", "g/r", "pr", "status"}, {.terminal = true});
  ASSERT_EQ(s.exit, 0) << s.err;
  EXPECT_EQ(s.out.find("\x1b[2J"), std::string::npos) << s.out;
  EXPECT_EQ(s.out.find("\u009b"), std::string::npos) << s.out;
  EXPECT_EQ(s.out.find('\x07'), std::string::npos) << s.out;
}

TEST_F(Pr, MergeSendsTheBodyAndReportsTheShortSha) {
  fake.on("PUT", "/g/r/-/pulls/3/merge", Reply{.body = R"({"merged":true,"sha":"0123456789abcdef"})"});
  auto r = run({"pr", "merge", "3", "-t", "T", "-M", "squash", "--force"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // The body always has a commit message, empty when none was given, whereas `force` is present
  // only when asked for, as the second request below shows. Without -M the style is "merge".
  EXPECT_EQ(fake.requests()[0].body, R"({"commit_message":"","commit_title":"T","force":true,"merge_style":"squash"})");
  // The hash is cut to its first seven characters: 0123456789abcdef becomes 0123456.
  EXPECT_EQ(r.err, "✓ 已合并 PR #3（squash, 强制合并, sha=0123456）\n");
  EXPECT_EQ(r.out, fake.web_url() + "g/r/-/pulls/3\n");
  // The HTTP status is a success here, but the answer says that nothing was merged, so the run
  // must report an error and print no address.
  fake.on("PUT", "/g/r/-/pulls/4/merge", Reply{.body = R"({"merged":false})"});
  auto f = run({"pr", "merge", "4", "-t", "T"});
  EXPECT_EQ(f.err, "错误: 合并失败：未知原因\n\n");
  EXPECT_EQ(f.out, "");
  EXPECT_EQ(fake.requests()[1].body, R"({"commit_message":"","commit_title":"T","merge_style":"merge"})");
}

// Success needs an explicit confirmation. An answer without `merged` is a failure, with the
// server's message as the reason if there is one and a fixed text otherwise.
TEST_F(Pr, MergeIsOnlyMergedWhenTheAnswerSaysSo) {
  struct Case {
    const char* answer;
    const char* err;
  };
  const Case cases[] = {
      {"{}", "错误: 合并失败：未知原因\n\n"},
      {R"({"message":"有冲突"})", "错误: 合并失败：有冲突\n\n"},
  };
  for (const auto& c : cases) {
    fake.on("PUT", "/g/r/-/pulls/4/merge", Reply{.body = c.answer});
    auto r = run({"pr", "merge", "4", "-t", "T"});
    EXPECT_EQ(r.exit, 1) << c.answer;
    EXPECT_EQ(r.err, c.err) << c.answer;
    EXPECT_EQ(r.out, "") << c.answer;
  }
}

// Numbers may be joined by commas or given as separate arguments. Each pull is handled on its own,
// comment first and then the state change, so a failure for one does not stop the next.
TEST_F(Pr, CloseReportsEachNumberAndFailsAtTheEnd) {
  fake.on("PATCH", "/g/r/-/pulls/1", Reply{.body = "{}"});
  fake.on("PATCH", "/g/r/-/pulls/2", Reply{.status = 403, .body = "denied"});
  fake.on("PATCH", "/g/r/-/pulls/3", Reply{.body = "{}"});
  // For pull 1 only the comment fails, which gives a warning and lets the close go on. Pull 2 is
  // the opposite: its comment is accepted and the close is denied. Only the latter counts as a
  // failure at the end.
  fake.on("POST", "/g/r/-/pulls/1/comments", Reply{.status = 500, .body = "x"});
  fake.on("POST", "/g/r/-/pulls/2/comments", Reply{.body = "{}"});
  fake.on("POST", "/g/r/-/pulls/3/comments", Reply{.body = "{}"});
  auto r = run({"pr", "close", "1,2", "3", "-c", "bye"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out, fake.web_url() + "g/r/-/pulls/1\n" + fake.web_url() + "g/r/-/pulls/3\n");
  EXPECT_EQ(r.err.rfind("⚠ PR #1 发评论失败（关闭动作继续）：", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("✓ 已关闭 PR #1\n✗ 关闭 PR #2 失败："), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("✓ 已关闭 PR #3\n错误: 1 个 PR 关闭失败\n"), std::string::npos) << r.err;
  EXPECT_EQ(sent("PATCH", "/g/r/-/pulls/1")[0].body, R"({"state":"closed"})");
  // An empty comment text means no comment, not an empty one.
  auto ro = run({"pr", "reopen", "3", "-c", ""});
  EXPECT_EQ(ro.exit, 0);
  EXPECT_EQ(ro.err, "✓ 已重新打开 PR #3\n");
  EXPECT_EQ(sent("POST", "/g/r/-/pulls/3/comments").size(), 1u);  // only close's
  EXPECT_EQ(sent("PATCH", "/g/r/-/pulls/3").back().body, R"({"state":"open"})");
}

// The platform may confirm a change with an empty 2xx answer; commands that
// do not read the answer take it as success, and still refuse one that is
// not what the request returns.
TEST_F(Pr, AnEmptySuccessAnswerIsSuccessWhereTheAnswerIsUnused) {
  me();
  // The comment id 3 written by "me" is what the --edit-last case must find; its expected path
  // ends in the same 3.
  fake.on("GET", "/g/r/-/pulls/5/comments", Reply{.body = R"([{"id":"3","author":{"username":"me"}}])"});
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> changes;  // method and path, each answered 204
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"pr", "assignees", "add", "5", "a"}, {{"POST", "/g/r/-/pulls/5/assignees"}}, "✓ PR #5 已添加 1 个处理人：a\n"},
      {{"pr", "assignees", "rm", "5", "a"}, {{"DELETE", "/g/r/-/pulls/5/assignees"}}, "✓ PR #5 已移除 1 个处理人：a\n"},
      {{"pr", "labels", "add", "5", "bug"}, {{"POST", "/g/r/-/pulls/5/labels"}}, "✓ PR #5 已添加 1 个标签：bug\n"},
      {{"pr", "labels", "set", "5", "bug"}, {{"PUT", "/g/r/-/pulls/5/labels"}}, "✓ PR #5 标签已替换为：bug\n"},
      {{"pr", "labels", "rm", "5", "bug"}, {{"DELETE", "/g/r/-/pulls/5/labels/bug"}}, "✓ PR #5 已移除 1 个标签：bug\n"},
      {{"pr", "close", "5", "-c", "bye"},
       {{"POST", "/g/r/-/pulls/5/comments"}, {"PATCH", "/g/r/-/pulls/5"}},
       "✓ 已关闭 PR #5\n"},
      {{"pr", "reopen", "5"}, {{"PATCH", "/g/r/-/pulls/5"}}, "✓ 已重新打开 PR #5\n"},
      {{"pr", "comment", "5", "--edit-last", "-b", "x"},
       {{"PATCH", "/g/r/-/pulls/5/comments/3"}},
       "✓ 已编辑 PR #5 上的评论 (id=3)\n"},
      {{"pr", "review", "5", "--reply-to", "9", "-b", "ok"},
       {{"POST", "/g/r/-/pulls/5/reviews/9/replies"}},
       "✓ 已回复 PR #5 评审 (review_id=9)\n"},
  };
  for (const auto& c : cases) {
    for (const auto& [method, path] : c.changes) fake.on(method, path, Reply{.status = 204});
    // The log grows over all cases, and several of them use the same path, so only requests from
    // this position on belong to the current run.
    const std::size_t before = fake.request_count();
    std::vector<std::string> args = {"--repo", "g/r"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = run(args);
    EXPECT_EQ(r.exit, 0) << c.args[1] << " " << c.args[2] << ": " << r.err;
    EXPECT_EQ(r.err, c.err) << c.args[1] << " " << c.args[2];
    const auto all = fake.requests();
    for (const auto& [method, path] : c.changes) {
      std::size_t n = 0;
      // The comparison yields 0 or 1 and is added up. Each listed change must have been sent once,
      // neither skipped nor repeated after the empty answer.
      for (std::size_t i = before; i < all.size(); ++i) n += all[i].method == method && all[i].path == path;
      EXPECT_EQ(n, 1u) << method << " " << path;
    }
  }
  // A 2xx body that is not the request's answer is still an error.
  fake.on("POST", "/g/r/-/pulls/6/assignees", Reply{.body = "not json"});
  // Accepting an empty body must not turn into accepting anything: a 200 with text that does not
  // parse stays an error.
  auto bad = run({"--repo", "g/r", "pr", "assignees", "add", "6", "a"});
  EXPECT_EQ(bad.exit, 1);
  EXPECT_NE(bad.err.find("JSON"), std::string::npos) << bad.err;
}

TEST_F(Pr, CommentNewEditLastAndView) {
  fake.on("POST", "/g/r/-/pulls/5/comments", Reply{.body = "{}"});
  // "-F -" takes the comment from standard input, unchanged down to its final line break. The
  // answer below has no id, hence the "-" in the message.
  auto n = run({"pr", "comment", "5", "-F", "-", "--work-mode"}, {.stdin_text = "line1\nline2\n"});
  ASSERT_EQ(n.exit, 0) << n.err;
  EXPECT_EQ(fake.requests()[0].body, R"({"body":"line1\nline2\n","work_mode":true})");
  EXPECT_EQ(n.err, "✓ 已在 PR #5 上发表评论 (id=-)\n");

  me();
  // --edit-last must choose id 3. Comment 4 is newer but someone else's, 1 is older, and 2 and 3
  // have the same time, where the later one in the list wins.
  fake.on("GET", "/g/r/-/pulls/5/comments",
          Reply{.body = R"([{"id":"1","author":{"username":"me"},"created_at":"2024-02"},)"
                        R"({"id":"2","author":{"username":"me"},"created_at":"2024-03"},)"
                        R"({"id":"3","author":{"username":"me"},"created_at":"2024-03"},)"
                        R"({"id":"4","author":{"username":"other"},"created_at":"2025"}])"});
  fake.on("PATCH", "/g/r/-/pulls/5/comments/3", Reply{.body = "{}"});
  auto e = run({"pr", "comment", "5", "--edit-last", "-b", "new"});
  ASSERT_EQ(e.exit, 0) << e.err;
  EXPECT_EQ(sent("PATCH", "/g/r/-/pulls/5/comments/3")[0].body, R"({"body":"new"})");
  EXPECT_EQ(e.err, "✓ 已编辑 PR #5 上的评论 (id=3)\n");

  fake.on("GET", "/g/r/-/pulls/5/comments/9",
          Reply{.body = R"({"author":{"username":"me","nickname":"me"},"created_at":"c"})"});
  auto v = run({"pr", "comment", "5", "--view", "9"});
  // The nickname equals the username, so the name is not repeated in brackets, and the missing
  // update time is shown as "-".
  EXPECT_EQ(v.out, "作者: me\n创建时间: c\n更新时间: -\n");

  auto none = run({"pr", "comment", "5"});
  EXPECT_EQ(none.err, "错误: 请通过 -b/--body 或 -F/--body-file 提供评论正文\n\n");
}

TEST_F(Pr, ReviewChecksItsBodyBeforeSending) {
  fake.on("POST", "/g/r/-/pulls/5/reviews", Reply{.body = "{}"});
  // An approval is the one action here that may go without a text; it is then sent with an empty
  // body.
  auto a = run({"pr", "review", "5", "-a"});
  ASSERT_EQ(a.exit, 0) << a.err;
  EXPECT_EQ(fake.requests()[0].body, R"({"body":"","event":"approve"})");
  EXPECT_EQ(a.err, "✓ 已提交 PR #5 评审（event=approve）\n");
  EXPECT_EQ(a.out, fake.web_url() + "g/r/-/pulls/5\n");
  auto c = run({"pr", "review", "5", "-c"});
  EXPECT_EQ(c.err, "错误: 当前评审模式必须提供 body：用 -b \"...\" 或 -F <FILE>（`-F -` 从 stdin 读）\n\n");
  // Three blanks count as no text in work mode.
  auto w = run({"pr", "review", "5", "-c", "-b", "   ", "--work-mode"});
  EXPECT_EQ(w.err.rfind("错误: 启用 --work-mode 时必须提供非空 body", 0), 0u) << w.err;
  auto none = run({"pr", "review", "5"});
  EXPECT_EQ(none.err, "错误: 请指定评审动作：--approve / --request-changes / --comment / --reply-to <ID>\n\n");
  auto bad = run({"pr", "review", "abc", "--reply-to", "9", "-b", "x"});
  EXPECT_EQ(bad.err, "错误: PR 编号不是合法 i64: abc: invalid digit found in string\n\n");
  // Still only the approval: the four runs after it were refused before anything was sent.
  EXPECT_EQ(fake.request_count(), 1u);
  fake.on("POST", "/g/r/-/pulls/7/reviews/9/replies", Reply{.body = "{}"});
  // The number is parsed for the request path, so "+7" addresses pull 7, but the message repeats
  // it as typed.
  auto rep = run({"pr", "review", "+7", "--reply-to", "9", "-b", "ok"});
  ASSERT_EQ(rep.exit, 0) << rep.err;
  EXPECT_EQ(rep.err, "✓ 已回复 PR #+7 评审 (review_id=9)\n");
}

// In the first entry an `end_line` of 0 means that no line is shown, even though `start_line` is
// 12. The second has no `end_line` at all and falls back to 12. Only the first line of a comment's
// text is shown, without its carriage return.
TEST_F(Pr, ReviewCommentsTable) {
  fake.on("GET", "/g/r/-/pulls/5/reviews/9/comments",
          Reply{.body = R"([{"id":"1","path":"a.c","end_line":0,"start_line":12,"body":"first\r\nsecond"},)"
                        R"({"id":"2","path":"b.c","start_line":12,"author":{"username":"u"}}])"});
  auto r = run({"--repo", "g/r", "pr", "review-comments", "5", "--review-id", "9", "-L", "0"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[0].query, "page=1&page_size=0");
  EXPECT_NE(r.out.find("a.c  "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("b.c:12"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("second"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\r'), std::string::npos) << r.out;
}

TEST_F(Pr, CommitsFilesAndChecks) {
  fake.on("GET", "/g/r/-/pulls/5/commits",
          Reply{.body = R"([{"sha":"abcdef12","commit":{"message":"","author":{"name":"git"}}}])"});
  auto c = run({"pr", "commits", "5", "-L", "500"});
  ASSERT_EQ(c.exit, 0) << c.err;
  // A limit of 500 is cut to 100 here too, as in the pull list.
  EXPECT_EQ(fake.requests()[0].query, "page=1&page_size=100");
  EXPECT_EQ(c.err, "\nShowing 1 commits in PR #5\n\n");
  EXPECT_NE(c.out.find("abcdef1   git"), std::string::npos) << c.out;

  // The second and third entries lack counts and add 0 to the totals, giving +0 −12. A known
  // status is reworded, "add" to "added", while an unknown one is shown as it came.
  fake.on("GET", "/g/r/-/pulls/5/files",
          Reply{.body = R"([{"status":"add","additions":0,"deletions":12,"filename":"x"},{"status":"weird"},{}])"});
  auto f = run({"pr", "files", "5"});
  ASSERT_EQ(f.exit, 0) << f.err;
  EXPECT_EQ(f.err, "\nShowing 3 files in PR #5 (+0 −12)\n\n");
  EXPECT_NE(f.out.find("added     0       −12"), std::string::npos) << f.out;
  EXPECT_NE(f.out.find("weird"), std::string::npos);

  fake.on("GET", "/g/r/-/pulls/5/commit-statuses",
          Reply{.body = R"({"sha":"abc","state":"failure","statuses":[{"state":"success"},{"state":"failure"},)"
                        R"({"state":"success"}]})"});
  // The command reports the checks and does not judge them: the exit code stays 0 although the
  // overall state is a failure. The counts are grouped by state, 1 failure and 2 successes.
  auto k = run({"pr", "checks", "5"});
  ASSERT_EQ(k.exit, 0) << k.err;
  EXPECT_EQ(k.err, "\nPR #5 CI 状态：failure（sha=abc） 1 failure, 2 success\n\n");
  auto bad = run({"pr", "checks", "x5"});
  EXPECT_EQ(bad.err, "错误: PR 编号不是合法 i64: x5: invalid digit found in string\n\n");
  fake.on("GET", "/g/r/-/pulls/6/files", Reply{.body = "[]"});
  // With no files the notice goes to standard error, and standard output stays empty even for
  // --json.
  auto e = run({"--json", "pr", "files", "6"});
  EXPECT_EQ(e.out, "");
  EXPECT_EQ(e.err, "PR #6 没有改动文件\n");
}

TEST_F(Pr, AssigneeCheckEndsWithItsOwnLine) {
  fake.on("GET", "/g/r/-/pulls/5/assignees/bob", Reply{.status = 403, .body = "nope"});
  auto r = run({"--repo", "g/r", "pr", "assignees", "check", "5", "bob"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err.rfind("✗ ✗ 用户 bob 无法被 assign 到 PR #5：", 0), 0u) << r.err;
  // This command prints its own failure line, so the general error line must not follow it.
  EXPECT_EQ(r.err.find("错误"), std::string::npos) << r.err;
  fake.on("GET", "/g/r/-/pulls/5/assignees/al", Reply{.body = "{}"});
  auto ok = run({"--repo", "g/r", "pr", "assignees", "check", "5", "al"});
  EXPECT_EQ(ok.exit, 0);
  EXPECT_EQ(ok.err, "✓ ✓ 用户 al 可以被 assign 到 PR #5\n");
  fake.on("POST", "/g/r/-/pulls/5/assignees", Reply{.body = "{}"});
  auto add = run({"--repo", "g/r", "pr", "assignees", "add", "5", "a,b", "c"});
  EXPECT_EQ(fake.requests().back().body, R"({"assignees":["a","b","c"]})");
  EXPECT_EQ(add.err, "✓ PR #5 已添加 3 个处理人：a, b, c\n");
}

// Names are removed in the order given and the first failure ends the run, so c is never
// requested.
TEST_F(Pr, LabelsRemoveStopsAtTheFirstFailureAndClearAsks) {
  fake.on("DELETE", "/g/r/-/pulls/5/labels/a", Reply{.body = "{}"});
  fake.on("DELETE", "/g/r/-/pulls/5/labels/b", Reply{.status = 404, .body = "no b"});
  auto r = run({"--repo", "g/r", "pr", "labels", "rm", "5", "a,b,c"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(sent("DELETE", "/g/r/-/pulls/5/labels/c").size(), 0u);
  // A name that cannot be sent is refused before any label is removed.
  auto refused = run({"--repo", "g/r", "pr", "labels", "rm", "5", "a,.."});
  EXPECT_EQ(refused.exit, 1);
  EXPECT_EQ(refused.err, "错误: 标签名 \"..\" 含有 \".\" 或 \"..\" 路径段，不能用于请求地址\n\n");
  // The whole list is checked first. Had "a" been sent before ".." was looked at, this count would
  // be 2.
  EXPECT_EQ(sent("DELETE", "/g/r/-/pulls/5/labels/a").size(), 1u);  // the first run's only
  // A plain "y" on standard input does not confirm the clearing here; the run ends as cancelled,
  // with exit code 0 and no request.
  auto cancel = run({"--repo", "g/r", "pr", "labels", "clear", "5"}, {.stdin_text = "y\n"});
  EXPECT_EQ(cancel.exit, 0);
  EXPECT_NE(cancel.err.find("已取消"), std::string::npos);
  EXPECT_EQ(sent("DELETE", "/g/r/-/pulls/5/labels").size(), 0u);
  fake.on("PUT", "/g/r/-/pulls/5/labels", Reply{.body = "{}"});
  // Setting no names is a valid way to clear: it sends an empty list and has its own message.
  auto set = run({"--repo", "g/r", "pr", "labels", "set", "5"});
  EXPECT_EQ(fake.requests().back().body, R"({"labels":[]})");
  EXPECT_EQ(set.err, "✓ PR #5 标签已清空\n");
  auto list = run({"--repo", "g/r", "pr", "labels", "list", "x"});
  EXPECT_EQ(list.err, "错误: invalid digit found in string\n\n");
}

// With base, head, title and body all given, the first request is already the one that creates the
// pull.
TEST_F(Pr, CreateWithTitleAndBodyAsksGitNothing) {
  fake.on("POST", "/g/r/-/pulls", Reply{.body = R"({"number":"12"})"});
  auto r = run({"pr", "create", "-B", "main", "-H", "dev", "-t", "T", "-b", "B"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[0].body, R"({"base":"main","body":"B","head":"dev","head_repo":"g/r","title":"T"})");
  EXPECT_EQ(r.err, "✓ 已创建 PR #12: T\n");
  EXPECT_EQ(r.out, fake.web_url() + "g/r/-/pulls/12\n");
  fake.on("POST", "/up/stream/-/pulls", Reply{.body = R"({"number":"3"})"});
  fake.on("GET", "/up/stream/-/git/head", Reply{.body = "{}"});
  // The target repository differs from the one that holds the branch, so `head_repo` remains g/r.
  // The head answer names no branch, which leaves the base empty, and an empty -b still counts as
  // a given body.
  auto remote = run({"pr", "create", "-R", "up/stream", "-H", "dev", "-t", "T", "-b", ""});
  ASSERT_EQ(remote.exit, 0) << remote.err;
  EXPECT_EQ(fake.requests().back().body, R"({"base":"","body":"","head":"dev","head_repo":"g/r","title":"T"})");
  EXPECT_EQ(remote.out, fake.web_url() + "up/stream/-/pulls/3\n");
}

}  // namespace
}  // namespace quarn::test
