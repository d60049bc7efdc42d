#include "util/text.h"

#include <gtest/gtest.h>

#include "support/hostile_text.h"
#include "util/io.h"
#include "util/utf8_seq.h"

namespace quarn::util {
namespace {

TEST(TextUtf8, ValidationAndRepair) {
  EXPECT_TRUE(is_valid_utf8("plain"));
  EXPECT_TRUE(is_valid_utf8("中文 😀 \xEF\xBF\xBD"));  // a real U+FFFD is valid
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));            // overlong
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));        // surrogate
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));    // above U+10FFFF
  EXPECT_FALSE(is_valid_utf8("ab\xE4\xB8"));          // cut short

  // Each maximal invalid prefix becomes one replacement character; the byte
  // that broke a sequence starts afresh.
  EXPECT_EQ(repair_utf8("a\xE4\xB8"
                        "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(repair_utf8("\xE4\xB8\xE4\xB8\xAD"), "\xEF\xBF\xBD中");
  EXPECT_EQ(repair_utf8("\xFF\xFE"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(repair_utf8("中文ok"), "中文ok");
  EXPECT_EQ(char_count("a中😀"), 3u);
}

TEST(TextWidth, CharacterClasses) {
  struct Case {
    const char* text;
    std::size_t width;
  } cases[] = {
      {"", 0},
      {"hello", 5},
      {"中文", 4},
      {"ｆｕｌｌ", 8},  // fullwidth forms
      {"😀", 2},
      {"e\xCC\x81", 1},        // e + combining acute
      {"a\tb", 2},             // control characters take no room
      {"👨\u200D👩\u200D👧", 2},  // a joined family is one picture
      {"👍🏻", 2},         // skin tone modifier joins its picture
      {"❤\uFE0F", 2},          // emoji presentation selector widens
      {"\x1b[38;5;10mok\x1b[39m", 2},
      {"\x1b[m中\x1b[m", 2},
      {"a\x1b[31", 1},  // an unterminated sequence runs to the end
      {"\x1bXab", 2},   // ESC + other: the ESC stays (0), the next char goes
  };
  for (const auto& c : cases) EXPECT_EQ(display_width(c.text), c.width) << c.text;
}

TEST(TextWidth, StripAnsi) {
  EXPECT_EQ(strip_ansi("\x1b[1;31merr\x1b[0m!"), "err!");
  EXPECT_EQ(strip_ansi("\x1b"
                       "Zq"),
            "\x1b"
            "q");
  EXPECT_EQ(strip_ansi("tail\x1b"), "tail\x1b");
}

TEST(TextFit, PadsCutsAndMarks) {
  EXPECT_EQ(fit_cell("abc", 3), "abc");
  EXPECT_EQ(fit_cell("ab", 5), "ab   ");
  EXPECT_EQ(fit_cell("中", 3), "中 ");
  EXPECT_EQ(fit_cell("abcdefgh", 6), "abc...");
  EXPECT_EQ(fit_cell("abcd", 3), "...");
  // Narrow columns print as much of the mark as they hold, never more.
  EXPECT_EQ(fit_cell("abcd", 2), "..");
  EXPECT_EQ(fit_cell("abcd", 1), ".");
  EXPECT_EQ(fit_cell("abcd", 0), "");
  EXPECT_EQ(fit_cell("", 0), "");
  // Five Chinese characters (10 columns): width 7 keeps two, width 8 two and a blank.
  EXPECT_EQ(fit_cell("一二三四五", 7), "一二...");
  EXPECT_EQ(fit_cell("一二三四五", 8), "一二 ...");
  EXPECT_EQ(display_width(fit_cell("😀😀😀😀", 6)), 6u);
}

TEST(TextFit, PaintedCellsKeepTheirLengthAndNeverBreakASequence) {
  const std::string green = "\x1b[38;5;10msuccess\x1b[39m";
  EXPECT_EQ(fit_cell(green, 9), green + "  ");
  EXPECT_EQ(fit_cell(green, 7), green);
  // A cut painted cell keeps its sequences whole and resets the colour.
  std::string cut = fit_cell(green, 6);
  EXPECT_EQ(cut, "\x1b[38;5;10msuc\x1b[0m...");
  EXPECT_EQ(display_width(cut), 6u);
}

// The fitters never give more columns than asked (a bar or cell that does
// wraps the line), and fit_cell gives exactly that many, over generated texts
// in their one-line form, at every narrow width and a few wide ones.
TEST(TextFit, NeverWiderThanAsked) {
  test::HostileText gen(11);
  for (int i = 0; i < 300; ++i) {
    const std::string text = terminal_line(gen.next());
    for (std::size_t width : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 12u, 40u, 200u}) {
      SCOPED_TRACE(debug_quote(text) + " at " + std::to_string(width));
      EXPECT_LE(display_width(truncate_to_width(text, width)), width);
      EXPECT_LE(display_width(cut_to_width(text, width)), width);
      EXPECT_EQ(display_width(fit_cell(text, width)), width);
    }
  }
  // A narrow symbol joined to its presentation selector takes two columns.
  EXPECT_EQ(display_width("\u263a\u200d\uFE0F"), 2u);
  const std::string joined = "\u263a\u200d\uFE0Fabcdef";
  EXPECT_LE(display_width(truncate_to_width(joined, 5)), 5u);
}

TEST(TextFit, TruncateLeavesShortTextsAlone) {
  EXPECT_EQ(truncate_to_width("short", 10), "short");
  EXPECT_EQ(truncate_to_width("a longer line", 8), "a lon...");
}

TEST(TextTrim, UnicodeWhiteSpace) {
  EXPECT_EQ(trim_unicode_space("  yes \r\n"), "yes");
  EXPECT_EQ(trim_unicode_space("\u3000是\u00A0"), "是");
  EXPECT_EQ(trim_unicode_space(" \t "), "");
  EXPECT_EQ(trim_unicode_space("中文"), "中文");
  EXPECT_EQ(ascii_lower("SuCCess-É"), "success-É");
}

}  // namespace
}  // namespace quarn::util
