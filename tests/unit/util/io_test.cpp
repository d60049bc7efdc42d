// Text from outside shown on a terminal: no escape sequence survives, a
// colour neither; only the program's own colours, written through styled().
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/hostile_text.h"
#include "util/io.h"
#include "util/utf8_seq.h"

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
      {"colour shown", "\x1b[38;5;9mred\x1b[39m \x1b[1m\x1b[0m", "^[[38;5;9mred^[[39m ^[[1m^[[0m"},
      {"hidden text shown", "o/\x1b[8mhidden\x1b[0m/r", "o/^[[8mhidden^[[0m/r"},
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

// The one-line form: what is measured and laid out keeps to one line, and
// what it holds is what a terminal draws.
TEST(TerminalLine, OneLineWithControlsVisible) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain and CJK text", "名称 name", "名称 name"},
      {"line breaks and tabs are one space each", "a\nb\tc\t\td", "a b c  d"},
      {"carriage return visible", "main\r\nFAKE ROW", "main^M FAKE ROW"},
      {"colour shown", "\x1b[1mbold\x1b[0m", "^[[1mbold^[[0m"},
      {"window title", "\x1b]0;t\x07", "^[]0;t^G"},
      {"C1 control as UTF-8", "a\xc2\x9b", "a<U+009B>"},
      {"lone C1 byte", "a\x9b", "a<9B>"},
      {"invalid UTF-8 replaced", "a\xff\xe4!", "a\uFFFD\uFFFD!"},
      {"NUL", std::string("a\0b", 3), "a^@b"},
  };
  for (const auto& c : cases) EXPECT_EQ(terminal_line(c.in), c.out) << c.what;
}

// styled() is the road of the program's own colours: they stay raw, while any
// other control is shown; off a terminal every road is exact.
TEST(Output, StyledKeepsColoursOnlyAndShownFollowsTheStream) {
  StringOutput pipe(false), tty(true);
  const std::string text = "\x1b[38;5;10mok\x1b[39m\x1b[2J\x1b]0;x\x07\n";
  for (Output* o : {static_cast<Output*>(&pipe), static_cast<Output*>(&tty)}) {
    o->styled(text);
    o->print(text);
  }
  EXPECT_EQ(pipe.text(), text + text);
  EXPECT_EQ(tty.text(), "\x1b[38;5;10mok\x1b[39m^[[2J^[]0;x^G\n^[[38;5;10mok^[[39m^[[2J^[]0;x^G\n");
  EXPECT_EQ(pipe.shown("a\x1b[8m\nb"), "a\x1b[8m\nb");
  EXPECT_EQ(pipe.shown_line("a\x1b[8m\nb"), "a\x1b[8m\nb");
  EXPECT_EQ(tty.shown("a\x1b[8m\nb"), "a^[[8m\nb");
  EXPECT_EQ(tty.shown_line("a\x1b[8m\nb"), "a^[[8m b");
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

// A stream that buffers `limit` bytes, as standard output does, and keeps
// every write it makes: where its bytes came from, and how many.
class RecordingOutput final : public Output {
 public:
  explicit RecordingOutput(std::size_t limit) : limit_(limit) {}
  bool is_terminal() const override { return false; }
  struct Write {
    const char* data;
    std::size_t size;
  };
  std::vector<Write> writes;
  std::string text;

 protected:
  std::size_t buffer_limit() const override { return limit_; }
  void write_through(std::string_view bytes) override {
    writes.push_back({bytes.data(), bytes.size()});
    text.append(bytes);
  }

 private:
  std::size_t limit_;
};

// A piece at least as large as the buffer is written as it is, never copied
// into the buffer first (a large output would be held twice), and only after
// what was buffered before it; smaller pieces are gathered. Over generated
// runs of pieces of every size around the buffer's.
TEST(Output, PiecesAsLargeAsTheBufferGoStraightThroughInOrder) {
  constexpr std::size_t kLimit = 16;
  std::mt19937 rng(4111);
  for (int round = 0; round < 300; ++round) {
    RecordingOutput out(kLimit);
    std::vector<std::string> pieces(1 + rng() % 12);
    std::string expected;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      pieces[i] = std::string(rng() % (3 * kLimit), static_cast<char>('a' + i));
      expected += pieces[i];
    }
    for (const auto& p : pieces) out.raw(p);
    out.flush();
    SCOPED_TRACE(round);
    EXPECT_EQ(out.text, expected);
    for (const auto& p : pieces) {
      if (p.size() < kLimit) continue;
      bool straight = false;
      for (const auto& w : out.writes) straight = straight || (w.data == p.data() && w.size == p.size());
      EXPECT_TRUE(straight) << "a piece of " << p.size() << " bytes was copied before it was written";
    }
    // What the buffer gathers stays below the buffer and one small piece.
    for (const auto& w : out.writes) EXPECT_LT(w.size, 3 * kLimit);
  }
}

// Over generated server texts: neither form lets a control through, the
// one-line form is one valid UTF-8 line, and making safe twice changes nothing.
TEST(TerminalSafe, GeneratedTextsKeepNoControl) {
  test::HostileText gen(27);
  for (int i = 0; i < 400; ++i) {
    const std::string in = gen.next();
    const std::string text = terminal_safe(in), line = terminal_line(in);
    SCOPED_TRACE(debug_quote(in));
    EXPECT_EQ(test::foreign_control(text, {}, "\n\t"), "");
    EXPECT_EQ(test::foreign_control(line, {}, ""), "");
    EXPECT_TRUE(is_valid_utf8(line));
    EXPECT_EQ(terminal_safe(text), text);
    EXPECT_EQ(terminal_line(line), line);
  }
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
