// Server text through the terminal layer's roads, over generated inputs: a
// table's cells and a progress display's labels and messages never bring a
// control of their own to the terminal, and what is fitted to the terminal
// stays within it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/hostile_text.h"
#include "support/own_styles.h"
#include "support/terminal_screen.h"
#include "support/unicode_width.h"
#include "tui/progress.h"
#include "tui/style.h"
#include "tui/table.h"
#include "util/io.h"
#include "util/text.h"
#include "util/utf8_seq.h"

namespace quarn::tui {
namespace {

// Cells as a list command makes them: plain texts, some painted by the program.
struct GeneratedTable {
  Table table{{}};
  std::size_t least = 0;  // the width the columns need at the least, gaps included
};

GeneratedTable generate_table(test::HostileText& gen, bool spelled_out) {
  const std::size_t ncols = 1 + gen.pick(5);
  std::vector<Column> cols;
  std::size_t least = 2 * (ncols - 1);
  for (std::size_t i = 0; i < ncols; ++i) {
    const std::size_t w = 1 + gen.pick(12);
    cols.push_back(gen.pick(2) ? table_column_flex("COL" + std::to_string(i), w)
                               : table_column("COL" + std::to_string(i), w));
    least += w;
  }
  GeneratedTable g{Table(cols), least};
  const Painter painters[] = {nullptr, colorize_status, paint_red, paint_dim};
  for (std::size_t r = 0, n = gen.pick(6); r < n; ++r) {
    std::vector<Cell> row;
    for (std::size_t i = 0, k = gen.pick(ncols + 2); i < k; ++i) {
      std::string text = gen.pick(4) == 0 ? std::string("success") : gen.next(6);
      if (spelled_out) text = test::escapes_spelled_out(text);
      row.emplace_back(std::move(text), painters[gen.pick(std::size(painters))]);
    }
    table_add_row(g.table, std::move(row));
  }
  return g;
}

TEST(ServerTextProperty, TableCellsOnATerminal) {
  const auto own = test::own_style_sequences();
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    test::HostileText gen(seed), twin(seed);
    const std::size_t width = 1 + gen.pick(200);
    twin.pick(200);
    const auto g = generate_table(gen, false);
    const std::string out = table_render(g.table, width, true);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", width " + std::to_string(width) + ": " + util::debug_quote(out));
    EXPECT_EQ(test::foreign_control(out, own), "");
    EXPECT_TRUE(util::is_valid_utf8(out));
    // One line per record, all as wide as the columns; within the terminal
    // whenever the columns' least widths are.
    const auto lines = test::lines_of(out);
    ASSERT_EQ(lines.size(), g.table.rows().size() + 1);
    const auto widths = table_fit_widths(g.table, width, true);
    std::size_t total = 2 * (widths.size() - 1);
    for (auto w : widths) total += w;
    for (const auto& l : lines) EXPECT_EQ(test::terminal_width(l), total) << l;
    if (g.least <= width) EXPECT_LE(total, width);
    // The server's escapes count for nothing but their visible form.
    EXPECT_EQ(out, table_render(generate_table(twin, true).table, width, true));
  }
}

// One display of a few bars at a terminal size from 1x1 to 200x60, with
// status lines above it: the screen model sees no move above where the
// display began and no line that wraps, and only the display's own controls.
TEST(ServerTextProperty, ProgressFramesOnATerminal) {
  const auto own = test::with_cursor_moves({"\x1b[36m", "\x1b[0m", "\x1b[2K"}, 60);
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    test::HostileText gen(seed);
    const std::size_t width = 1 + gen.pick(200), height = 1 + gen.pick(60);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(width) + "x" + std::to_string(height));
    test::ScopedTerminalSize size(width, height);
    util::StringOutput err(/*terminal=*/true);
    {
      MultiProgress m(true, err);
      std::vector<std::shared_ptr<ProgressBar>> bars;
      for (std::size_t i = 0, n = 1 + gen.pick(8); i < n; ++i) {
        bars.push_back(m.add(1 + gen.pick(1000), short_prefix(gen.next(6)), gen.pick(2) == 0));
        bars.back()->inc(gen.pick(500));
        bars.back()->set_message(gen.next(3));
        // A status line above the bars, when it is short enough not to wrap (it is not fitted).
        if (const std::string s = gen.next(4); gen.pick(3) == 0 && util::display_width(util::terminal_line(s)) < width)
          m.println(s);
      }
      for (auto& b : bars) {
        if (gen.pick(3) == 0) b->abandon_with_message("FAILED: " + gen.next(4));
        else if (gen.pick(2) == 0) b->finish_with_message(gen.next(2));
      }
    }
    const std::string text = err.text();
    EXPECT_EQ(test::foreign_control(text, own, "\n\r"), "") << util::debug_quote(text);
    test::TerminalScreen screen(width, height);
    screen.cursor_to_bottom();
    screen.feed(text);
    EXPECT_FALSE(screen.moved_above_top()) << util::debug_quote(text);
    EXPECT_FALSE(screen.wrapped()) << util::debug_quote(text);
  }
}

// A bar line by itself at every width from 1 to 200: within the width, one
// line, and the server's escapes count only as their visible form.
TEST(ServerTextProperty, BarLinesAtEveryWidth) {
  const std::vector<std::string> own{"\x1b[36m", "\x1b[0m"};
  test::HostileText gen(99);
  for (int i = 0; i < 300; ++i) {
    const std::string prefix = short_prefix(gen.next(6)), message = gen.next(4);
    const std::uint64_t length = gen.pick(1 << 20), position = gen.pick(1 << 20);
    for (std::size_t width = 1 + static_cast<std::size_t>(i) % 7; width <= 200; width += 7) {
      const std::string line = bar_line(prefix, message, position, length, nullptr, width);
      SCOPED_TRACE(util::debug_quote(line));
      EXPECT_LE(test::terminal_width(line), width);
      EXPECT_EQ(test::foreign_control(line, own, ""), "");
      EXPECT_EQ(line, bar_line(test::escapes_spelled_out(prefix), test::escapes_spelled_out(message), position, length,
                               nullptr, width));
    }
  }
}

}  // namespace
}  // namespace quarn::tui
