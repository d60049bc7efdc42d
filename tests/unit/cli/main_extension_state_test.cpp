// The extension state file as the main body uses it: reading, writing back
// and the pending notices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <sstream>
#include <string>
#include <thread>

#include "cli/extension/paths.h"
#include "cli/extension/state.h"
#include "support/run_cli.h"
#include "util/error.h"
#include "util/io.h"

namespace quarn::cli::extension {
namespace {

// Points the extensions folder at a temporary folder for one test.
class StateTest : public ::testing::Test {
 protected:
  // Both notice variables are cleared because a build machine often sets CI, which would decide
  // the first check of NoticeSwitch before the test sets anything.
  void SetUp() override {
    ::setenv("QUARN_EXTENSIONS_DIR", (dir.path() / "ext").c_str(), 1);
    ::unsetenv("QUARN_NO_EXTENSION_NOTICE");
    ::unsetenv("CI");
  }
  void TearDown() override { ::unsetenv("QUARN_EXTENSIONS_DIR"); }
  // Reads the raw bytes without going through the state reader, so tests can check the exact
  // layout written. A missing file gives an empty string.
  std::string file() const {
    std::ifstream f(dir.path() / "ext" / "state.toml");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // The fixture names the "ext" folder inside this one but doesn't create it; the missing-file
  // test depends on that.
  quarn::test::TempDir dir;
};

TEST_F(StateTest, MissingFileReadsAsDefaultsAndCreatesNothing) {
  auto s = read_extension_state();
  EXPECT_FALSE(s.updates.last_check_at);
  EXPECT_TRUE(s.updates.pending_notices.empty());
  EXPECT_TRUE(s.extensions.empty());
  // Printing normally rewrites the file to clear the queue. With nothing queued it must not leave
  // a folder behind either.
  print_pending_notices();
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "ext"));
}

// The notices keep their order, while the extension tables come out sorted by name: quarn-b is
// read first but quarn-a is written first. The keys "junk" and "extra" are lost on writing.
TEST_F(StateTest, RoundTripKeepsOrderAndDropsUnknownKeys) {
  dir.write("ext/state.toml",
            "junk = 1\n[updates]\nlast_check_at = \"2026-01-01T00:00:00+00:00\"\n"
            "pending_notices = [\"one \\\"q\\\"\", \"two\"]\nextra = true\n"
            "[extensions.quarn-b]\nlast_latest_tag = \"v2\"\n[extensions.quarn-a]\nlast_check_at = \"t\"\n");
  auto s = read_extension_state();
  ASSERT_EQ(s.updates.pending_notices.size(), 2u);
  EXPECT_EQ(s.updates.pending_notices[0], "one \"q\"");
  write_extension_state(s);
  EXPECT_EQ(file(),
            "[updates]\nlast_check_at = \"2026-01-01T00:00:00+00:00\"\npending_notices = [\n"
            "    \"one \\\"q\\\"\",\n    \"two\",\n]\n\n[extensions.quarn-a]\nlast_check_at = \"t\"\n\n"
            "[extensions.quarn-b]\nlast_latest_tag = \"v2\"\n");
  auto again = read_extension_state();
  EXPECT_EQ(again.updates.pending_notices, s.updates.pending_notices);
  EXPECT_EQ(again.extensions.size(), 2u);
}

TEST_F(StateTest, WrongTypesAndBrokenTomlAreErrors) {
  // In order: a number for a list, a number for a table, an unclosed table header, a number for a
  // time, and a key given twice. Type errors and syntax errors share one message prefix.
  for (const char* text : {"[updates]\npending_notices = 3\n", "updates = 1\n", "[updates\n",
                           "[updates]\nlast_check_at = 5\n", "a = 1\na = 2\n"}) {
    dir.write("ext/state.toml", text);
    try {
      read_extension_state();
      // Reached only if the read did not throw. The macro records the failure without throwing, so
      // the handler below can't swallow it.
      ADD_FAILURE() << text;
    } catch (const quarn::Error& e) {
      EXPECT_TRUE(e.message().starts_with("解析 state TOML 失败：")) << e.message();
    }
  }
}

// A state file past its bound is refused unread, naming the file; the notice
// check says so and shows no notice, even one the file holds.
TEST_F(StateTest, AnOversizedStateFileIsRefusedUnread) {
  const std::string head = "[updates]\npending_notices = [\"quarn-x 有新版本 v2\"]\n";
  // The filler is a TOML comment, so the file is valid and only its size can be the cause of the
  // refusal. With the "#" and the line end it comes to 4194306 bytes, two past the bound; the
  // later write subtracts 2 to land exactly on it.
  dir.write("ext/state.toml", head + "#" + std::string(4194304 - head.size(), 'x') + "\n");
  const std::string path = (dir.path() / "ext" / "state.toml").string();
  try {
    read_extension_state();
    ADD_FAILURE() << "read";
  } catch (const Error& e) {
    // The error chain joins the path and the cause with an ASCII colon and a space, whereas the
    // printed warning below uses a full-width colon.
    EXPECT_EQ(e.chain(), "读取 state 失败：" + path + ": 文件超过 4194304 字节");
  }
  util::StringOutput err(false);
  print_pending_notices(err);
  EXPECT_EQ(err.text(), "⚠ 读取 state 失败：" + path + "：文件超过 4194304 字节，不显示 extension 提示\n");
  // At the bound it is read.
  dir.write("ext/state.toml", head + "#" + std::string(4194304 - head.size() - 2, 'x') + "\n");
  EXPECT_EQ(read_extension_state().updates.pending_notices.size(), 1u);
}

TEST_F(StateTest, NoticeSwitch) {
  EXPECT_FALSE(extension_notice_disabled());
  ::setenv("CI", "", 1);
  // An empty CI counts as unset.
  EXPECT_FALSE(extension_notice_disabled());
  ::setenv("CI", "0", 1);
  // Any non-empty value tried here switches the notices off, even "0", and below "false": the
  // value is not read as a boolean.
  EXPECT_TRUE(extension_notice_disabled());
  ::unsetenv("CI");
  ::setenv("QUARN_NO_EXTENSION_NOTICE", "false", 1);
  EXPECT_TRUE(extension_notice_disabled());
  ::unsetenv("QUARN_NO_EXTENSION_NOTICE");
}

// Notices hold server text (tags): on a terminal they cannot drive it; in a
// pipe they stay exact.
TEST_F(StateTest, NoticesAreTerminalSafeOnATerminalOnly) {
  // The doubled backslashes put the escapes themselves into the file, and the TOML reader turns
  // them into real control characters. Written raw, they would not be valid in a TOML string.
  const std::string stored = "quarn-x 有新版本 \\u001b]0;t\\u0007v2";
  for (bool terminal : {true, false}) {
    // Written anew for each pass, because printing empties the queue.
    dir.write("ext/state.toml", "[updates]\npending_notices = [\"" + stored + "\"]\n");
    util::StringOutput err(terminal);
    print_pending_notices(err);
    EXPECT_EQ(err.text(), std::string("quarn-x 有新版本 ") + (terminal ? "^[]0;t^Gv2" : "\x1b]0;t\x07v2") +
                              "\n（设 QUARN_NO_EXTENSION_NOTICE=1 禁用此提示）\n");
    // After printing, the key is gone altogether: an empty list is not written out.
    EXPECT_EQ(file().find("pending_notices"), std::string::npos);
  }
}

// Two runs starting together show the queued notices once between them.
TEST_F(StateTest, ConcurrentRunsShowNoticesOnce) {
  // The race is a matter of timing, so it is run many times over fresh files.
  for (int round = 0; round < 20; ++round) {
    dir.write("ext/state.toml", "[updates]\npending_notices = [\"n1\", \"n2\"]\n");
    util::StringOutput a, b;
    // Holds both threads until each has arrived, so that the two calls overlap as closely as
    // possible.
    std::latch go(2);
    std::thread ta([&] {
      go.arrive_and_wait();
      print_pending_notices(a);
    });
    std::thread tb([&] {
      go.arrive_and_wait();
      print_pending_notices(b);
    });
    ta.join();
    tb.join();
    // Either thread may win, and the loser must print nothing, so joining the texts gives the same
    // result both ways. Had each shown one notice, the closing line would appear twice.
    const std::string both = a.text() + b.text();
    EXPECT_EQ(both, "n1\nn2\n（设 QUARN_NO_EXTENSION_NOTICE=1 禁用此提示）\n") << "round " << round;
  }
}

TEST(ExtensionNames, OnlyPlainWordsNameAnExtension) {
  for (const char* ok : {"foo", "quarn-foo", "a.b", "a..b", "x-1_2"}) EXPECT_TRUE(is_extension_name(ok)) << ok;
  // The explicit length keeps the NUL inside the last string; without it the text would end at
  // "a", which is a valid name. Dots are refused at the start, yet "a..b" is accepted above.
  for (std::string bad :
       {std::string(""), std::string("."), std::string(".."), std::string(".hidden"), std::string("a/b"),
        std::string("a/../a"), std::string("/abs"), std::string("a\\b"), std::string("a\0b", 3)})
    EXPECT_FALSE(is_extension_name(bad)) << bad;
}

// A name with separators would lead the look-up out of its folder: with
// `a/../a` the program path `<root>/quarn-a/../a/quarn-a/../a` is `<root>/a/a`.
TEST(ExtensionPaths, NamesThatLeaveTheirFolderFindNothing) {
  quarn::test::TempDir dir;
  ::setenv("QUARN_EXTENSIONS_DIR", dir.str().c_str(), 1);
  // The folder quarn-a has to exist, since the system resolves ".." only through a real folder.
  std::filesystem::create_directories(dir.path() / "quarn-a");
  std::filesystem::create_directories(dir.path() / "a" / "quarn-a");
  dir.write("a/a", "#!/bin/sh\n");
  // Proves that the file can be reached by the joined path, so the empty result below comes from
  // refusing the name and not from a missing file.
  ASSERT_TRUE(std::filesystem::is_regular_file(dir.path() / "quarn-a/../a/quarn-a/../a"));
  EXPECT_FALSE(installed_extension_binary("a/../a"));
  EXPECT_FALSE(installed_extension_binary(""));
  ::unsetenv("QUARN_EXTENSIONS_DIR");
}

TEST(ExtensionPaths, EnvironmentOverridesAndBinaryMustBeAFile) {
  quarn::test::TempDir dir;
  ::setenv("QUARN_EXTENSIONS_DIR", dir.str().c_str(), 1);
  EXPECT_EQ(extensions_dir(), dir.path());
  EXPECT_FALSE(installed_extension_binary("foo"));
  std::filesystem::create_directories(dir.path() / "quarn-foo" / "quarn-foo");  // a folder is no program
  EXPECT_FALSE(installed_extension_binary("foo"));
  dir.write("quarn-bar/quarn-bar", "#!/bin/sh\n");
  // The prefix is added twice, to the folder and to the program inside it: "bar" gives
  // quarn-bar/quarn-bar.
  EXPECT_EQ(installed_extension_binary("bar"), dir.path() / "quarn-bar" / "quarn-bar");
  ::setenv("QUARN_EXTENSIONS_DIR", "", 1);
  const char* old_home = std::getenv("HOME");
  // Copied at once, because changing HOME may invalidate the pointer that getenv returned.
  std::string saved = old_home ? old_home : "";
  ::setenv("HOME", dir.str().c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
  // An empty override counts as unset, and without XDG_DATA_HOME the folder is found under HOME.
  EXPECT_EQ(extensions_dir(), dir.path() / ".local" / "share" / "quarn" / "extensions");
  ::setenv("HOME", saved.c_str(), 1);
  ::unsetenv("QUARN_EXTENSIONS_DIR");
}

}  // namespace
}  // namespace quarn::cli::extension
