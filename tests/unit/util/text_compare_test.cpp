// The failure message of EXPECT_TEXT_EQ: both texts as readable UTF-8 lines,
// the first differing line marked.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/text_compare.h"

namespace quarn::test {
namespace {

std::string message(std::string_view actual, std::string_view expected) {
  auto r = TextEq("a", "e", actual, expected);
  EXPECT_FALSE(r);
  return r.message();
}

TEST(TextEq, ShowsBothTextsAsUtf8WithTheFirstDifferingLineMarked) {
  EXPECT_EQ(message("标题\n  用法 x\n尾\n", "标题\n  用法 y\n尾\n"),
            "The texts differ at line 2, character 6.\n"
            "a (3 lines):\n"
            "  1 | 标题\n"
            "> 2 |   用法 x\n"
            "    |        ^\n"
            "  3 | 尾\n"
            "e (3 lines):\n"
            "  1 | 标题\n"
            "> 2 |   用法 y\n"
            "    |        ^\n"
            "  3 | 尾\n");
}

TEST(TextEq, EndsAndInvisibleBytesAreShown) {
  struct Case {
    std::string actual, expected;
    std::string wanted;  // a piece of the message
  };
  const Case cases[] = {
      // A missing last newline, on the line it belongs to.
      {"一\n二", "一\n二\n", "> 2 | 二⟨no newline at end⟩\n"},
      {"一\n二", "一\n二\n", "The texts differ at line 2, character 2."},
      // A text that stops short.
      {"一\n", "一\n二\n", "a (1 line):\n  1 | 一\n> 2 | ⟨the text ends before this line⟩\n"},
      {"", "x", "a (0 lines):\n> 1 | ⟨the text ends before this line⟩\n"},
      // Control bytes, bytes that are not UTF-8 and invisible characters.
      {"a\x1b[31mb\tc\r\n", "a b\n", "> 1 | a\\x1B[31mb\\tc\\r\n"},
      {"\xe7\xae\n", "x\n", "> 1 | \\xE7\\xAE\n"},
      {"a\xc2\x85\xe2\x80\x8b\x7f\n", "x\n", "> 1 | a\\u0085\\u200B\\x7F\n"},
      // Format characters: an isolate, a soft hyphen, a tag, a mark of direction.
      {"a\u2066b\u00adc\n", "x\n", "> 1 | a\\u2066b\\u00ADc\n"},
      {"\U000E0041\u061c\u2029\n", "x\n", "> 1 | \\U000E0041\\u061C\\u2029\n"},
      // Characters that share their first bytes differ from their start.
      {"用\n", "田\n", "The texts differ at line 1, character 1.\na (1 line):\n> 1 | 用\n    | ^\n"},
  };
  for (const auto& c : cases) {
    std::string m = message(c.actual, c.expected);
    EXPECT_NE(m.find(c.wanted), std::string::npos) << "wanted:\n" << c.wanted << "\nin:\n" << m;
    EXPECT_EQ(m.find("\x1b"), std::string::npos);
  }
}

TEST(TextEq, LongTextsShowTheLinesAroundTheDifference) {
  std::string actual, expected;
  for (int i = 1; i <= 200; ++i) {
    actual += "行 " + std::to_string(i) + "\n";
    expected += "行 " + std::to_string(i == 100 ? 0 : i) + "\n";
  }
  std::string m = message(actual, expected);
  EXPECT_NE(m.find("  … 84 lines above\n   85 | 行 85\n"), std::string::npos) << m;
  EXPECT_NE(m.find("> 100 | 行 100\n"), std::string::npos) << m;
  EXPECT_NE(m.find("> 100 | 行 0\n"), std::string::npos) << m;
  EXPECT_NE(m.find("  115 | 行 115\n  … 85 lines below\n"), std::string::npos) << m;
  EXPECT_EQ(m.find("行 84\n"), std::string::npos) << m;
}

TEST(TextEq, TheMacrosPassEqualTextsAndReportDifferentOnes) {
  EXPECT_TEXT_EQ(std::string("同\n"), "同\n");
  EXPECT_NONFATAL_FAILURE(EXPECT_TEXT_EQ(std::string("管理 Issue\n"), "管理 PR\n"), "> 1 | 管理 Issue\n");
  EXPECT_FATAL_FAILURE(ASSERT_TEXT_EQ(std::string_view("甲"), "乙"), "> 1 | 乙⟨no newline at end⟩");
}

// Pages that may be absent: compared as texts when both are there.
TEST(TextEq, OptionalTexts) {
  using Page = std::optional<std::string>;
  EXPECT_TEXT_EQ(Page(), Page());
  EXPECT_TEXT_EQ(Page("页\n"), std::string("页\n"));
  EXPECT_NONFATAL_FAILURE(EXPECT_TEXT_EQ(Page("页\n"), Page("面\n")), "> 1 | 面\n");
  EXPECT_NONFATAL_FAILURE(EXPECT_TEXT_EQ(Page(), "页\n"), "Page() has no text, while \"页\\n\" has");
  EXPECT_NONFATAL_FAILURE(EXPECT_TEXT_EQ(std::string("页"), Page()),
                          "Page() has no text, while std::string(\"页\") has");
}

}  // namespace
}  // namespace quarn::test
