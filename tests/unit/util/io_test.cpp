// Text from outside shown on a terminal: only colour sequences survive.
#include <gtest/gtest.h>

#include <string>

#include "util/io.h"

namespace quarn::util {
namespace {

TEST(TerminalSafe, ControlSequencesBecomeVisible) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain and CJK text", "名称 name\tx\n", "名称 name\tx\n"},
      {"window title", "\x1b]0;pwned\x07", "^[]0;pwned^G"},
      {"screen clear", "\x1b[2J\x1b[H", "^[[2J^[[H"},
      {"carriage return and backspace", "ok\r\bfake", "ok^M^Hfake"},
      {"colour kept", "\x1b[38;5;9mred\x1b[39m \x1b[1m\x1b[0m", "\x1b[38;5;9mred\x1b[39m \x1b[1m\x1b[0m"},
      {"sequence cut by a table", "ab\x1b[38;5", "ab^[[38;5"},
      {"escape at the end", "x\x1b", "x^["},
      {"DEL", "a\x7f", "a^?"},
      {"C1 control as UTF-8",
       "a\xc2\x9b"
       "2J",
       "a<U+009B>2J"},
      {"lone C1 byte",
       "a\x9b"
       "2J",
       "a<9B>2J"},
      {"other invalid UTF-8 kept", "a\xff", "a\xff"},
      {"NUL", std::string("a\0b", 3), "a^@b"},
  };
  for (const auto& c : cases) EXPECT_EQ(terminal_safe(c.in), c.out) << c.what;
}

TEST(Output, PrintIsSafeOnlyOnATerminalAndRawIsAlwaysExact) {
  StringOutput pipe(false), tty(true);
  for (Output* o : {static_cast<Output*>(&pipe), static_cast<Output*>(&tty)}) {
    o->print("t\x1b]0;x\x07\n");
    o->raw("r\x1b]0;x\x07\n");
  }
  EXPECT_EQ(pipe.text(), "t\x1b]0;x\x07\nr\x1b]0;x\x07\n");
  EXPECT_EQ(tty.text(), "t^[]0;x^G\nr\x1b]0;x\x07\n");
}

TEST(Input, LinesAndTheRest) {
  StringInput in("a\r\nb\nrest\nmore");
  EXPECT_EQ(in.read_line(), "a\r");
  EXPECT_EQ(in.read_line(), "b");
  EXPECT_EQ(in.read_all(), "rest\nmore");
  EXPECT_EQ(in.read_line(), std::nullopt);
  StringInput last("no newline");
  EXPECT_EQ(last.read_line(), "no newline");
  EXPECT_EQ(last.read_line(), std::nullopt);
}

}  // namespace
}  // namespace quarn::util
