// First words that name no command run the extension of that name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/run_cli.h"

namespace {

using quarn::test::run_cli;
using quarn::test::TempHome;

// Plants shell scripts as extensions in a temporary home and checks how the program finds, starts
// and reports them. install puts a script where the program looks for it and makes it executable.
// env points the program at that folder, so runs that should find an extension need env() and not
// home.env() alone. The scripts answer by what they print and by their exit status, which the
// tests compare with what the run gave back.
class ShellExternal : public ::testing::Test {
 protected:
  void install(const std::string& name, const std::string& script) {
    auto p = home.write("ext/quarn-" + name + "/quarn-" + name, script);
    ::chmod(p.c_str(), 0755);
  }
  std::map<std::string, std::string> env() {
    auto e = home.env();
    e["QUARN_EXTENSIONS_DIR"] = home.str() + "/ext";
    return e;
  }
  TempHome home;
};

TEST_F(ShellExternal, UnknownWordIsAnUninstalledExtension) {
  auto r = run_cli({"isue", "list"}, env());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "错误: extension 'quarn-isue' 未安装；请用 'quarnctl ext install quarn-isue' 安装\n\n");
}

// A first word with a separator or a leading dot is no extension name: it
// must not run what its path would reach (`a/../a` is `<ext>/a/a`).
TEST_F(ShellExternal, NamesThatLeaveTheirFolderRunNothing) {
  // Both folders must exist for the trap to be reachable: ext/quarn-a/../a/quarn-a/../a resolves
  // step by step to ext/a/a.
  std::filesystem::create_directories(home.path() / "ext" / "quarn-a");
  std::filesystem::create_directories(home.path() / "ext" / "a" / "quarn-a");
  auto trap = home.write("ext/a/a", "#!/bin/sh\necho trapped\nexit 7\n");
  ::chmod(trap.c_str(), 0755);
  // This one sits at the regular place, ext/quarn-.dot/quarn-.dot, so only the check of the name
  // keeps it from running.
  install(".dot", "#!/bin/sh\necho trapped\nexit 7\n");
  for (const std::string name : {"a/../a", ".dot"}) {
    auto r = run_cli({name, "x"}, env());
    EXPECT_EQ(r.exit_code, 1) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.err, "错误: 无效的 extension 名称 '" + name +
                         "'：不能为空、不能以 '.' 开头，也不能含 '/'、'\\' 或 NUL 字符\n\n");
  }
}

TEST_F(ShellExternal, ArgumentsEnvironmentAndStatusPassThrough) {
  install("foo",
          "#!/bin/sh\nprintf '%s|' \"$@\"\necho\necho \"name=$QUARN_EXTENSION_NAME repo=$QUARN_REPO\"\n"
          "test -x \"$QUARN_BIN\" && echo bin-ok\ntest -n \"$QUARN_DOMAIN\" && echo domain-ok\nexit 3\n");
  // --repo stands before the extension's name and reaches the script as QUARN_REPO. What follows
  // the name is handed on as it is, --flag included, and "a b" stays one argument.
  auto r = run_cli({"--repo", "g/r", "foo", "--flag", "x", "a b"}, env());
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_EQ(r.out, "--flag|x|a b|\nname=foo repo=g/r\nbin-ok\ndomain-ok\n");
  install("zero", "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(run_cli({"zero"}, env()).exit_code, 0);
}

TEST_F(ShellExternal, ExtensionKilledBySignalGivesStatus1) {
  install("boom", "#!/bin/sh\nkill -9 $$\n");
  auto r = run_cli({"boom"}, env());
  EXPECT_EQ(r.exit_code, 1);
  // The status is 1 rather than 128 + 9 = 137, and the program itself ended normally.
  EXPECT_FALSE(r.signaled);
}

TEST_F(ShellExternal, UnstartableProgramIsReported) {
  // The file is there, so the extension counts as installed, but mode 0644 has no execute bit and
  // starting it fails.
  auto p = home.write("ext/quarn-bad/quarn-bad", "not a program");
  ::chmod(p.c_str(), 0644);
  auto r = run_cli({"bad"}, env());
  EXPECT_EQ(r.exit_code, 1);
  // Named by the word the user typed, with the system's reason.
  EXPECT_EQ(r.err, "错误: 启动 extension 'bad' 失败: Permission denied\n\n");
}

TEST_F(ShellExternal, PendingNoticesPrintedOnceBeforeTheCommand) {
  home.write(
      "ext/state.toml",
      "[updates]\nlast_check_at = \"2026-01-01T00:00:00+00:00\"\npending_notices = [\"notice one\", \"notice two\"]\n");
  auto ci = env();
  // This run comes first on purpose: under CI the notices are held back but must stay in the file,
  // since the next run expects both.
  ci["CI"] = "true";
  auto quiet = run_cli({"nosuch"}, ci);
  EXPECT_EQ(quiet.err.find("notice"), std::string::npos);

  auto r = run_cli({"nosuch"}, env());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.err.starts_with("notice one\nnotice two\n（设 QUARN_NO_EXTENSION_NOTICE=1 禁用此提示）\n错误: "))
      << r.err;
  // Printing took the notices out of the file and left the time of the last check as it was.
  auto state = home.read("ext/state.toml");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->find("pending_notices"), std::string::npos);
  EXPECT_NE(state->find("last_check_at = \"2026-01-01T00:00:00+00:00\""), std::string::npos);
  EXPECT_EQ(run_cli({"nosuch"}, env()).err.find("notice"), std::string::npos);
}

}  // namespace
