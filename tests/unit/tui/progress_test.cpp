#include "tui/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <utility>

#include <cstring>
#include <string>
#include <vector>

#include "support/terminal_screen.h"
#include "support/unicode_width.h"
#include "util/io.h"
#include "util/text.h"
#include "util/utf8_seq.h"

namespace quarn::tui {
namespace {

TEST(Progress, ShortPrefix) {
  EXPECT_EQ(short_prefix("short.txt"), "short.txt");
  std::string thirty(30, 'x');
  EXPECT_EQ(short_prefix(thirty), thirty);
  EXPECT_EQ(short_prefix("abcdefghijklmnopqrstuvwxyz0123456789"), "abcdefghijklm...xyz0123456789");
  // Counted in characters, never cutting one in half.
  std::string cjk;
  for (int i = 0; i < 31; ++i) cjk += "文";
  std::string want;
  for (int i = 0; i < 13; ++i) want += "文";
  EXPECT_EQ(short_prefix(cjk), want + "..." + want);
}

// Every unit's edges: just below, exactly at and just past each switch.
TEST(Progress, BinaryBytes) {
  const std::pair<std::uint64_t, const char*> rows[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.00 KiB"},
      {1536, "1.50 KiB"},
      {1ull << 20, "1.00 MiB"},
      {3ull << 20, "3.00 MiB"},
      {1ull << 30, "1.00 GiB"},
      {1ull << 40, "1.00 TiB"},
  };
  for (auto [bytes, text] : rows) EXPECT_EQ(format_binary_bytes(bytes), text) << bytes;
}

// The time left at each unit's edges: half the work took the time shown, so
// the other half takes as long.
TEST(Progress, TimeLeftSwitchesUnitsAtAMinuteAndAnHour) {
  using std::chrono::milliseconds;
  const std::pair<milliseconds, const char*> rows[] = {
      {milliseconds(0), "0s"},          {milliseconds(499), "0s"},       {milliseconds(500), "1s"},
      {milliseconds(59'000), "59s"},    {milliseconds(59'499), "59s"},   {milliseconds(59'500), "1m"},
      {milliseconds(60'000), "1m"},     {milliseconds(119'000), "1m"},   {milliseconds(120'000), "2m"},
      {milliseconds(3'599'000), "59m"}, {milliseconds(3'600'000), "1h"}, {milliseconds(7'200'000), "2h"},
  };
  for (auto [took, text] : rows) EXPECT_EQ(format_eta(took, 50, 100), text) << took.count() << " ms";
  EXPECT_EQ(format_eta(milliseconds(5000), 0, 100), "0s");    // nothing done yet
  EXPECT_EQ(format_eta(milliseconds(5000), 100, 100), "0s");  // all done
}

TEST(Progress, BarLineFollowsTheTemplate) {
  MultiProgress hidden(false);
  auto bar = hidden.add(100, "file.bin", false);
  bar->set_position(50);
  bar->set_message("up");
  std::string line = bar->render(200);
  EXPECT_EQ(line, "\x1b[36mfile.bin\x1b[0m [===============>              ] 50 B/100 B up");
  bar->finish_with_message("done");
  EXPECT_EQ(bar->position(), 100u);
  EXPECT_NE(bar->render(200).find("[" + std::string(30, '=') + "] 100 B/100 B done"), std::string::npos);
  auto failed = hidden.add(10, "x", true);
  failed->inc(3);
  failed->abandon_with_message("FAILED: boom");
  EXPECT_EQ(failed->position(), 3u);
  EXPECT_TRUE(failed->is_finished());
  EXPECT_LE(test::terminal_width(failed->render(20)), 20u);
}

// On 80 columns (79 drawn) the end of a bar stays: a long label is cut in
// the middle instead (its end tells files apart), and only a message that
// cannot fit at all is cut itself.
TEST(Progress, ALongLabelIsCutBeforeTheBarsEnd) {
  std::string wide;
  for (int i = 0; i < 13; ++i) wide += "文";
  const auto started = std::chrono::steady_clock::now();
  struct Case {
    std::string prefix;
    std::uint64_t position, length;
    bool eta;
    std::string message;
    const char* label_end;  // null: the label is shown whole
  };
  const Case cases[] = {
      {"a-very-long-a...he-bar.tar.gz", 1048570, 1048575, true, "done", "gz"},
      {"a-very-long-a...he-bar.tar.gz", 1048575, 1048575, false, "FAILED: boom", "gz"},
      {wide + "..." + wide, 3, 1048575, true, "done", "文"},
      {"short.bin", 1, 2, true, "done", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix + " " + c.message);
    std::string line =
        util::strip_ansi(bar_line(c.prefix, c.message, c.position, c.length, c.eta ? &started : nullptr, 79));
    EXPECT_LE(test::terminal_width(line), 79u) << line;
    EXPECT_TRUE(line.ends_with(" " + c.message)) << line;
    EXPECT_NE(line.find("] " + format_binary_bytes(c.position) + "/" + format_binary_bytes(c.length)),
              std::string::npos)
        << line;
    const std::string label = line.substr(0, line.find(" ["));
    if (!c.label_end) {
      EXPECT_EQ(label, c.prefix);
      continue;
    }
    EXPECT_LT(test::terminal_width(label), test::terminal_width(c.prefix)) << line;
    EXPECT_TRUE(label.ends_with(c.label_end)) << line;
    EXPECT_NE(label.find("..."), std::string::npos) << line;
  }
  // A message wider than the line is cut at its end, the bar kept whole.
  std::string cut = util::strip_ansi(bar_line("x.bin", std::string(200, 'm'), 1, 2, nullptr, 79));
  EXPECT_EQ(test::terminal_width(cut), 79u);
  EXPECT_NE(cut.find("[===============>              ] 1 B/2 B mmm"), std::string::npos) << cut;
}

// A bar is one line whatever its label holds: a line break or tab from the
// server is one space, so six bars take six lines and each redraw lands on
// them (a label's own line would scroll the frame and leave stale copies).
TEST(Progress, ABarIsOneLineWhateverItsLabelHolds) {
  test::ScopedTerminalSize size(80, 24);
  util::StringOutput err(/*terminal=*/true);
  {
    MultiProgress m(true, err);
    std::vector<std::shared_ptr<ProgressBar>> bars;
    for (int i = 0; i < 3; ++i)
      bars.push_back(m.add(10, short_prefix("d/line" + std::to_string(i) + "\nFAKE LINE"), false));
    for (int i = 0; i < 3; ++i)
      bars.push_back(m.add(10, short_prefix("d/tab\t\t\t\t\t\t\t\tx" + std::to_string(i)), false));
    for (auto& b : bars) {
      b->inc(5);
      m.println("status");
      b->finish_with_message("done\nFAKE DONE");
    }
  }
  test::TerminalScreen screen(80, 24);
  screen.cursor_to_bottom();
  screen.feed(err.text());
  EXPECT_FALSE(screen.moved_above_top());
  EXPECT_FALSE(screen.wrapped());
  const auto all = screen.all_lines();
  // Six "status" lines above, then the six bars of the last frame, nothing stale.
  ASSERT_EQ(all.size(), 12u) << err.text();
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(all[i], "status");
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(all[6 + i].starts_with("d/line" + std::to_string(i) + " FAKE LINE [")) << all[6 + i];
    EXPECT_TRUE(all[9 + i].starts_with("d/tab        x" + std::to_string(i) + " [")) << all[9 + i];
    EXPECT_TRUE(all[6 + i].ends_with("] 10 B/10 B done FAKE DONE")) << all[6 + i];
  }
}

// A label cut to fit never ends inside a sequence: none of the server's
// reaches the terminal, only the bar's own colour and its reset.
TEST(Progress, ACutLabelNeverEndsInsideASequence) {
  const std::string label = "d/\x1b[1m" + std::string(60, '~') + "z00\x1b[36m";
  for (std::size_t width = 1; width <= 120; ++width) {
    const std::string line = bar_line(label, "done", 1, 2, nullptr, width);
    SCOPED_TRACE(util::debug_quote(line));
    EXPECT_LE(test::terminal_width(line), width);
    std::string rest = line;
    for (const char* own : {"\x1b[36m", "\x1b[0m"})
      for (std::size_t at; (at = rest.find(own)) != std::string::npos;) rest.erase(at, std::strlen(own));
    EXPECT_EQ(rest.find('\x1b'), std::string::npos);
  }
}

// Labels are fitted by display columns, not bytes: a CJK label that fits in
// the columns left beside the bar is shown whole though its bytes would not.
TEST(Progress, ACjkLabelThatFitsInColumnsIsShownWhole) {
  std::string label;
  for (int i = 0; i < 20; ++i) label += "文";  // 40 columns, 60 bytes
  const std::size_t tail = test::terminal_width(util::strip_ansi(bar_line("", "done", 1, 2, nullptr, 200)));
  for (std::size_t width : {tail + 40, tail + 45, tail + 59}) {
    const std::string line = util::strip_ansi(bar_line(label, "done", 1, 2, nullptr, width));
    EXPECT_TRUE(line.starts_with(label + " [")) << width << ": " << line;
  }
  const std::string cut = util::strip_ansi(bar_line(label, "done", 1, 2, nullptr, tail + 39));
  EXPECT_FALSE(cut.starts_with(label)) << cut;
}

// A label cut to fit is cut by columns too: what is left of a CJK label
// fills the room beside the bar, short of it only where a wide character
// cannot be split (a column at most on each side of the "...").
TEST(Progress, ACutCjkLabelFillsTheColumnsLeft) {
  std::string label;
  for (int i = 0; i < 20; ++i) label += "文";  // 40 columns, 60 bytes
  const std::size_t tail = test::terminal_width(util::strip_ansi(bar_line("", "done", 1, 2, nullptr, 200)));
  for (std::size_t room = 8; room < 40; ++room) {
    const std::string line = util::strip_ansi(bar_line(label, "done", 1, 2, nullptr, tail + room));
    const std::string shown = line.substr(0, line.find(" ["));
    SCOPED_TRACE(room);
    EXPECT_NE(shown.find("..."), std::string::npos) << line;
    EXPECT_LE(test::terminal_width(shown), room) << line;
    EXPECT_GE(test::terminal_width(shown) + 2, room) << line;
  }
}

// A spinner's line keeps its last column free at every width, one and two
// included, and stays one line where the whole message fits too.
TEST(Progress, SpinnerLinesNeverWrap) {
  for (std::size_t width : {1u, 2u, 3u, 4u, 5u, 6u, 40u, 80u}) {
    test::ScopedTerminalSize size(width, 24);
    util::StringOutput err(/*terminal=*/true);
    {
      Spinner s("waiting\nfor the\tserver", true, err);
      s.finish_and_clear();
    }
    const std::string text = err.text();
    const std::string first = text.substr(0, text.find("\r", 1));
    ASSERT_TRUE(first.starts_with("\r\x1b[2K")) << first;
    EXPECT_LE(test::terminal_width(first.substr(5)), width > 1 ? width - 1 : 1) << width << ": " << first;
    EXPECT_EQ(first.find_first_of("\n\t"), std::string::npos) << width << ": " << first;
    if (width >= 40) EXPECT_NE(first.find("waiting for the server"), std::string::npos) << first;
  }
}

// More bars than rows: the display keeps to the rows below its first line,
// showing the bars still moving and the failed ones first, the rest counted
// on one line, and never climbs above where it began.
TEST(Progress, MoreBarsThanRowsStayWithinTheScreen) {
  for (std::size_t rows : {10u, 2u}) {
    SCOPED_TRACE(rows);
    test::ScopedTerminalSize size(80, rows);
    util::StringOutput err(/*terminal=*/true);
    {
      MultiProgress m(true, err);
      for (int i = 0; i < 30; ++i) {
        auto bar = m.add(100, short_prefix("a-long-name-that-fills-the-label-" + std::to_string(100 + i) + ".bin"));
        if (i >= 27) bar->inc(40);
        else if (i % 10 == 3) bar->abandon_with_message("FAILED: boom");
        else bar->finish_with_message("done");
        if (i % 7 == 6) m.println("status " + std::to_string(i));  // a redraw over the frame before
      }
    }
    test::TerminalScreen screen(80, rows);
    screen.cursor_to_bottom();
    screen.feed(err.text());
    EXPECT_FALSE(screen.moved_above_top());
    EXPECT_FALSE(screen.wrapped());
    const auto all = screen.all_lines();
    for (int i = 0; i < 30; ++i) {
      const std::string tail = std::to_string(100 + i) + ".bin";
      std::size_t seen = 0;
      for (const auto& l : all) seen += l.find(tail) != std::string::npos;
      EXPECT_LE(seen, 1u) << tail;
    }
    std::vector<std::string> block(all.end() - static_cast<std::ptrdiff_t>(rows - 1), all.end());
    if (rows == 10) {
      ASSERT_EQ(block.size(), 9u);
      const char* shown[] = {"103.bin", "113.bin", "123.bin", "125.bin", "126.bin", "127.bin", "128.bin", "129.bin"};
      for (std::size_t k = 0; k < 8; ++k) EXPECT_NE(block[k].find(shown[k]), std::string::npos) << block[k];
      EXPECT_TRUE(block[0].ends_with(" FAILED: boom")) << block[0];
      EXPECT_TRUE(block[3].ends_with(" done")) << block[3];
      EXPECT_EQ(block[8], "… 另有 22 个文件：22 个完成");
    } else {
      EXPECT_EQ(block, (std::vector<std::string>{"… 另有 30 个文件：24 个完成，3 个失败，3 个进行中"}));
    }
  }
}

TEST(Progress, InvisibleDisplaysDrawNothing) {
  testing::internal::CaptureStderr();
  {
    MultiProgress m(false);
    auto b = m.add(10, "p");
    b->inc(10);
    Spinner s("正在等待授权...", false);
    s.set_message("x");
    s.finish_and_clear();
    ProgressBar::hidden()->inc(5);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Progress, VisibleDisplayDrawsAndBarsMayOutliveIt) {
  testing::internal::CaptureStderr();
  std::shared_ptr<ProgressBar> kept;
  {
    MultiProgress m(true);
    kept = m.add(10, "kept.bin", false);
    kept->inc(5);
    m.println("✓ line above");
  }
  kept->inc(5);  // the display is gone; the bar must not reach for it
  kept->finish_with_message("done");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("✓ line above\n"), std::string::npos);
  EXPECT_NE(err.find("kept.bin"), std::string::npos);
  EXPECT_NE(err.find("5 B/10 B"), std::string::npos);
}

// On a terminal the display's own cursor moves must reach it as they are,
// while names and messages from outside are shown in their visible form.
TEST(Progress, OwnControlsGoRawOutsideTextIsMadeSafe) {
  util::StringOutput err(/*terminal=*/true);
  {
    MultiProgress m(true, err);
    auto bar = m.add(10, "evil\x1b]0;title\x07.bin", false);
    m.println("above\x1b[H");
    bar->finish_with_message("done\r\x1b[2J");
  }
  std::string out = err.text();
  EXPECT_NE(out.find("\r\x1b[2K"), std::string::npos);
  EXPECT_NE(out.find("\x1b[1A"), std::string::npos);  // back up over the drawn bar
  EXPECT_NE(out.find("\x1b[36mevil^[]0;title^G.bin\x1b[0m"), std::string::npos);
  EXPECT_NE(out.find("above^[[H\n"), std::string::npos);
  EXPECT_NE(out.find("done^M^[[2J"), std::string::npos);
  EXPECT_EQ(out.find("^[[2K"), std::string::npos);
  EXPECT_EQ(out.find("^[[1A"), std::string::npos);
  EXPECT_EQ(out.find("\x1b]"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[H"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);

  util::StringOutput spin_err(/*terminal=*/true);
  {
    Spinner s("wait\x1b[H", true, spin_err);
    s.finish_and_clear();
  }
  std::string spun = spin_err.text();
  EXPECT_EQ(spun.rfind("\r\x1b[2K⠁ wait^[[H", 0), 0u);
  EXPECT_EQ(spun.substr(spun.size() - 5), "\r\x1b[2K");
  EXPECT_EQ(spun.find("^M"), std::string::npos);
}

}  // namespace
}  // namespace quarn::tui
