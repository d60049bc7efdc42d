// The `completion` command's own texts, its small stand-alone definition and
// its place in the tree the scripts are made from.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "cli/tree/complete.h"

namespace quarn::cli {

namespace {
constexpr std::string_view kCompletionAbout = "生成终端命令行补全脚本";
// Used by the stand-alone command, the tree's command and the hand-written help, so a change here
// reaches all three.
constexpr std::string_view kCompletionUsageLine = "quarnctl completion -s <shell>";
constexpr std::string_view kCompletionTemplate = "{about-with-newline}\n用法\n  {usage}\n\n参数\n{options}{after-help}";
constexpr std::string_view kShellHelp = "Shell 类型：{bash|zsh|fish|powershell|elvish}";

// The install section: (comment, command) per shell.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kInstall{{
    {"bash (Linux，可能需要 sudo)", "quarnctl completion -s bash > /etc/bash_completion.d/quarnctl"},
    {"zsh (用户级，fpath 内任意目录)", "quarnctl completion -s zsh > \"${fpath[1]}/_quarnctl\""},
    {"fish", "quarnctl completion -s fish > ~/.config/fish/completions/quarnctl.fish"},
    {"PowerShell (写入当前会话；持久化加入 $PROFILE)",
     "quarnctl completion -s powershell | Out-String | Invoke-Expression"},
    {"elvish", "quarnctl completion -s elvish > ~/.config/elvish/lib/quarnctl.elv"},
}};

// Writes a comment line, a command line and a blank line per shell. The flag affects only the very
// first comment line; the first command line is indented either way.
std::string install_section(bool indent_first) {
  std::string out;
  for (std::size_t i = 0; i < kInstall.size(); ++i) {
    out += (i == 0 && !indent_first) ? "" : "  ";
    out += "# ";
    out += kInstall[i].first;
    out += "\n  $ ";
    out += kInstall[i].second;
    out += "\n\n";
  }
  return out;
}

// The value list drives parsing and completion but is hidden in help, because kShellHelp already
// names the shells. A new shell has to be added to both, and to kInstall.
Arg shell_option() {
  return Arg::option("shell")
      .short_('s')
      .long_("shell")
      .value_name_("string")
      .help_(std::string(kShellHelp))
      .possible({"bash", "elvish", "fish", "powershell", "zsh"})
      .hide_possible_values_();
}
}  // namespace

std::string completion_after_help_text() {
  std::string out = "\n安装方式\n";
  out += install_section(false);
  out += "了解更多\n";
  out += "使用 `quarnctl <命令> <子命令> --help` 查看该命令的参数（含选项与位置参数）。\n";
  out += "文档：" + std::string(kCompletionDocsUrl) + "\n\n";
  return out;
}

// Spells out the complete help by hand without going through a Command, so a change to the option
// in shell_option or to kCompletionTemplate must be repeated here.
std::string completion_help_text() {
  std::string out;
  out += std::string(kCompletionAbout) + "\n\n用法\n  " + std::string(kCompletionUsageLine) + "\n\n参数\n";
  out += "  -s, --shell <string>  " + std::string(kShellHelp) + "\n\n";
  out += "继承参数（选项）\n  --help   显示该命令的帮助\n\n";
  out += "安装方式\n" + install_section(true);
  out += "了解更多\n";
  out += "  使用 `quarnctl <命令> <子命令> --help` 查看该命令的参数（含选项与位置参数）。\n";
  out += "  文档：" + std::string(kCompletionDocsUrl) + "\n\n";
  return out;
}

// The shell list is written out again here and does not follow kShellHelp.
std::string completion_missing_shell_text() {
  return "错误: 必须为 `--shell` 提供取值\n\n用法:  quarnctl completion -s <shell>\n\n参数:\n"
         "  -s, --shell <string>   Shell 类型：{bash|zsh|fish|powershell|elvish}\n\n";
}

// Builds the command without a tree, so it carries the shell option and no inherited arguments.
Command completion_front_command() {
  Command c("completion");
  c.about = std::string(kCompletionAbout);
  c.override_usage = std::string(kCompletionUsageLine);
  c.help_template = std::string(kCompletionTemplate);
  c.after_help = completion_after_help_text();
  c.args.push_back(shell_option());
  return c;
}

// Changes the tree in place and moves its elements, so call it before taking Node or Command
// pointers from the tree, that is, before any generator runs.
void prepare_completion_tree(Command& root) {
  // Runs first so that the loop over comp.args below sees the arguments as propagation left them.
  propagate_global_args(root);
  auto it = std::find_if(root.subcommands.begin(), root.subcommands.end(),
                         [](const Command& c) { return c.name == "completion"; });
  // Without a completion command the tree keeps the propagated arguments and is otherwise left
  // alone.
  if (it == root.subcommands.end()) return;
  // Moved out before the erase, which destroys the element and invalidates the iterator. Pushing
  // it back at the end makes completion the last sub-command in the scripts.
  Command comp = std::move(*it);
  root.subcommands.erase(it);
  comp.about = std::string(kCompletionAbout);
  comp.override_usage = std::string(kCompletionUsageLine);
  comp.help_template = std::string(kCompletionTemplate);
  comp.after_help = completion_after_help_text();
  for (auto& a : comp.args) {
    // Hidden arguments stay defined, but walk leaves them out of Node::args, so the scripts do not
    // offer them for this command.
    if (a.id == "domain" || a.id == "repo" || a.id == "json" || a.id == "jq") a.hidden = true;
    if (a.id == "shell") {
      // The zsh script shows this name as the value's message; if it were empty, value_name would
      // show the id in capitals.
      a.value_name = "string";
      a.hide_possible_values = true;
      a.help = std::string(kShellHelp);
    }
  }
  root.subcommands.push_back(std::move(comp));
}

}  // namespace quarn::cli
