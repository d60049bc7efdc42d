/*
 * Checks shell completion scripts and the texts of the completion command, above all that the
 * global options domain, repo, json and jq are not offered under that command while others keep
 * them. Two routes lead there: postprocess_completion cuts them out of a generated script, and
 * prepare_completion_tree hides them in the tree before a script is generated. The filter tests
 * compare exact output for short handwritten fragments, while the script tests generate from
 * sample_tree and look for pieces of text. The last tests cover the command's small parser and its
 * help and error texts.
 */
#include "cli/tree/complete.h"

#include <gtest/gtest.h>

#include "cli/tree/parser.h"
#include "sample_tree.h"

namespace quarn::cli {
namespace {

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The text between the line holding `start` and the next line holding `end`.
std::string section(const std::string& s, const std::string& start, const std::string& end) {
  // An absent start gives an empty string, in which has() finds none of the texts looked for; a
  // check that something is missing therefore needs one beside it that something else is present.
  auto a = s.find(start);
  if (a == std::string::npos) return {};
  auto b = s.find(end, a + start.size());
  // The result begins with start itself and stops short of end; without an end it runs to the
  // close of the text.
  return s.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

TEST(CompletionFilters, BashDropsGlobalsOnlyInTheCompletionArm) {
  // Three arms that list globals: the root's, completion's and config's. The middle label ends in
  // "\r\n" and the last line lacks a newline, so line endings are exercised too. The blocks to
  // drop differ in length, from a bare ";;" to one with a return before it.
  const std::string in =
      "        quarnctl)\n"
      "            opts=\"--domain --repo --json --jq -h completion\"\n"
      "                --domain)\n"
      "                    COMPREPLY=()\n"
      "                    ;;\n"
      "        quarnctl__subcmd__completion)\r\n"
      "            opts=\"-s --shell --domain --repo --json --jq -h --help\"\n"
      "            case \"${prev}\" in\n"
      "                --shell)\n"
      "                    COMPREPLY=(x)\n"
      "                    ;;\n"
      "                --domain)\n"
      "                    COMPREPLY=($(compgen -f \"${cur}\"))\n"
      "                    return 0\n"
      "                    ;;\n"
      "                --repo)\n"
      "                    ;;\n"
      "                --jq)\n"
      "                    COMPREPLY=()\n"
      "                    ;;\n"
      "            esac\n"
      "        quarnctl__subcmd__config)\n"
      "            opts=\"--domain --repo\"\n"
      "                --domain)\n"
      "                    ;;";
  // The middle arm loses the four names in opts and each matching block from its label through
  // ";;". The --shell block and the closing esac stay, the options of the other arms are
  // untouched, the "\r" is gone and the last line has gained a newline.
  const std::string want =
      "        quarnctl)\n"
      "            opts=\"--domain --repo --json --jq -h completion\"\n"
      "                --domain)\n"
      "                    COMPREPLY=()\n"
      "                    ;;\n"
      "        quarnctl__subcmd__completion)\n"
      "            opts=\"-s --shell -h --help\"\n"
      "            case \"${prev}\" in\n"
      "                --shell)\n"
      "                    COMPREPLY=(x)\n"
      "                    ;;\n"
      "            esac\n"
      "        quarnctl__subcmd__config)\n"
      "            opts=\"--domain --repo\"\n"
      "                --domain)\n"
      "                    ;;\n";
  EXPECT_EQ(filter_bash_completion(in), want);
}

TEST(CompletionFilters, BashLabelTrimsAnyBlankAndRemovalIsOnePass) {
  // The label is found with any surrounding white space (a second "\r" too);
  // removing " --repo" does not remove again what the removal joined.
  const std::string in =
      "\tquarnctl__subcmd__completion)\r\r\n"
      "            opts=\"-s --re --repopo --jq\"\n"
      "                --jq)\f\n"
      "                    ;;\n"
      "        quarnctl__subcmd__config)\n";
  // Cutting " --repo" once from "-s --re --repopo --jq" joins "--re" and "po", giving "-s --repo
  // --jq"; cutting " --jq" then leaves "-s --repo". Of the label's two "\r" one goes with the line
  // ending and the other stays. The "--jq)" block is dropped although a form feed follows its
  // label.
  const std::string want =
      "\tquarnctl__subcmd__completion)\r\n"
      "            opts=\"-s --repo\"\n"
      "        quarnctl__subcmd__config)\n";
  EXPECT_EQ(filter_bash_completion(in), want);
}

TEST(CompletionFilters, FishDropsOnlyCompletionGlobalLines) {
  // The third and fourth lines are the ones to go, being for completion and naming a global.
  // "jsonx" starts with "json" but must stay, so the name has to match as a whole and not as a
  // prefix.
  const std::string in =
      "complete -c quarnctl -n \"__fish_quarnctl_needs_command\" -l domain -r -d 'd'\n"
      "complete -c quarnctl -n \"__fish_quarnctl_using_subcommand completion\" -s s -l shell -r -d 's'\n"
      "complete -c quarnctl -n \"__fish_quarnctl_using_subcommand completion\" -l domain -r -d 'd'\n"
      "complete -c quarnctl -n \"__fish_quarnctl_using_subcommand completion\" -l json -d 'j'\n"
      "complete -c quarnctl -n \"__fish_quarnctl_using_subcommand completion\" -l jsonx -d 'j'\n"
      "complete -c quarnctl -n \"__fish_quarnctl_using_subcommand config\" -l repo -r -d 'r'";
  EXPECT_EQ(filter_fish_completion(in),
            "complete -c quarnctl -n \"__fish_quarnctl_needs_command\" -l domain -r -d 'd'\n"
            "complete -c quarnctl -n \"__fish_quarnctl_using_subcommand completion\" -s s -l shell -r -d 's'\n"
            "complete -c quarnctl -n \"__fish_quarnctl_using_subcommand completion\" -l jsonx -d 'j'\n"
            "complete -c quarnctl -n \"__fish_quarnctl_using_subcommand config\" -l repo -r -d 'r'\n");
}

TEST(CompletionFilters, SectionFilterForPowerShellAndElvish) {
  // The block of 'quarnctl;completion' lies between two others that also offer a global, so a
  // filter that misjudged where the block starts or ends would drop too much or too little.
  const std::string ps =
      "        'quarnctl' {\n"
      "            [CompletionResult]::new('--domain', '--domain', [CompletionResultType]::ParameterName, 'd')\n"
      "            break\n"
      "        }\n"
      "        'quarnctl;completion' {\n"
      "            [CompletionResult]::new('-s', '-s', [CompletionResultType]::ParameterName, 's')\n"
      "            [CompletionResult]::new('--domain', '--domain', [CompletionResultType]::ParameterName, 'd')\n"
      "            [CompletionResult]::new('--jq', '--jq', [CompletionResultType]::ParameterName, 'q')\n"
      "            break\n"
      "        }\n"
      "        'quarnctl;config' {\n"
      "            [CompletionResult]::new('--repo', '--repo', [CompletionResultType]::ParameterName, 'r')\n"
      "        }\n";
  auto out = postprocess_completion(ShellKind::PowerShell, ps);
  EXPECT_EQ(out,
            "        'quarnctl' {\n"
            "            [CompletionResult]::new('--domain', '--domain', [CompletionResultType]::ParameterName, 'd')\n"
            "            break\n"
            "        }\n"
            "        'quarnctl;completion' {\n"
            "            [CompletionResult]::new('-s', '-s', [CompletionResultType]::ParameterName, 's')\n"
            "            break\n"
            "        }\n"
            "        'quarnctl;config' {\n"
            "            [CompletionResult]::new('--repo', '--repo', [CompletionResultType]::ParameterName, 'r')\n"
            "        }\n");
  // Here the options stand on "cand" lines, and "--jsonish" tests again that a longer name is
  // kept. The closing line has no newline and gets one.
  const std::string elv =
      "        &'quarnctl;completion'= {\n"
      "            cand -s 's'\n"
      "            cand --json 'j'\n"
      "            cand --jsonish 'x'\n"
      "        }\n"
      "        &'quarnctl;config'= {\n"
      "            cand --json 'j'\n"
      "        }";
  EXPECT_EQ(postprocess_completion(ShellKind::Elvish, elv),
            "        &'quarnctl;completion'= {\n"
            "            cand -s 's'\n"
            "            cand --jsonish 'x'\n"
            "        }\n"
            "        &'quarnctl;config'= {\n"
            "            cand --json 'j'\n"
            "        }\n");
  // zsh passes unchanged; invalid UTF-8 is replaced for every shell.
  EXPECT_EQ(postprocess_completion(ShellKind::Zsh, "a\r\nb"), "a\r\nb");
  // The byte 0xFF cannot occur in valid UTF-8; it becomes U+FFFD, the three bytes EF BF BD. The
  // Bash result also ends in an added newline, which the zsh result above does not have.
  EXPECT_EQ(postprocess_completion(ShellKind::Bash, "x\xffy"), "x\xEF\xBF\xBDy\n");
}

// The generated shapes are the ones the filters look for: the unprepared
// tree inherits the globals into `completion`, the filters take them out.
TEST(CompletionScripts, FiltersFindTheGeneratedShapes) {
  auto root = testing::sample_tree();
  auto bash = generate_bash(root, "quarnctl");
  auto arm = section(bash, "        quarnctl__subcmd__completion)\n", "            ;;\n        quarnctl");
  // Before filtering, the arm must offer --domain; otherwise its absence afterwards would prove
  // nothing about the filter.
  ASSERT_TRUE(has(arm, "--domain)")) << arm;
  auto fbash = postprocess_completion(ShellKind::Bash, bash);
  auto farm = section(fbash, "        quarnctl__subcmd__completion)\n", "    esac\n}");
  EXPECT_TRUE(has(farm, "opts=\"-s --shell -h --help\"")) << farm;
  EXPECT_FALSE(has(farm, "--domain)"));
  EXPECT_FALSE(has(farm, "--jq)"));
  EXPECT_TRUE(has(farm, "--shell)"));
  auto root_arm = section(fbash, "        quarnctl)\n", "            ;;\n        quarnctl__");
  EXPECT_TRUE(has(root_arm, "--domain --repo --json --jq")) << root_arm;
  EXPECT_TRUE(has(root_arm, "--domain)"));

  auto fish = generate_fish(root, "quarnctl");
  // The space after the name keeps "json" from matching a longer option. The loop also pins the
  // condition text of the generated lines, the same that the handwritten fish fragment uses, so a
  // generator that words it differently fails here.
  for (const char* g : {"domain", "repo", "json", "jq"})
    EXPECT_TRUE(has(fish, std::string("-n \"__fish_quarnctl_using_subcommand completion\" -l ") + g + " ")) << g;
  auto ffish = postprocess_completion(ShellKind::Fish, fish);
  for (const char* g : {"domain", "repo", "json", "jq"}) {
    EXPECT_FALSE(has(ffish, std::string("-n \"__fish_quarnctl_using_subcommand completion\" -l ") + g + " ")) << g;
    EXPECT_TRUE(has(ffish, std::string("-n \"__fish_quarnctl_using_subcommand issue list\" -l ") + g + " ")) << g;
  }
  EXPECT_TRUE(has(ffish, "-n \"__fish_quarnctl_using_subcommand completion\" -s s -l shell"));
  EXPECT_TRUE(has(ffish, "-n \"__fish_quarnctl_using_subcommand issue list\" -l domain -r"));

  auto ps = generate_powershell(root, "quarnctl");
  auto psblock = section(ps, "'quarnctl;completion' {", "\n        }\n");
  EXPECT_TRUE(has(psblock, "[CompletionResult]::new('--domain'")) << psblock;
  auto fps = postprocess_completion(ShellKind::PowerShell, ps);
  psblock = section(fps, "'quarnctl;completion' {", "\n        }\n");
  EXPECT_FALSE(has(psblock, "[CompletionResult]::new('--domain'")) << psblock;
  EXPECT_TRUE(has(psblock, "[CompletionResult]::new('--shell'"));
  EXPECT_TRUE(has(section(fps, "'quarnctl;issue;list' {", "\n        }\n"), "[CompletionResult]::new('--repo'"));

  auto elv = generate_elvish(root, "quarnctl");
  EXPECT_TRUE(has(section(elv, "'quarnctl;completion'= {", "\n        }\n"), "cand --jq "));
  auto felv = postprocess_completion(ShellKind::Elvish, elv);
  auto eblock = section(felv, "'quarnctl;completion'= {", "\n        }\n");
  EXPECT_FALSE(has(eblock, "cand --jq ")) << eblock;
  EXPECT_FALSE(has(eblock, "cand --domain "));
  EXPECT_TRUE(has(eblock, "cand --shell "));
}

TEST(CompletionScripts, PreparedTreeMovesCompletionLastAndHidesGlobals) {
  auto root = testing::sample_tree();
  // Put completion first to see it move.
  std::rotate(root.subcommands.begin(), root.subcommands.end() - 1, root.subcommands.end());
  // The rotation brings the last sub-command to the front, so this holds as long as sample_tree
  // lists completion last. It makes sure that prepare_completion_tree has a move to do.
  ASSERT_EQ(root.subcommands.front().name, "completion");
  // No filter runs in this test: the globals absent from completion's Bash arm below are absent
  // because the prepared tree hides them.
  prepare_completion_tree(root);
  ASSERT_EQ(root.subcommands.back().name, "completion");
  // Taken after prepare_completion_tree, because a reference into the vector stays with the
  // position and not with the command when the order changes.
  const Command& comp = root.subcommands.back();
  EXPECT_EQ(comp.about, "生成终端命令行补全脚本");
  EXPECT_EQ(comp.override_usage, "quarnctl completion -s <shell>");
  int hidden_globals = 0;
  for (auto& a : comp.args)
    if (a.id == "domain" || a.id == "repo" || a.id == "json" || a.id == "jq") hidden_globals += a.hidden ? 1 : 0;
  // Each global must have been copied into completion's own arguments and marked hidden there; one
  // missing or left visible would lower the count.
  EXPECT_EQ(hidden_globals, 4);
  // Globals were copied below, so every other command still offers them.
  auto bash = generate_bash(root, "quarnctl");
  auto arm = section(bash, "        quarnctl__subcmd__completion)\n", "    esac\n}");
  EXPECT_FALSE(has(arm, "--domain")) << arm;
  EXPECT_TRUE(has(section(bash, "        quarnctl__subcmd__issue__subcmd__list)\n", "            ;;\n        quarnctl"),
                  "--repo"));
  // Hidden sub-commands stay out of every script; aliases are in.
  for (auto shell : {ShellKind::Bash, ShellKind::Zsh, ShellKind::Fish, ShellKind::PowerShell, ShellKind::Elvish}) {
    auto s = generate_completion(shell, root, "quarnctl");
    EXPECT_FALSE(has(s, "secret")) << shell_word(shell);
    EXPECT_TRUE(has(s, "extension")) << shell_word(shell);
  }
  auto zsh = generate_zsh(root, "quarnctl");
  auto cmds = section(zsh, "_quarnctl_commands() {", "_describe");
  // find() returns the largest std::size_t for a missing entry, so a lost issue, group or
  // completion entry fails these comparisons too instead of passing for a good order.
  EXPECT_LT(cmds.find("'issue:"), cmds.find("'completion:")) << cmds;
  EXPECT_LT(cmds.find("'group:"), cmds.find("'completion:")) << cmds;
  EXPECT_LT(cmds.find("'completion:"), cmds.find("'help:")) << cmds;
}

TEST(CompletionScripts, GlobalsCopiedDownUnlessShadowed) {
  auto root = testing::sample_tree();
  propagate_global_args(root);
  auto count = [](const Command& c, const std::string& id) {
    int n = 0;
    for (auto& a : c.args) n += a.id == id ? 1 : 0;
    return n;
  };
  const Command* list = root.find_sub("issue")->find_sub("list");
  EXPECT_EQ(count(*list, "repo"), 1);
  EXPECT_EQ(count(*list, "jq"), 1);
  // view has a positional of its own with the id repo. The count of one and the positional kind
  // together show that the global option was neither added beside it nor put in its place;
  // doctor's own json, told by its help text, is kept in the same way.
  const Command* view = root.find_sub("repo")->find_sub("view");
  EXPECT_EQ(count(*view, "repo"), 1);
  for (auto& a : view->args)
    if (a.id == "repo") EXPECT_EQ(a.kind, ArgKind::Positional);
  const Command* doctor = root.find_sub("doctor");
  EXPECT_EQ(count(*doctor, "json"), 1);
  for (auto& a : doctor->args)
    if (a.id == "json") EXPECT_EQ(a.help, "own json");
}

TEST(CompletionFrontEnd, Texts) {
  EXPECT_EQ(completion_missing_shell_text(),
            "错误: 必须为 `--shell` 提供取值\n\n用法:  quarnctl completion -s <shell>\n\n参数:\n"
            "  -s, --shell <string>   Shell 类型：{bash|zsh|fish|powershell|elvish}\n\n");
  auto help = completion_help_text();
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (auto nl = help.find('\n'); nl != std::string::npos; nl = help.find('\n', start = nl + 1)) {
    lines.push_back(help.substr(start, nl - start));
    start = nl + 1;
  }
  ASSERT_EQ(lines.size(), 31u) << help;
  EXPECT_EQ(lines[0], "生成终端命令行补全脚本");
  EXPECT_EQ(lines[6], "  -s, --shell <string>  Shell 类型：{bash|zsh|fish|powershell|elvish}");
  EXPECT_EQ(lines[9], "  --help   显示该命令的帮助");
  EXPECT_EQ(lines[12], "  # bash (Linux，可能需要 sudo)");
  EXPECT_EQ(lines[13], "  $ quarnctl completion -s bash > /etc/bash_completion.d/quarnctl");
  EXPECT_EQ(lines[16], "  $ quarnctl completion -s zsh > \"${fpath[1]}/_quarnctl\"");
  EXPECT_EQ(lines[27], "了解更多");
  EXPECT_EQ(lines[29], "  文档：https://docs.quarn.dev/cli/completion");
  EXPECT_EQ(lines[30], "");
  auto after = completion_after_help_text();
  // rfind with position 0 can match at the very start alone, so this tests a prefix.
  EXPECT_EQ(after.rfind("\n安装方式\n# bash (Linux，可能需要 sudo)\n  $ quarnctl", 0), 0u) << after;
  EXPECT_TRUE(has(after, "\n\n  # zsh"));
  EXPECT_TRUE(has(after, "了解更多\n使用 `quarnctl"));
  EXPECT_EQ(after.substr(after.size() - 2), "\n\n");
}

TEST(CompletionFrontEnd, SmallCommandParses) {
  auto cmd = completion_front_command();
  auto ok = parse(cmd, {"quarnctl completion", "-s", "zsh"});
  ASSERT_TRUE(ok.ok()) << ok.text;
  EXPECT_EQ(ok.matches.find("shell")->values, std::vector<std::string>{"zsh"});
  // A missing shell is no parse error: the outcome is ok and shell is simply not present, so
  // whoever uses this command has to test for it.
  auto none = parse(cmd, {"quarnctl completion"});
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.matches.present("shell"));
  // Shell names are matched with case, so 'Bash' is refused although 'bash' is accepted.
  auto bad = parse(cmd, {"quarnctl completion", "-s", "Bash"});
  EXPECT_EQ(bad.exit_code(), 2);
  EXPECT_TRUE(has(bad.text, "invalid value 'Bash' for '--shell <string>'"));
  auto stray = parse(cmd, {"quarnctl completion", "extra"});
  EXPECT_EQ(stray.exit_code(), 2);
  // Help is the outcome even though a valid shell comes before it. The page names the shells in
  // the option's own text, and the last check makes sure that no list of possible values is added
  // to it.
  auto help = parse(cmd, {"quarnctl completion", "-s", "bash", "--help"});
  EXPECT_EQ(help.status, ParseStatus::Help);
  EXPECT_EQ(help.text.rfind("生成终端命令行补全脚本\n\n用法\n  quarnctl completion -s <shell>\n\n参数\n"
                            "  -s, --shell <string>  Shell 类型：{bash|zsh|fish|powershell|elvish}\n"
                            "  -h, --help            Print help\n\n安装方式\n",
                            0),
            0u)
      << help.text;
  EXPECT_FALSE(has(help.text, "possible values"));
}

}  // namespace
}  // namespace quarn::cli
