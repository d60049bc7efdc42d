// Root and group help pages: layout, ordering, sections and alignment.
#include <gtest/gtest.h>

#include <string>

#include "build_info.h"
#include "cli/commands/root_command.h"
#include "cli/extension/listing.h"
#include "cli/kit/top_level.h"
#include "cli/root_help.h"
#include "cli/subcommand_help.h"
#include "support/text_compare.h"

namespace quarn::cli {
namespace {

// The part of the root page that doesn't depend on the commands. It stops before the documentation
// line, whose domain comes from the build settings and is added by the test.
const std::string kGlobalTail =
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
    "  使用 `quarnctl <命令> --help` 查看该命令的参数（含选项与位置参数）。\n";

// The options block shared by the group pages. It is shorter than the root's: --jq and --version
// are left out. The closing blank line belongs to it, so the next section can follow directly.
const std::string kInherited =
    "继承选项\n"
    "  --repo <REPO>      指定仓库路径\n"
    "  --domain <DOMAIN>  指定 QUARN 域名\n"
    "  --json             JSON 输出\n"
    "  -h, --help         显示帮助\n"
    "\n";

// Sets a name and a description and nothing else. Section, rank, aliases and hiding are chained on
// by the caller, so a bare leaf has none of them.
Command leaf(std::string name, std::string about) { return Command(std::move(name)).about_(std::move(about)); }

// The definition order differs on purpose from the page order: "auth" is added after "build" and
// "issue" but is listed first. None of these commands declares a section, so their places on the
// root page follow from their names.
Command fixture_root() {
  Command root("quarnctl");
  // A word the root page has no place for; it ends up under "其他命令".
  root.add_sub(leaf("zeta", "新命令"));
  root.add_sub(leaf("build", "查看与触发构建").alias("run"));
  root.add_sub(leaf("issue", "管理 Issue"));
  // Hidden, so it must not show on the page. The "help" command below is left out too, although it
  // isn't marked hidden.
  root.add_sub(leaf("secret", "不显示").hidden_());
  root.add_sub(leaf("auth", "登录与认证管理"));
  root.add_sub(leaf("version", "显示版本信息"));
  root.add_sub(leaf("extension", "管理 CLI 扩展插件").alias("ext").alias("extensions"));
  root.add_sub(leaf("help", "Print this message"));
  return root;
}

// Pins the whole page, blank lines included. Padding is worked out for each section by itself:
// "auth" is padded to the width of "issue", not to that of "extension". Alias rows follow the
// definition order of their commands, then the order in which the aliases were added.
TEST(RootHelp, FixtureTreeByteForByte) {
  std::string expected =
      "在命令行中高效管理你的 QUARN 仓库、Issue、PR、Release 等资源。\n"
      "\n"
      "用法\n"
      "  quarnctl <命令> [<子命令>] [选项]\n"
      "\n"
      "核心命令\n"
      "  auth   登录与认证管理\n"
      "  issue  管理 Issue\n"
      "  build  查看与触发构建\n"
      "\n"
      "扩展与生态\n"
      "  extension  管理 CLI 扩展插件\n"
      "\n"
      "配置与工具\n"
      "  version  显示版本信息\n"
      "\n"
      "其他命令\n"
      "  zeta  新命令\n"
      "\n"
      "命令别名\n"
      "  run         → build\n"
      "  ext         → extension\n"
      "  extensions  → extension\n"
      "\n" +
      kGlobalTail + "  文档：https://docs." + ::quarn::build::default_domain + "/\n\n";
  EXPECT_TEXT_EQ(render_root_help(fixture_root()), expected);
}

TEST(RootHelp, NoAliasSectionWithoutAliases) {
  Command root("quarnctl");
  root.add_sub(leaf("issue", "管理 Issue"));
  auto page = render_root_help(root);
  EXPECT_EQ(page.find("命令别名"), std::string::npos);
  // The core section is followed directly by the global options, so sections without commands
  // leave no heading behind.
  EXPECT_NE(page.find("核心命令\n  issue  管理 Issue\n\n全局选项\n"), std::string::npos);
}

TEST(RootHelp, RealTreeListsEveryVisibleCommandOnce) {
  Command root = build_root_command();
  auto page = render_root_help(root);
  for (const Command* c : listed_subcommands(root)) {
    // The line end and indent before the name and the space after it tie the match to the start of
    // a row. The name inside an example, or as the target of an alias row, is not counted.
    std::string row = "\n  " + c->name + " ";
    auto first = page.find(row);
    // Must stop the test here: with npos, first + 1 would wrap to 0 and the next search would
    // start again from the top.
    ASSERT_NE(first, std::string::npos) << c->name;
    EXPECT_EQ(page.find(row, first + 1), std::string::npos) << c->name;
  }
  // A real command that lands in the fallback section has not been given a place on the root page.
  // Adding a command without one fails here.
  EXPECT_EQ(page.find("其他命令"), std::string::npos);
  // The longest alias ("extensions") sets the padding of every alias row.
  EXPECT_NE(page.find("\n命令别名\n  run         → build\n"), std::string::npos);
  EXPECT_NE(page.find("\n  extensions  → extension\n"), std::string::npos);
}

// The page answered without building the tree must be the page the tree gives.
TEST(RootHelp, EntryTablePageEqualsTreePage) {
  EXPECT_TEXT_EQ(render_root_help(), render_root_help(build_root_command()));
}

// Each built top-level command carries exactly its table row's head.
TEST(RootHelp, EntryTableMatchesBuiltCommands) {
  Command root = build_root_command();
  const auto& entries = top_level_entries();
  // Has to be an assertion, since the loop indexes both lists by the table's length.
  ASSERT_EQ(root.subcommands.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Command& c = root.subcommands[i];
    EXPECT_EQ(c.name, entries[i].word);
    EXPECT_EQ(c.about, entries[i].about) << c.name;
    std::vector<std::string> aliases;
    // The table may hold empty alias slots, which are skipped before comparing. The order of the
    // remaining aliases counts, because the vectors are compared element by element.
    for (auto a : entries[i].visible_aliases)
      if (!a.empty()) aliases.emplace_back(a);
    EXPECT_EQ(c.visible_aliases, aliases) << c.name;
    std::vector<std::string> hidden;
    for (auto a : entries[i].hidden_aliases)
      if (!a.empty()) hidden.emplace_back(a);
    EXPECT_EQ(c.hidden_aliases, hidden) << c.name;
    EXPECT_FALSE(c.hidden) << c.name;
    // Building one entry alone must give the same command as the whole tree does. Only the numbers
    // of sub-commands and arguments are compared here, not their contents.
    auto alone = build_top_level_entry(entries[i].word);
    ASSERT_TRUE(alone) << c.name;
    EXPECT_EQ(alone->subcommands.size(), c.subcommands.size()) << c.name;
    EXPECT_EQ(alone->args.size(), c.args.size()) << c.name;
  }
}

// The extension system reads the built-in names from the table; a name only
// the tree has would let an extension shadow a built-in command.
TEST(RootHelp, BuiltinNamesFromTheTableEqualTheTrees) {
  EXPECT_EQ(extension::builtin_command_names(), extension::collect_builtin_command_names(build_root_command()));
}

// An alias of a built-in names its entry; an extension's word names none.
TEST(RootHelp, TableFindsEntriesByWordAndAlias) {
  struct Case {
    const char* word;
    const char* entry;  // null: no entry
  };
  for (auto [word, entry] : {Case{"issue", "issue"}, Case{"run", "build"}, Case{"extensions", "extension"},
                             Case{"skills", "skill"}, Case{"pull", nullptr}, Case{"", nullptr}}) {
    const TopLevelEntry* e = find_top_level_entry(word);
    // For a word without an entry the null result is the whole check, and the loop moves on before
    // the pointer is used.
    if (!entry) {
      EXPECT_EQ(e, nullptr) << word;
      continue;
    }
    ASSERT_NE(e, nullptr) << word;
    EXPECT_EQ(e->word, entry);
  }
}

TEST(RootHelp, SectionAlignsOnLongestNameInBytes) {
  std::string page;
  // The longest name has 4 characters and the gap is 2, so "a" is followed by 5 spaces and "ab" by
  // 4. A row without a description keeps its padding as trailing spaces, and a blank line closes
  // the section.
  print_help_section(page, "标题", {{"a", "一"}, {"abcd", "二"}, {"ab", ""}});
  EXPECT_TEXT_EQ(page, "标题\n  a     一\n  abcd  二\n  ab    \n\n");
}

// Sections and ranks as the sub-commands declare them: ranks, not definition
// order, sort a section; a declared section without commands is left out; a
// command naming no section of the group, or none at all, goes under
// "其他命令" in definition order.
Command sectioned_auth_root() {
  Command auth = Command("auth")
                     .about_("登录与认证管理")
                     .as_group()
                     .help_section_("all", "可用命令")
                     .help_section_("spare", "空的")
                     .help_section_("more", "更多")
                     .example_("quarnctl auth login")
                     .example_("quarnctl auth token");
  auth.add_sub(leaf("newcomer", "新加的"));
  // Added before "login" but with rank 2 against its rank 1, so the page lists "login" first.
  auth.add_sub(leaf("token", "打印 token").section_("all", 2));
  // No section "gone" is declared on the group; the command must still be listed rather than lost.
  auth.add_sub(leaf("stray", "走失").section_("gone", 1));
  auth.add_sub(leaf("extra", "额外").section_("more", 1));
  auth.add_sub(leaf("login", "登录").section_("all", 1));
  // Hiding wins over a declared section and rank: this command appears nowhere on the page.
  auth.add_sub(leaf("hidden-one", "藏").hidden_().section_("all", 3));
  Command root("quarnctl");
  root.add_sub(std::move(auth));
  return root;
}

// The examples come from the group in the order they were added, and the documentation link leads
// to the group's own page. The section "spare" has no commands and leaves no heading. Padding is
// again set per section, so "newcomer" widens only the last one.
TEST(GroupHelp, SectionedPageSortsByRankAndCollectsTheRest) {
  auto page = render_group_help(sectioned_auth_root(), "auth");
  ASSERT_TRUE(page);
  std::string expected =
      "登录与认证管理\n"
      "\n"
      "用法\n"
      "  quarnctl auth <子命令> [选项]\n"
      "\n"
      "可用命令\n"
      "  login  登录\n"
      "  token  打印 token\n"
      "\n"
      "更多\n"
      "  extra  额外\n"
      "\n"
      "其他命令\n"
      "  newcomer  新加的\n"
      "  stray     走失\n"
      "\n" +
      kInherited +
      "示例\n"
      "  $ quarnctl auth login\n"
      "  $ quarnctl auth token\n"
      "\n"
      "了解更多\n"
      "  使用 `quarnctl auth <子命令> --help` 查看子命令参数。\n"
      "  文档：https://docs." +
      ::quarn::build::default_domain + "/commands/auth/\n\n";
  EXPECT_TEXT_EQ(*page, expected);
}

// A group that declares neither sections nor examples still gets a full page: its sub-commands
// stand under one heading in definition order, an example line is supplied, and the link leads to
// the documentation root.
TEST(GroupHelp, GenericPage) {
  Command label = Command("label").about_("管理仓库标签").as_group();
  label.add_sub(leaf("list", "列出标签"));
  label.add_sub(leaf("create", "创建标签"));
  Command root("quarnctl");
  root.add_sub(std::move(label));
  auto page = render_group_help(root, "label");
  ASSERT_TRUE(page);
  std::string expected =
      "管理仓库标签\n\n用法\n  quarnctl label <子命令> [选项]\n\n"
      "可用命令\n  list    列出标签\n  create  创建标签\n\n" +
      kInherited +
      "示例\n  $ quarnctl label list\n\n了解更多\n"
      "  使用 `quarnctl label <子命令> --help` 查看子命令参数。\n  文档：https://docs." +
      ::quarn::build::default_domain + "/\n\n";
  EXPECT_TEXT_EQ(*page, expected);
}

// Three cases give no page: a command without sub-commands, one whose only sub-command is hidden,
// and a word that isn't in the tree. The caller gets an empty result, not an empty page.
TEST(GroupHelp, NoPageForLeafUnknownOrHiddenOnly) {
  Command root("quarnctl");
  root.add_sub(leaf("browse", "在浏览器中打开资源"));
  Command g("only-hidden");
  g.add_sub(leaf("x", "").hidden_());
  root.add_sub(std::move(g));
  EXPECT_FALSE(render_group_help(root, "browse"));
  EXPECT_FALSE(render_group_help(root, "only-hidden"));
  EXPECT_FALSE(render_group_help(root, "nosuch"));
}

TEST(GroupHelp, BareWordOfCommandWithOptionalSubcommandsRuns) {
  // Unlike "label" above, this command is not marked with as_group(), so its sub-commands are
  // optional. The bare word then gives no page and leaves the command free to run, while a request
  // for help still gives one.
  Command info = Command("info").about_("显示当前仓库信息");
  info.add_sub(leaf("overview", "概览"));
  Command root("quarnctl");
  root.add_sub(std::move(info));
  EXPECT_FALSE(render_group_help(root, "info", /*bare_word=*/true));
  EXPECT_TRUE(render_group_help(root, "info", /*bare_word=*/false));
}

TEST(GroupHelp, RealTreeSectionedGroupsRender) {
  Command root = build_root_command();
  for (const auto& g : root.subcommands) {
    // Groups without declared sections use the generic page, which has no section rules to check.
    if (g.help_sections.empty()) continue;
    // Asked for as a bare word, the stricter case: a sectioned group must answer with its page
    // even then.
    auto page = render_group_help(root, g.name, true);
    ASSERT_TRUE(page) << g.name;
    EXPECT_TRUE(page->starts_with(g.about + "\n\n用法\n")) << g.name;
    EXPECT_EQ(page->find("--jq"), std::string::npos) << g.name;
    // Fails when a visible sub-command of a sectioned group names no section, or one the group
    // doesn't declare.
    EXPECT_EQ(page->find("其他命令"), std::string::npos) << g.name;
  }
}

}  // namespace
}  // namespace quarn::cli

namespace quarn::cli {
namespace {

// The group-help shortcut skips building the tree for words outside this list,
// so it must name exactly the tree's top-level commands.
TEST(GroupHelp, TopLevelWordListMatchesTheTree) {
  Command root = build_root_command();
  ASSERT_EQ(root.subcommands.size(), top_level_entries().size());
  for (std::size_t i = 0; i < top_level_entries().size(); ++i) {
    const auto word = top_level_entries()[i].word;
    EXPECT_EQ(root.subcommands[i].name, word);
    // A group page built from the entry alone equals the one from the whole tree.
    auto alone = build_top_level_entry(word);
    // Checked before the dereference below; an entry that can't be built ends the test instead of
    // crashing it.
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->name, root.subcommands[i].name);
    // The overload without a root works from the word alone and must give the same result as a
    // search of the full tree. Every top-level word is compared, not only those of groups.
    EXPECT_TEXT_EQ(render_group_help(word), render_group_help(root, word));
  }
  // A word outside the table gives an empty result from the builder and from the page renderer
  // alike.
  EXPECT_FALSE(build_top_level_entry("no-such-group"));
  EXPECT_FALSE(render_group_help("no-such-group"));
}

}  // namespace
}  // namespace quarn::cli

#include "cli/kit/version_text.h"

namespace quarn::cli {
namespace {

// `--version` alone is answered without the tree, so the texts must agree.
TEST(VersionText, MatchesTheRootCommand) {
  Command root = build_root_command();
  EXPECT_EQ(cli_version_text(), root.version);
  EXPECT_EQ(cli_long_version_text(), root.long_version);
  // Pins the shape of the long text as well: a line added to or removed from it changes this
  // count, even if both sources still agree.
  EXPECT_EQ(std::count(root.long_version.begin(), root.long_version.end(), '\n'), 4);
}

}  // namespace
}  // namespace quarn::cli
