// Root help and group help as the user gets them from the binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/run_cli.h"
#include "support/text_compare.h"

namespace {

using quarn::test::run_cli;

// Checks the help and version texts of the built program, whole or by their landmarks. Often the
// page from one run is the reference for the other ways to ask for it, so that the spellings
// cannot drift apart. Where a page is spelled out byte for byte, the text stops at the
// documentation link, of which only the beginning and the end are checked. Headings such as 继承选项
// tell a group page from the parser's own help.
TEST(ShellRootHelp, EveryFormPrintsTheSamePage) {
  auto plain = run_cli({});
  EXPECT_EQ(plain.exit_code, 0);
  EXPECT_EQ(plain.err, "");
  EXPECT_TRUE(
      plain.out.starts_with("在命令行中高效管理你的 QUARN 仓库、Issue、PR、Release 等资源。\n\n用法\n"
                            "  quarnctl <命令> [<子命令>] [选项]\n\n核心命令\n  auth "))
      << plain.out;
  EXPECT_NE(plain.out.find("\n全局选项\n  --repo <REPO>      指定仓库路径\n"), std::string::npos);
  EXPECT_TRUE(plain.out.ends_with("\n\n"));
  // The first entry names its type because a list of bare braces would leave the loop nothing to
  // deduce it from.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"-h"}, {"--help"}, {"help"}, {"help", "-h"}, {"help", "--help"}}) {
    auto r = run_cli(args);
    EXPECT_EQ(r.exit_code, 0) << args[0];
    EXPECT_TEXT_EQ(r.out, plain.out) << args[0];
  }
}

TEST(ShellGroupHelp, GenericPageForAliasGroupByteForByte) {
  // Ends just before the link line, which is checked separately below. The spaces count: each name
  // is padded to the widest in its list, so list gets four spaces beside delete's two.
  const std::string page =
      "自定义命令别名\n"
      "\n"
      "用法\n"
      "  quarnctl alias <子命令> [选项]\n"
      "\n"
      "可用命令\n"
      "  list    列出全部 alias（alias：ls）\n"
      "  set     创建 alias\n"
      "  delete  删除指定 alias 或 --all 清空全部\n"
      "  import  从 TOML 文件或 stdin 批量导入\n"
      "\n"
      "继承选项\n"
      "  --repo <REPO>      指定仓库路径\n"
      "  --domain <DOMAIN>  指定 QUARN 域名\n"
      "  --json             JSON 输出\n"
      "  -h, --help         显示帮助\n"
      "\n"
      "示例\n"
      "  $ quarnctl alias list\n"
      "\n"
      "了解更多\n"
      "  使用 `quarnctl alias <子命令> --help` 查看子命令参数。\n";
  // A group named alone, with either help option, or after the word help must give the same page.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"alias"}, {"alias", "--help"}, {"alias", "-h"}, {"help", "alias"}}) {
    auto r = run_cli(args);
    EXPECT_EQ(r.exit_code, 0) << args.back();
    EXPECT_EQ(r.err, "");
    // The address may vary, but the link line must follow the page directly and close with a slash
    // and an empty line.
    EXPECT_TRUE(r.out.starts_with(page + "  文档：https://")) << r.out;
    EXPECT_TRUE(r.out.ends_with("/\n\n")) << r.out;
  }
}

TEST(ShellGroupHelp, TabledPageForAuth) {
  auto r = run_cli({"help", "auth"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.starts_with("登录与认证管理\n\n用法\n  quarnctl auth <子命令> [选项]\n\n可用命令\n  login  "))
      << r.out;
  EXPECT_NE(r.out.find("\n示例\n  $ quarnctl auth login\n  $ quarnctl auth status\n"), std::string::npos);
  EXPECT_NE(r.out.find("/commands/auth/\n\n"), std::string::npos);
  // --jq is among the global options of the root page but is not shown on this one.
  EXPECT_EQ(r.out.find("--jq"), std::string::npos);
  EXPECT_TEXT_EQ(run_cli({"auth"}).out, r.out);
}

TEST(ShellGroupHelp, OtherShapesGoToTheParser) {
  // Serves as the page the runs below must not print.
  auto page = run_cli({"alias"}).out;
  // "-h alias" is no group help request, and three words skip the pages.
  EXPECT_NE(run_cli({"-h", "alias"}).out, page);
  auto leaf = run_cli({"alias", "list", "-h"});
  EXPECT_EQ(leaf.exit_code, 0);
  EXPECT_NE(leaf.out, page);
  // The group page describes list in the same words, so this check means something only together
  // with the one above.
  EXPECT_NE(leaf.out.find("列出全部 alias"), std::string::npos);
  // A command without sub-commands gets the parser's own help.
  auto version = run_cli({"version", "--help"});
  EXPECT_EQ(version.exit_code, 0);
  // This heading belongs to the group pages, so its absence shows that another help text was
  // printed.
  EXPECT_EQ(version.out.find("继承选项"), std::string::npos);
  EXPECT_NE(version.out.find("显示版本信息"), std::string::npos);
}

// The command and the long flag give several lines, with target and profile each on a line of its
// own; the short flag gives the first line alone.
TEST(ShellVersion, CommandEqualsLongVersionFlag) {
  auto flag = run_cli({"--version"});
  auto cmd = run_cli({"version"});
  EXPECT_EQ(flag.exit_code, 0);
  EXPECT_EQ(cmd.exit_code, 0);
  EXPECT_EQ(cmd.out, flag.out);
  EXPECT_TRUE(cmd.out.starts_with("quarnctl ")) << cmd.out;
  EXPECT_NE(cmd.out.find("\ntarget: "), std::string::npos);
  EXPECT_NE(cmd.out.find("\nprofile: "), std::string::npos);
  auto short_v = run_cli({"-V"});
  EXPECT_EQ(short_v.exit_code, 0);
  // The + 1 keeps the newline. Had there been none, npos + 1 would wrap to 0 and the expected text
  // would be empty.
  EXPECT_EQ(short_v.out, cmd.out.substr(0, cmd.out.find('\n') + 1));
}

}  // namespace

namespace {

TEST(ShellRootHelp, WholePageByteForByte) {
  // Each section is padded to its own widest name: auth has five spaces beside release with two,
  // while alias has seven beside completion with two. A longer name in a section therefore moves
  // all the descriptions in it.
  const std::string expected =
      "在命令行中高效管理你的 QUARN 仓库、Issue、PR、Release 等资源。\n"
      "\n"
      "用法\n"
      "  quarnctl <命令> [<子命令>] [选项]\n"
      "\n"
      "核心命令\n"
      "  auth     登录与认证管理\n"
      "  issue    管理 Issue\n"
      "  pr       管理 Pull Request\n"
      "  repo     管理仓库\n"
      "  release  管理 Release\n"
      "  build    查看与触发构建\n"
      "  npc      查看仓库中的 NPC 活动\n"
      "  browse   在浏览器中打开资源\n"
      "  info     显示当前仓库信息\n"
      "\n"
      "仓库命令\n"
      "  badge     管理仓库徽章\n"
      "  label     管理仓库标签\n"
      "  commit    浏览 Commit 与元数据\n"
      "  download  下载仓库文件\n"
      "  asset     管理 Commit 附件\n"
      "\n"
      "平台命令\n"
      "  group      管理组织\n"
      "  registry   管理制品库\n"
      "  knowledge  管理知识库\n"
      "  mission    管理任务集\n"
      "  workspace  管理云端工作区\n"
      "  user       管理用户档案\n"
      "  gpg-key    管理 GPG 密钥\n"
      "\n"
      "扩展与生态\n"
      "  extension  管理 CLI 扩展插件\n"
      "  skill      管理 AI agent skills\n"
      "\n"
      "配置与工具\n"
      "  alias       自定义命令别名\n"
      "  api         调用 QUARN `OpenAPI`\n"
      "  config      管理本地配置\n"
      "  completion  生成 Shell 补全脚本\n"
      "  doctor      健康检查与诊断\n"
      "  licenses    查看第三方许可证\n"
      "  version     显示版本信息\n"
      "\n"
      "命令别名\n"
      "  run         → build\n"
      "  ext         → extension\n"
      "  extensions  → extension\n"
      "  skills      → skill\n"
      "\n"
      "全局选项\n"
      "  --repo <REPO>      指定仓库路径\n"
      "  --domain <DOMAIN>  指定 QUARN 域名\n"
      "  --json             JSON 输出\n"
      "  --jq <EXPR>        mini-jq 字段筛选（隐含 --json）\n"
      "  -h, --help         显示帮助\n"
      "  -V, --version      显示版本\n"
      "\n"
      "示例\n"
      "  $ quarnctl auth login\n"
      "  $ quarnctl --repo halm/quarnctl/quarnctl issue list\n"
      "  $ quarnctl browse 217  # 自动区分 Issue 或 PR\n"
      "  $ quarnctl release list --json\n"
      "\n"
      "了解更多\n"
      "  使用 `quarnctl <命令> --help` 查看该命令的参数（含选项与位置参数）。\n"
      "  文档：https://";
  auto r = run_cli({"--help"});
  EXPECT_EQ(r.exit_code, 0);
  // size() counts bytes, not characters, and both texts are UTF-8, so the cut falls at the same
  // place when they agree. Output that is too short simply compares unequal.
  EXPECT_TEXT_EQ(r.out.substr(0, expected.size()), expected);
  EXPECT_TRUE(r.out.ends_with("/\n\n"));
  // What remains is the rest of the link line and the empty line after it. Exactly two newlines
  // means no further section can follow unnoticed.
  EXPECT_EQ(std::count(r.out.begin() + static_cast<long>(expected.size()), r.out.end(), '\n'), 2);
}

TEST(ShellGroupHelp, TabledIssuePageSections) {
  auto r = run_cli({"issue"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(
      r.out.starts_with("管理 Issue\n\n用法\n  quarnctl issue <子命令> [选项]\n\n"
                        "常用命令\n  list    "))
      << r.out;
  // Positions stand for the order of the sections. A heading that is not found gives npos, the
  // largest value, which cannot be less than the position of the next one.
  auto core = r.out.find("\n常用命令\n"), collab = r.out.find("\n协作\n"), tool = r.out.find("\n工具\n"),
       inherited = r.out.find("\n继承选项\n");
  EXPECT_LT(core, collab);
  EXPECT_LT(collab, tool);
  EXPECT_LT(tool, inherited);
  EXPECT_EQ(r.out.find("其他命令"), std::string::npos);
  // The next heading is part of the search, which pins this example as the last of its section.
  EXPECT_NE(r.out.find("\n  $ quarnctl issue edit 42 -t '新标题' --add-label enhancement\n\n了解更多\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("/commands/issue/\n\n"), std::string::npos);
}

TEST(ShellGroupHelp, OptionalSubcommandsRunWhenNamedAlone) {
  // `download` runs (and fails here without a repository) instead of showing a page,
  // while `download --help` still gets the page of its sub-commands.
  auto page = run_cli({"download", "--help"});
  EXPECT_EQ(page.exit_code, 0);
  EXPECT_TRUE(page.out.starts_with("下载仓库文件\n\n用法\n  quarnctl download <子命令> [选项]\n")) << page.out;
  auto bare = run_cli({"download"});
  // Only the text is compared, as the point is that the command ran instead of printing its page.
  EXPECT_NE(bare.out, page.out);
}

}  // namespace
