#include "tui/table.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/unicode_width.h"
#include "tui/style.h"

namespace quarn::tui {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(TableFit, ShrinksFlexibleColumnsProportionallyThenFromTheLeft) {
  Table t({table_column_flex("A", 10), table_column_flex("B", 20), table_column("C", 10)});
  table_add_row(t, {std::string(50, 'a'), std::string(30, 'b'), "c"});
  // Total 94 on 60 columns: the first pass cuts 21 and 10, the second 3 more from A.
  EXPECT_EQ(table_fit_widths(t, 60), (std::vector<std::size_t>{26, 20, 10}));
  auto lines = lines_of(table_render(t, 60));
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& l : lines) EXPECT_EQ(test::terminal_width(l), 60u) << l;
  EXPECT_EQ(lines[1].substr(0, 26), std::string(23, 'a').append("..."));
}

TEST(TableFit, LicensesShape) {
  Table t({table_column("NAME", 32), table_column("VERSION", 12), table_column_flex("LICENSE", 30)});
  table_add_row(t, {"crate", "1.0.0", std::string(40, 'L')});
  table_add_row(t, {"other", "2.0.0", "MIT"});
  EXPECT_EQ(table_fit_widths(t, 80), (std::vector<std::size_t>{32, 12, 32}));
  for (const auto& l : lines_of(table_render(t, 80))) EXPECT_EQ(test::terminal_width(l), 80u);
}

TEST(TableFit, NeverBelowMinimumAndFixedNeverShrink) {
  Table t({table_column("ID", 10), table_column_flex("TITLE", 15)});
  table_add_row(t, {"1", std::string(40, 'x')});
  EXPECT_EQ(table_fit_widths(t, 20), (std::vector<std::size_t>{10, 15}));  // wider than the terminal
  Table fixed({table_column("ID", 30), table_column("NAME", 30)});
  table_add_row(fixed, {"1", "n"});
  EXPECT_EQ(table_fit_widths(fixed, 20), (std::vector<std::size_t>{30, 30}));
  // Flexible columns grow to their content when there is room.
  Table roomy({table_column_flex("T", 3)});
  table_add_row(roomy, {"hello world"});
  EXPECT_EQ(table_fit_widths(roomy, 100), (std::vector<std::size_t>{11}));
}

TEST(TableRender, CellsHeadersAndRaggedRows) {
  Table t({table_column("ID", 4), table_column("STATUS", 3), table_column_flex("TITLE", 5)});
  table_add_row(t, {"1"});                                // missing cells print empty
  table_add_row(t, {"22", "ok", "中文标题", "ignored"});  // extra cells never print
  std::string out = table_render(t, 100);
  // The header longer than its fixed column is cut like a cell; every cell is padded.
  EXPECT_EQ(out,
            "ID    ...  TITLE   \n"
            "1                  \n"
            "22    ok   中文标题\n");
}

TEST(TableRender, PaintedCellsLineUpLikePlainText) {
  setenv("NO_COLOR", "", 1);
  Table t({table_column_flex("STATUS", 4), table_column("X", 1)});
  table_add_row(t, {colorize_status("success"), "x"});
  table_add_row(t, {"plain", "y"});
  auto lines = lines_of(table_render(t, 100));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "STATUS   X");
  EXPECT_EQ(lines[1], "\x1b[38;5;10msuccess\x1b[39m  x");
  EXPECT_EQ(lines[2], "plain    y");
}

// On a terminal a cell is made one safe line before it is measured: a title
// cannot add rows of its own, recolour or hide text, or widen its row.
TEST(TableRender, OnATerminalCellsAreOneSafeLineMeasuredAsShown) {
  Table t({table_column("ID", 4), table_column_flex("TITLE", 10), table_column("STATE", 7)});
  const std::string titles[] = {"nl\ninjected",
                                "tab\t\t\t\tx",
                                "o/\x1b[8mhidden\x1b[0m/r",
                                std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0c\x0e\x0f") + "ctl",
                                "\x1b[31mred",
                                "r\rFAKE"};
  for (const auto& title : titles) table_add_row(t, {"1", title, Cell("success", colorize_status)});
  const std::string out = table_render(t, 100, true);
  const auto lines = lines_of(out);
  ASSERT_EQ(lines.size(), std::size(titles) + 1) << out;
  for (const auto& l : lines) EXPECT_EQ(test::terminal_width(l), lines[0].size()) << l;
  EXPECT_LE(lines[0].size(), 100u);
  EXPECT_TRUE(lines[1].starts_with("1     nl injected  ")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with("  " + colorize_status("success"))) << lines[1];
  EXPECT_NE(lines[3].find("o/^[[8mhidden^[[0m/r"), std::string::npos) << lines[3];
  // Only the painter's colour is raw.
  std::string rest = out;
  for (std::size_t at; (at = rest.find(colorize_status("success"))) != std::string::npos;)
    rest.erase(at, colorize_status("success").size());
  EXPECT_EQ(rest.find('\x1b'), std::string::npos) << rest;
  // Off a terminal a cell is exact.
  EXPECT_NE(table_render(t, 100, false).find("nl\ninjected"), std::string::npos);
}

// A painted cell is painted after it is fitted: a cut keeps no half sequence
// and the colour goes round the dots too.
TEST(TableRender, PaintersColourWhatIsShown) {
  Table t({table_column("STATUS", 4)});
  table_add_row(t, {Cell("cancelled", paint_red)});
  table_add_row(t, {Cell("ok", paint_red)});
  const auto lines = lines_of(table_render(t, 80, true));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], paint_red("c..."));
  EXPECT_EQ(lines[2], paint_red("ok") + "  ");
}

TEST(TableRender, EmptyTables) {
  Table no_rows({table_column("A", 2), table_column("B", 1)});
  EXPECT_EQ(table_render(no_rows, 80), "A   B\n");
  Table no_columns({});
  table_add_row(no_columns, {"x"});
  table_add_row(no_columns, {});
  EXPECT_EQ(table_render(no_columns, 80), "\n\n\n");
}

TEST(TableRender, MixedWideCellsFitTheTerminal) {
  Table t({table_column_flex("NAME", 6), table_column_flex("DESC", 6)});
  table_add_row(t,
                {"表情😀👍🏻名字很长很长的名字", "description that is far too long for the screen"});
  table_add_row(t, {"ascii", "中文描述中文描述中文描述中文描述中文描述"});
  for (const auto& l : lines_of(table_render(t, 40))) EXPECT_EQ(test::terminal_width(l), 40u) << l;
}

}  // namespace
}  // namespace quarn::tui
