// The error line and the moved-command hints.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cli/main.h"

namespace quarn::cli {
namespace {

// Only the label takes colour: the reset comes before the colon, so the message stays plain. The
// check leaves room for other attributes between the escape and the red code. Both forms end with
// a blank line.
TEST(ErrorLine, PlainAndColoured) {
  EXPECT_EQ(format_error_line("A: B", false), "错误: A: B\n\n");
  auto coloured = format_error_line("A", true);
  EXPECT_TRUE(coloured.starts_with("\x1b[")) << coloured;
  EXPECT_NE(coloured.find("31m错误\x1b[0m: A\n\n"), std::string::npos) << coloured;
}

TEST(MovedCommands, TableLookupIsExact) {
  // An assertion, because the next line reads through the pointer.
  ASSERT_NE(find_moved_command("pull"), nullptr);
  EXPECT_EQ(find_moved_command("pull")->similar, "pr");
  // The match is case-sensitive, and a command that still exists, such as "pr" below, has no row.
  EXPECT_EQ(find_moved_command("Pull"), nullptr);
  EXPECT_EQ(find_moved_command("pr"), nullptr);
}

TEST(MovedCommands, HintsWithoutColour) {
  const std::string tail =
      "用法: quarnctl [OPTIONS] <COMMAND>\n\n"
      "更多信息请使用 '--help'。\n\n";
  // The three words cover the three forms of the hint: a similar command, a list of alternatives,
  // and a single line naming the extension to install. All share the same tail.
  EXPECT_EQ(moved_command_hint(*find_moved_command("pull"), false),
            "错误: 无法识别子命令 'pull'\n\n"
            "  提示: 存在相近子命令：'pr'\n\n" +
                tail);
  EXPECT_EQ(moved_command_hint(*find_moved_command("chat"), false),
            "错误: 无法识别子命令 'chat'\n\n"
            "  提示: 该命令已迁出为独立 extension。\n"
            "        • 过渡期：使用 'quarnctl api' 直接调 QUARN OpenAPI 替代\n"
            "        • Phase 3 后：使用 'quarnctl ext install quarn-chat' 安装独立 extension\n\n" +
                tail);
  std::string stats = moved_command_hint(*find_moved_command("stats"), false);
  EXPECT_EQ(stats,
            "错误: 无法识别子命令 'stats'\n\n"
            "  提示: 该命令已迁出为独立 extension，Phase 3 后可用 'quarnctl ext install quarn-stats' 安装\n\n" +
                tail);
  // Four paragraphs, each closed by a line end and a blank line, make 8.
  EXPECT_EQ(std::count(stats.begin(), stats.end(), '\n'), 8);
}

TEST(MovedCommands, ColouredHintStylesEachPiece) {
  // The expected pieces are built with style_text itself, so this checks which style each piece
  // gets and not the escape codes. The quotation marks are part of the styled text.
  auto h = moved_command_hint(*find_moved_command("stars"), true);
  EXPECT_NE(h.find(style_text("'stars'", TextStyle::Unrecognised, true)), std::string::npos);
  EXPECT_NE(h.find(style_text("提示:", TextStyle::Tip, true)), std::string::npos);
  EXPECT_NE(h.find(style_text("'quarnctl ext install quarn-stars'", TextStyle::Tip, true)), std::string::npos);
  EXPECT_NE(h.find(style_text("用法:", TextStyle::UsageWord, true)), std::string::npos);
  EXPECT_NE(h.find(style_text("'--help'", TextStyle::Literal, true)), std::string::npos);
}

}  // namespace
}  // namespace quarn::cli
