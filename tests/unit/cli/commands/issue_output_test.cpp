// The issue output helpers shared by the issue and pull-request commands.
#include "cli/commands/shared/issue_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/reader.h"
#include "json/record.h"
#include "tui/style.h"

namespace quarn::cli::shared {
namespace {

// Both names are optional so that a case can tell a missing name (nullopt) from an empty one; the
// other fields keep their defaults.
api::UserInfo user(std::optional<std::string> nick, std::optional<std::string> name) {
  api::UserInfo u;
  u.nickname = std::move(nick);
  u.username = std::move(name);
  return u;
}

// The two formatters agree while a username is present: a nickname goes in front when it is
// non-empty and differs from the username. They part when the username is missing:
// issue_user_display_name gives an empty string for an absent user, while user_display_name gives
// "-", even if a nickname is set.
TEST(IssueOutput, DisplayNames) {
  EXPECT_EQ(issue_user_display_name(user("Alice", "alice")), "Alice (alice)");
  EXPECT_EQ(issue_user_display_name(user("alice", "alice")), "alice");
  EXPECT_EQ(issue_user_display_name(user("", "alice")), "alice");
  EXPECT_EQ(issue_user_display_name(user(std::nullopt, std::nullopt)), "");
  EXPECT_EQ(issue_user_display_name(std::optional<api::UserInfo>{}), "");
  EXPECT_EQ(user_display_name(user("Alice", "alice")), "Alice (alice)");
  EXPECT_EQ(user_display_name(user("Alice", std::nullopt)), "-");
  EXPECT_EQ(user_display_name(std::optional<api::UserInfo>{}), "-");
}

// The ellipsis marks dropped text of either kind: a later line ("first\nsecond" is far below 100)
// or characters past the limit. It comes on top of the limit, so "abcdef" at 3 gives four
// characters. The limit counts characters: "中文字符" has 12 bytes but is cut after its second
// character.
TEST(IssueOutput, OneLineSummary) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string want;
  } cases[] = {
      {"", 100, "-"},
      {"  \n\t\n", 100, "-"},
      {"  word  ", 100, "word"},
      {"\n\nfirst\nsecond", 100, "first…"},
      {"first\r\n", 100, "first"},
      {"abcdef", 3, "abc…"},
      {"abc", 3, "abc"},
      {"中文字符", 2, "中文…"},
  };
  for (const auto& c : cases) EXPECT_EQ(one_line_summary(c.text, c.max), c.want) << c.text;
  // Keys in sorted byte order at every depth, as every held value is written.
  EXPECT_EQ(json_one_line_summary(json::parse(R"({"b":[1,{"d":2,"c":1}],"a":"x"})")),
            R"({"a":"x","b":[1,{"c":1,"d":2}]})");
  // The quoted string has 132 characters and the cut falls at 120: the opening quote and 119
  // letters stay, and the closing quote is lost.
  EXPECT_EQ(json_one_line_summary(json::Value(std::string(130, 'y'))), "\"" + std::string(119, 'y') + "…");
}

TEST(IssueOutput, ZeroDateAndJsonMembers) {
  EXPECT_TRUE(is_zero_date("0001-01-01T00:00:00Z"));
  EXPECT_FALSE(is_zero_date(""));
  EXPECT_FALSE(is_zero_date("2024-01-01T00:00:00Z"));
  const auto v =
      json::parse(R"({"s":"x","n":1,"users":[{"username":"a"},{"nick":"b"},{"username":2},{"username":"c"}]})");
  EXPECT_EQ(json_str_member(v, "s"), "x");
  EXPECT_EQ(json_str_member(v, "n"), std::nullopt);
  EXPECT_EQ(json_str_member(v, "missing"), std::nullopt);
  EXPECT_EQ(json_str_member(json::parse("[1]"), "s"), std::nullopt);
  // Entries whose username is missing or not a string are skipped without an error, and the rest
  // keep their order.
  EXPECT_EQ(json_usernames(v, "users"), (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(json_usernames(v, "s").empty());
}

TEST(IssueOutput, LabelNames) {
  // The array covers both kinds of nameless label: {} has no name at all, while the third has an
  // empty one.
  auto labels = json::decode<std::vector<api::Label>>(R"([{"name":"a"},{},{"name":""},{"name":"b"}])");
  EXPECT_EQ(nonempty_label_names(labels), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(labels_cell(labels), "a, b");
  EXPECT_EQ(labels_cell(std::vector<api::Label>{{}}), "-");
  EXPECT_EQ(labels_cell(std::nullopt), "-");
  auto infos = json::decode<std::vector<api::LabelInfo>>(R"([{"name":"a"},{},{"name":""}])");
  // Unlike nonempty_label_names, this helper keeps an empty name and drops just the missing one,
  // so three entries give two names.
  EXPECT_EQ(label_info_names(infos), (std::vector<std::string>{"a", ""}));
}

// The body loses its trailing whitespace before one blank line and the block are added, so
// "body\n\n" does not end up with extra blank lines. A body of whitespace alone counts as empty,
// leading spaces stay, and an empty block returns the body untouched, trailing spaces included.
TEST(IssueOutput, AppendTextBlock) {
  EXPECT_EQ(append_text_block("body\n\n", "[a](l)"), "body\n\n[a](l)");
  EXPECT_EQ(append_text_block("  \n", "[a](l)"), "[a](l)");
  EXPECT_EQ(append_text_block("", "[a](l)"), "[a](l)");
  EXPECT_EQ(append_text_block("body  \n", ""), "body  \n");
  EXPECT_EQ(append_text_block("  lead", "x"), "  lead\n\nx");
}

TEST(IssueOutput, StatusSection) {
  api::Issue is;
  is.number = "12";
  is.title = std::string(45, 't');
  is.priority = "P1";
  const std::string text = issue_status_section_text("Issues assigned to you", {is});
  // The expected text calls the same paint functions, so the comparison holds whether or not they
  // emit colour codes. The number is padded to 7 characters inside its paint, but the priority is
  // padded after it.
  const std::string want = tui::paint_bold("Issues assigned to you") + "\n  " + tui::paint_green("#12    ") + " " +
                           std::string(39, 't') + "… " + tui::paint_yellow("P1") + "   " + tui::paint_dim("-") + "\n";
  EXPECT_EQ(text, want);
  is.title = std::string(40, 'x');
  is.priority.reset();
  EXPECT_NE(issue_status_section_text("T", {is}).find(std::string(40, 'x') + " -    "), std::string::npos);
  EXPECT_EQ(issue_status_section_text("T", {}),
            tui::paint_bold("T") + "\n  " + tui::paint_dim("There are no issues") + "\n");
}

// Characters are counted, not bytes or columns: a title of 40 stands whole.
TEST(IssueOutput, StatusSectionCutsOnlyTitlesLongerThanFortyCharacters) {
  struct Case {
    std::string title;
    std::string cell;  // the title column, padded to 40 characters
  };
  std::string wide39;  // each of two columns, one character
  // Each step adds one character of three bytes, so a cut that counted bytes would shorten wide40
  // as well.
  for (int i = 0; i < 39; ++i) wide39 += "题";
  const std::string wide40 = wide39 + "题", wide41 = wide40 + "题";
  const Case cases[] = {
      {std::string(39, 'a'), std::string(39, 'a') + " "},
      {std::string(40, 'b'), std::string(40, 'b')},
      {std::string(41, 'c'), std::string(39, 'c') + "…"},
      {std::string(42, 'd'), std::string(39, 'd') + "…"},
      {wide40, wide40},
      {wide41, wide39 + "…"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    api::Issue is;
    is.number = "1";
    is.title = c.title;
    EXPECT_EQ(issue_status_section_text("T", {is}), tui::paint_bold("T") + "\n  " + tui::paint_green("#1     ") + " " +
                                                        c.cell + " -    " + tui::paint_dim("-") + "\n");
  }
}

// Two notations share the styles: "P0" and "-2P" are both bold red. An unknown priority comes back
// as plain text, and a missing one as a plain "-".
TEST(IssueOutput, PriorityStyles) {
  EXPECT_EQ(paint_priority(std::string("P0")), tui::paint_bold(tui::Color::Red, "P0"));
  EXPECT_EQ(paint_priority(std::string("-2P")), tui::paint_bold(tui::Color::Red, "-2P"));
  EXPECT_EQ(paint_priority(std::string("-1P")), tui::paint_yellow("-1P"));
  EXPECT_EQ(paint_priority(std::string("P2")), tui::paint_cyan("P2"));
  EXPECT_EQ(paint_priority(std::string("P3")), tui::paint_dim("P3"));
  EXPECT_EQ(paint_priority(std::string("X")), "X");
  EXPECT_EQ(paint_priority(std::nullopt), "-");
}

}  // namespace
}  // namespace quarn::cli::shared
