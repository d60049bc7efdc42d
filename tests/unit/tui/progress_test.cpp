#include "tui/progress.h"

#include <gtest/gtest.h>

#include "util/io.h"
#include "util/text.h"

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

TEST(Progress, BinaryBytes) {
  EXPECT_EQ(format_binary_bytes(0), "0 B");
  EXPECT_EQ(format_binary_bytes(1023), "1023 B");
  EXPECT_EQ(format_binary_bytes(1536), "1.50 KiB");
  EXPECT_EQ(format_binary_bytes(3ull << 20), "3.00 MiB");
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
  EXPECT_LE(util::display_width(failed->render(20)), 20u);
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
