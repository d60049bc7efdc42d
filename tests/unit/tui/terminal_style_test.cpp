/*
 * Pins down how the terminal width is chosen and which exact bytes the colour helpers produce. The
 * width tests go from parsing a COLUMNS value, through the real environment, to the order of the
 * fallbacks, where sizes are passed in so the result does not depend on the machine. COLUMNS and
 * NO_COLOR belong to the whole process, so tests that change them unset them at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "tui/style.h"
#include "tui/terminal.h"

namespace quarn::tui {
namespace {

// One leading plus and leading zeros are accepted, but zero itself and surrounding spaces are not.
// A number one past the 64-bit maximum is refused, not wrapped.
TEST(Terminal, ColumnsParsing) {
  struct Case {
    const char* text;
    std::optional<std::size_t> value;
  } cases[] = {
      {"80", 80},
      {"+80", 80},
      {"0", std::nullopt},
      {"-80", std::nullopt},
      {"80 ", std::nullopt},
      {" 80", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++80", std::nullopt},
      {"0080", 80},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_columns(c.text), c.value) << c.text;
}

TEST(Terminal, WidthFromColumnsAndFallback) {
  setenv("COLUMNS", "+123", 1);
  EXPECT_EQ(terminal_width(), 123u);
  setenv("COLUMNS", "0", 1);
  EXPECT_GT(terminal_width(), 0u);  // window size, tput or 100: never 0
  unsetenv("COLUMNS");
}

// Columns come first, then rows. Each source in the chain below has its own width, so the result
// shows which one answered.
SizeAnswer tput_says_80() { return std::pair<std::size_t, std::size_t>{80, 24}; }
SizeAnswer tput_fails() { return std::nullopt; }

TEST(Terminal, WidthFallbackChain) {
  using P = std::pair<std::size_t, std::size_t>;
  EXPECT_EQ(choose_terminal_width("+90", P{120, 40}, P{130, 40}, tput_says_80), 90u);
  EXPECT_EQ(choose_terminal_width("0", P{120, 40}, std::nullopt, tput_says_80), 120u);
  EXPECT_EQ(choose_terminal_width(std::nullopt, std::nullopt, P{130, 40}, tput_says_80), 130u);
  // A second answer of 0 columns is final: tput is not asked.
  EXPECT_EQ(choose_terminal_width(std::nullopt, std::nullopt, P{0, 0}, tput_says_80), 100u);
  EXPECT_EQ(choose_terminal_width(std::nullopt, std::nullopt, std::nullopt, tput_says_80), 80u);
  EXPECT_EQ(choose_terminal_width(std::nullopt, std::nullopt, std::nullopt, tput_fails), 100u);
}

TEST(Style, PaintUsesPaletteNumbersAndHonoursNoColor) {
  unsetenv("NO_COLOR");
  EXPECT_EQ(paint_red("x"), "\x1b[38;5;9mx\x1b[39m");
  EXPECT_EQ(paint_green("x"), "\x1b[38;5;10mx\x1b[39m");
  EXPECT_EQ(paint_yellow("x"), "\x1b[38;5;11mx\x1b[39m");
  EXPECT_EQ(paint_cyan("x"), "\x1b[38;5;14mx\x1b[39m");
  EXPECT_EQ(paint_dim("x"), "\x1b[38;5;8mx\x1b[39m");
  EXPECT_EQ(paint_magenta("x"), "\x1b[38;5;13mx\x1b[39m");
  // Bold ends with a full reset, while plain colours end with 39, which restores only the
  // foreground.
  EXPECT_EQ(paint_bold(Color::Red, "x"), "\x1b[38;5;9m\x1b[1mx\x1b[0m");
  EXPECT_EQ(paint_bold("x"), "\x1b[1mx\x1b[0m");
  setenv("NO_COLOR", "", 1);  // empty does not count
  EXPECT_EQ(paint_red("x"), "\x1b[38;5;9mx\x1b[39m");
  setenv("NO_COLOR", "1", 1);
  // The colour codes become empty sequences here and do not disappear, and bold stays.
  EXPECT_EQ(paint_red("x"), "\x1b[mx\x1b[m");
  EXPECT_EQ(colorize_status("failed"), "\x1b[mfailed\x1b[m");
  EXPECT_EQ(paint_bold(Color::Yellow, "x"), "\x1b[m\x1b[1mx\x1b[0m");
  unsetenv("NO_COLOR");
}

TEST(Style, StatusWords) {
  // With NO_COLOR set all the painters would give the same bytes, and a wrong colour would pass.
  unsetenv("NO_COLOR");
  EXPECT_EQ(colorize_status("SUCCESS"), paint_green("SUCCESS"));
  EXPECT_EQ(colorize_status("Ok"), paint_green("Ok"));
  for (const char* w : {"failure", "error", "failed", "fail", "cancel", "cancelled", "canceled"})
    EXPECT_EQ(colorize_status(w), paint_red(w)) << w;
  EXPECT_EQ(colorize_status("Skipped"), paint_dim("Skipped"));
  for (const char* w : {"running", "PENDING", "waiting"}) EXPECT_EQ(colorize_status(w), paint_cyan(w)) << w;
  // Only a whole word matches, with no trimming; anything else comes back unpainted.
  for (const char* w : {" success", "success ", "merged", "", "succeeded"}) EXPECT_EQ(colorize_status(w), w);
}

}  // namespace
}  // namespace quarn::tui
