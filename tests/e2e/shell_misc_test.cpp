// Process-level behaviour: closed pipes, odd arguments, global options in
// either place, and the completion front end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_cli.h"

namespace {

using quarn::test::run_cli;
using quarn::test::run_cli_closed_stdout;

// Runs the built program under awkward conditions and checks its exit status and which stream its
// text went to. A reader that has gone away counts as success, while a write that fails for
// another reason gives 1. A command line that the parser refuses gives 2, with the message on
// standard error. kMissingShell serves both completion tests, because the refusal must read the
// same whether completion is the first word or follows a global option.
TEST(ShellPipe, ClosedStandardOutputEndsQuietly) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--help"},
                                        {"alias"},
                                        {"version"},
                                        {"alias", "list", "--help"},
                                        {"completion", "-s", "bash"},
                                        {"completion", "--help"}}) {
    auto r = run_cli_closed_stdout(args);
    // Death by signal would mean that SIGPIPE had ended the program.
    EXPECT_FALSE(r.signaled) << args[0];
    EXPECT_EQ(r.exit_code, 0) << args[0] << " " << r.err;
    EXPECT_EQ(r.err, "") << args[0];
  }
}

TEST(ShellPipe, FailedWriteIsAnErrorNotSuccess) {
  for (const char* args : {"version", "--help", "alias"}) {
    // Each write to /dev/full fails with ENOSPC. The program's path travels as $0, so the script
    // needs no quoting for whatever the path contains.
    auto r =
        quarn::test::run_program({"sh", "-c", std::string("\"$0\" ") + args + " >/dev/full", quarn::test::quarn_bin()});
    EXPECT_EQ(r.exit_code, 1) << args;
    EXPECT_EQ(r.err, "错误: 写入标准输出失败: No space left on device\n\n") << args;
  }
}

TEST(ShellArgs, InvalidUtf8IsReportedNotCrashedOn) {
  // The bytes 0xfe and 0xff never occur in UTF-8. They are tried as the command, before and after
  // a help word, as a sub-command, as an option's value and at the end of a word.
  for (std::vector<std::string> args : {std::vector<std::string>{"\xff"},
                                        {"\xff", "--help"},
                                        {"help", "\xff"},
                                        {"alias", "\xfe\xff"},
                                        {"--repo", "\xff", "version"},
                                        {"pul\xff"}}) {
    auto r = run_cli(args);
    EXPECT_FALSE(r.signaled);
    // Either status will do, since where the bytes stand decides which part of the program meets
    // them first.
    EXPECT_TRUE(r.exit_code == 1 || r.exit_code == 2) << r.exit_code << " " << r.err;
    EXPECT_NE(r.err, "");
  }
}

TEST(ShellArgs, GlobalOptionsBeforeOrAfterTheCommand) {
  auto before = run_cli({"--repo", "g/r", "--json", "version"});
  auto after = run_cli({"version", "--repo", "g/r", "--json"});
  EXPECT_EQ(before.exit_code, 0) << before.err;
  EXPECT_EQ(after.exit_code, 0) << after.err;
  EXPECT_EQ(before.out, after.out);
  // As the last word, --repo has no value left to take.
  auto missing = run_cli({"version", "--repo"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err, "");
}

TEST(ShellArgs, ParserRejectionsExitWith2) {
  auto r = run_cli({"alias", "nosuch-sub"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  auto bad = run_cli({"--no-such-option"});
  EXPECT_EQ(bad.exit_code, 2);
}

// Compared whole, so the spacing and the closing empty line count too.
const std::string kMissingShell =
    "错误: 必须为 `--shell` 提供取值\n"
    "\n"
    "用法:  quarnctl completion -s <shell>\n"
    "\n"
    "参数:\n"
    "  -s, --shell <string>   Shell 类型：{bash|zsh|fish|powershell|elvish}\n"
    "\n";

TEST(ShellCompletion, FrontEndAnswers) {
  auto help = run_cli({"completion", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("生成终端命令行补全脚本\n\n用法\n  quarnctl completion -s <shell>\n\n参数\n"))
      << help.out;
  EXPECT_EQ(run_cli({"help", "completion"}).out, help.out);
  EXPECT_EQ(run_cli({"completion", "-h"}).out, help.out);

  // Without a shell the command is refused, and the usage goes to standard error instead of the
  // help page to standard output.
  auto missing = run_cli({"completion"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, kMissingShell);

  // Shell names are matched by case: bash is accepted, Bash is not.
  EXPECT_EQ(run_cli({"completion", "-s", "Bash"}).exit_code, 2);
  auto zsh = run_cli({"completion", "-s", "zsh"});
  EXPECT_EQ(zsh.exit_code, 0);
  EXPECT_NE(zsh.out.find("quarnctl"), std::string::npos);
}

TEST(ShellCompletion, AfterGlobalOptionsTheMainBodyAnswers) {
  auto missing = run_cli({"--repo", "x", "completion"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.err, kMissingShell);
  // The script must be the same, byte for byte, as when completion comes first.
  auto bash = run_cli({"--repo", "x", "completion", "-s", "bash"});
  EXPECT_EQ(bash.exit_code, 0);
  EXPECT_EQ(bash.out, run_cli({"completion", "-s", "bash"}).out);
}

}  // namespace
