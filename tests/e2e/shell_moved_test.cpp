// Commands that moved: a hint with status 2, unless the extension is installed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/run_cli.h"

namespace {

using quarn::test::run_cli;
using quarn::test::TempHome;

// Pins the exact refusal for commands that are no longer built in, and checks that an installed
// extension of that name runs in its place. hint builds the whole text for standard error, and the
// table of cases points at the strings made with it. Globals of one file are initialised from top
// to bottom, so kTail must stay above the strings whose making reads it.
const std::string kTail = "用法: quarnctl [OPTIONS] <COMMAND>\n\n更多信息请使用 '--help'。\n\n";

// tip brings its own leading space, as none is added after the colon.
std::string hint(const std::string& name, const std::string& tip) {
  return "错误: 无法识别子命令 '" + name + "'\n\n  提示:" + tip + "\n\n" + kTail;
}

const std::string kPull = hint("pull", " 存在相近子命令：'pr'");
const std::string kChat = hint("chat",
                               " 该命令已迁出为独立 extension。\n"
                               "        • 过渡期：使用 'quarnctl api' 直接调 QUARN OpenAPI 替代\n"
                               "        • Phase 3 后：使用 'quarnctl ext install quarn-chat' 安装独立 extension");
const std::string kStats =
    hint("stats", " 该命令已迁出为独立 extension，Phase 3 后可用 'quarnctl ext install quarn-stats' 安装");

TEST(ShellMoved, HintsOnStandardErrorWithStatus2) {
  // Words after the name do not change the answer, so several rows point at one text.
  struct Case {
    std::vector<std::string> args;
    const std::string* text;
  } cases[] = {
      {{"pull"}, &kPull}, {{"help", "pull"}, &kPull}, {{"pull", "--web"}, &kPull}, {{"pull", "list", "-h"}, &kPull},
      {{"chat"}, &kChat}, {{"help", "chat"}, &kChat}, {{"stats", "x"}, &kStats},
  };
  for (const auto& c : cases) {
    auto r = run_cli(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.args.back();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, *c.text) << c.args.back();
  }
  auto stars = run_cli({"stars"});
  EXPECT_EQ(stars.exit_code, 2);
  EXPECT_NE(stars.err.find("'quarnctl ext install quarn-stars' 安装\n"), std::string::npos);
}

TEST(ShellMoved, InstalledExtensionRunsInstead) {
  TempHome home;
  auto bin = home.write("ext/quarn-chat/quarn-chat", "#!/bin/sh\necho \"chat[$QUARN_EXTENSION_NAME]:$*\"\nexit 3\n");
  ::chmod(bin.c_str(), 0755);
  auto env = home.env();
  env["QUARN_EXTENSIONS_DIR"] = home.str() + "/ext";
  auto r = run_cli({"chat", "--flag", "x"}, env);
  // Status 3 comes from the script; the hint would have given 2.
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_EQ(r.out, "chat[chat]:--flag x\n");
}

}  // namespace
