// npc: prs, actions, commits and search against the fake platform, and the
// day bounds and cells of their tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../handler_harness.h"
#include "cli/commands/npc/format.h"
#include "util/error.h"

namespace quarn::test {
namespace {

// Checks the npc commands on two levels: the small functions that turn days and values into query
// bounds and table cells are called directly, and the commands run as whole lines against a
// scripted platform. In the second kind, a test sets answers on `fake`, calls `run`, and compares
// the recorded query with the text on the two streams. Empty results, bad dates and out-of-range
// numbers have tests of their own, as they differ in exit code and in whether a request is sent.
class Npc : public HandlerTest {};

TEST(NpcFormat, DayBoundsAndCells) {
  using namespace cli::npc;
  // The flag picks the end of the day: true gives its first second, false its last, so a range
  // from one day to another includes both.
  EXPECT_EQ(parse_day_bound(std::string("2024-03-01"), true), "2024-03-01T00:00:00Z");
  EXPECT_EQ(parse_day_bound(std::string("2024-03-31"), false), "2024-03-31T23:59:59Z");
  EXPECT_EQ(parse_day_bound(std::nullopt, true), std::nullopt);
  // Shape alone is not enough: 2023-02-29 is refused because 2023 is no leap year, 2024-13-01 for
  // its month. An empty text is an error too, unlike an absent one.
  for (const char* bad : {"2024/03/01", "2023-02-29", "2024-13-01", "", "2024-03-01x", "x-1-1"}) {
    SCOPED_TRACE(bad);
    try {
      parse_day_bound(std::string(bad), true);
      // Reached just when nothing was thrown; without it an accepted bad date would pass
      // unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), std::string("日期 `") + bad + "` 格式无效，应为 YYYY-MM-DD");
    }
  }
  EXPECT_EQ(format_optional_iid(12), "#12");
  // Number 0 is shown like a missing one.
  EXPECT_EQ(format_optional_iid(0), "-");
  EXPECT_EQ(format_optional_iid(std::nullopt), "-");
  EXPECT_EQ(format_short_sha(std::string(40, 'a')), "aaaaaaa");
  EXPECT_EQ(format_short_sha(std::string("abcde")), "abcde");
  // The cut counts characters, not bytes: "ä" takes two bytes, so seven characters are eight bytes
  // here and no character is split.
  EXPECT_EQ(format_short_sha(std::string("ä1234567")), "ä123456");
  EXPECT_EQ(format_short_sha(std::nullopt), "-");
  EXPECT_EQ(format_either_or_dash(std::nullopt, std::string("s")), "s");
  // An empty text counts as present; the second value is used just when the first is absent.
  EXPECT_EQ(format_either_or_dash(std::string(""), std::string("s")), "");
  EXPECT_EQ(format_either_or_dash(std::nullopt, std::nullopt), "-");
  EXPECT_EQ(format_action_status(2), "failed");
  // A status without a known word is shown as its number, so new codes stay visible.
  EXPECT_EQ(format_action_status(7), "7");
  EXPECT_EQ(format_action_status(std::nullopt), "-");
  EXPECT_EQ(format_optional_time(std::string("yesterday")), "yesterday");
}

TEST_F(Npc, PrsQueryAndTable) {
  fake.on(
      "GET", "/g/r/-/npc-observability/prs",
      Reply{.body = R"({"items":[{"npc_slug":"bots/fix","iid":12,"state":"open","sha":"0123456789abcdef","sn":"cnb-9",
                      "create_time":"not a time"}],"page":1,"page_size":20,"total":1})"});
  auto r = run({"npc", "prs", "--repo", "g/r", "--since", "2024-03-01", "--until", "2024-03-31"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // The keys are in alphabetical order, so the end comes before the start, and colons are
  // percent-encoded.
  EXPECT_EQ(fake.requests()[0].query,
            "end_time=2024-03-31T23%3A59%3A59Z&page=1&page_size=20&start_time=2024-03-01T00%3A00%3A00Z");
  EXPECT_NE(r.out.find("not a time"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("bots/fix"), std::string::npos);
  EXPECT_NE(r.out.find("#12"), std::string::npos);
  // The blank after the seventh digit proves the cut, since the full sha goes on with a 7.
  EXPECT_NE(r.out.find("0123456 "), std::string::npos);
  EXPECT_NE(r.out.find("cnb-9"), std::string::npos);
  EXPECT_EQ(r.err, "");
  run({"npc", "prs", "--repo", "g/r"});
  EXPECT_EQ(fake.requests()[1].query, "page=1&page_size=20");
}

TEST_F(Npc, ActionsAndCommitsQueries) {
  fake.on(
      "GET", "/g/r/-/npc-observability/actions",
      {.body = R"({"items":[{"npc_name":"Fixer","event":"issue.comment@npc","status":2,"trigger_username":"dev1"}]})"});
  fake.on("GET", "/g/r/-/npc-observability/commits",
          Reply{.body = R"({"items":[{"ref":"refs/heads/main","commits_count":3,"sha":"abc"}]})"});
  auto r = run({"npc", "actions", "--repo", "g/r", "--event", "issue.comment@npc", "--trigger", "dev1", "--npc", "F",
                "--page", "2", "--limit", "5"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // The keys follow neither the order typed nor the option names: --npc becomes npc_name and
  // --trigger becomes trigger_username.
  EXPECT_EQ(fake.requests()[0].query, "event=issue.comment%40npc&npc_name=F&page=2&page_size=5&trigger_username=dev1");
  EXPECT_NE(r.out.find("failed"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Fixer"), std::string::npos);
  r = run({"npc", "commits", "--repo", "g/r", "--npc-slug", "b/s"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[1].query, "npc_slug=b%2Fs&page=1&page_size=20");
  EXPECT_NE(r.out.find("refs/heads/main"), std::string::npos) << r.out;
}

TEST_F(Npc, EmptyPagesNoteInTablesAndPrintThePageInJson) {
  fake.on("GET", "/g/r/-/npc-observability/prs", Reply{.body = R"({"items":[],"page":1,"page_size":20,"total":0})"});
  // The routes cover four forms of nothing: an empty items list, a null page, null items and, for
  // search, a bare empty list.
  fake.on("GET", "/g/r/-/npc-observability/actions", Reply{.body = "null"});
  fake.on("GET", "/g/r/-/npc-observability/commits", Reply{.body = R"({"items":null})"});
  fake.on("GET", "/search/npc", Reply{.body = "[]"});
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"npc", "prs", "--repo", "g/r"}, "没有找到 NPC PR\n"},
      {{"npc", "actions", "--repo", "g/r"}, "没有找到 NPC 调用记录\n"},
      {{"npc", "commits", "--repo", "g/r"}, "没有找到 NPC commit 记录\n"},
      {{"npc", "search", "bot"}, "没有找到匹配的 NPC 角色\n"},
  };
  for (const auto& [args, note] : cases) {
    SCOPED_TRACE(note);
    auto r = run(args);
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, note);
  }
  auto r = run({"npc", "prs", "--repo", "g/r", "--json"});
  EXPECT_EQ(r.out, "{\n  \"items\": [],\n  \"page\": 1,\n  \"page_size\": 20,\n  \"total\": 0\n}\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(run({"npc", "prs", "--repo", "g/r", "--jq", ".total"}).out, "0\n");
  EXPECT_EQ(run({"npc", "search", "bot", "--json"}).out, "[]\n");
}

TEST_F(Npc, BadDateSendsNothing) {
  auto r = run({"npc", "prs", "--repo", "g/r", "--since", "2024/03/01", "--until", "bad"});
  EXPECT_EQ(r.exit, 1);
  // Both dates are bad, and the first one given, --since, is the one reported.
  EXPECT_EQ(r.err, "错误: 日期 `2024/03/01` 格式无效，应为 YYYY-MM-DD\n\n");
  EXPECT_EQ(fake.request_count(), 0u);
}

TEST_F(Npc, SearchNeedsNoRepository) {
  fake.on("GET", "/search/npc",
          Reply{.body = R"([{"slug":"b/fix","name":"Fixer","score":0.5,"built_count":3},{"name":"Other"}])"});
  // The repository is emptied for this run. The leading blank of the word is kept and travels as a
  // plus sign.
  auto r = run({"npc", "search", " bot", "-L", "5"}, {.repo = ""});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(fake.requests()[0].query, "key=+bot&top_n=5");
  EXPECT_NE(r.out.find("0.500"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Other"), std::string::npos);
  EXPECT_LT(r.out.find("Fixer"), r.out.find("Other"));  // the platform's order
}

TEST_F(Npc, RangesAndWordsStopAtTheParser) {
  // The values lie just outside their ranges, such as 0 and 21 for -L or 101 for --limit; the last
  // row gives commits an option that prs has.
  const std::vector<std::vector<std::string>> cases = {
      {"npc", "search", "bot", "-L", "0"}, {"npc", "search", "bot", "-L", "21"},  {"npc", "commits", "--page", "0"},
      {"npc", "prs", "--limit", "101"},    {"npc", "actions", "--event", "push"}, {"npc", "commits", "--state", "open"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[1] + " " + args.back());
    auto r = run(args);
    EXPECT_EQ(r.exit, 2) << r.err;
    // The exit code alone could come from a command that is not implemented, so that message is
    // ruled out.
    EXPECT_EQ(r.err.find("尚未实现"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace quarn::test
