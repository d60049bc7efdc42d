/*
 * Defines the whole skill command tree in one expression: the top-level command, its six
 * subcommands, their aliases and their arguments. Small helpers build the arguments that several
 * subcommands share, so wording and defaults stay equal between them. Only the shape of the
 * command line is set here; no handler is attached.
 */
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"

namespace quarn::cli {

using namespace defs;

namespace {

// Shared by install and preview, which take the same kind of source.
const char* kRepoHelp = "QUARN 三段路径 `owner/group/repo` 或完整 URL；支持 `@<ref>` 后缀";
const char* kAgentHelp = "目标 agent（comma 分隔，如 `claude-code,windsurf`；不指定则 auto-detect）";
const char* kScopeHelp = "安装 scope: `project`（默认，当前 git repo root）或 `user`（home dir）";
const char* kCopyHelp = "用 copy 而非 symlink（Windows 上自动 fallback 也走 copy）";

// Optional and repeatable as built; remove chains required_() onto it, while install and update
// accept an empty list.
Arg skills_arg(const char* help) { return pos("skills", "SKILL", help).multiple_(); }
// The default means a handler sees "project" when the option is left out. The allowed words appear
// only in the help text, so another value is not refused by this definition.
Arg scope_arg(const char* help) { return opt("scope", "scope", "SCOPE", help).default_("project"); }
// Has no default, so leaving it out stays distinguishable from giving a path.
Arg dir_arg(const char* help) { return opt("dir", "dir", "PATH", help).type_(ValueType::Path); }

}  // namespace

// In flag and opt the first text is the id and the second the long option: "all_agents" is typed
// as --all-agents. The ids match the field names listed in QUARN_ARGS, so rename both together,
// and conflicts() takes the id as well. That update needs either names or --all is stated in its
// help, not as a constraint. preview takes exactly one skill, hence a plain required positional
// instead of skills_arg.
Command define_skill() {
  return top_level_command("skill")
      .sub(Command("install")
               .about_("从 QUARN 仓库安装一个或多个 skill")
               .arg(pos("repo", "REPO", kRepoHelp).required_())
               .arg(skills_arg("指定要装的 skill name（多个空格分隔；不指定则装仓库 skills/ 下所有 skill）"))
               .arg(scope_arg(kScopeHelp))
               .arg(dir_arg("自定义目标根目录（覆盖 --scope）"))
               .arg(opt("agent", "agent", "LIST", kAgentHelp))
               .arg(flag("all_agents", "all-agents", "装到所有已 detect 的 agent").conflicts({"agent"}))
               .arg(opt("pin", "pin", "REF", "锁定到指定 ref（update --all 会跳过此 skill）"))
               .arg(flag("copy", "copy", kCopyHelp))
               .arg(flag("force", "force", "已存在时覆盖（删旧 + 装新）")))
      .sub(Command("list")
               .about_("列出已装的 skill（alias `ls`）")
               .alias("ls")
               .arg(flag("json", "json", "显示完整 lockfile entry JSON")))
      .sub(Command("update")
               .about_("把已装的 quarn skill 升到最新版本")
               .arg(skills_arg("要 update 的 skill name（多个空格分隔）；不传必须加 `--all`"))
               .arg(flag("all", "all", "更新所有非 pinned 的 quarn skill"))
               .arg(scope_arg(kScopeHelp))
               .arg(dir_arg("自定义目标根目录（覆盖 `--scope`）"))
               .arg(opt("agent", "agent", "LIST", kAgentHelp))
               .arg(flag("all_agents", "all-agents", "装到所有已 detect 的 agent").conflicts({"agent"}))
               .arg(flag("copy", "copy", kCopyHelp))
               .arg(flag("force", "force", "同时升级 pinned 的 skill / 强制重写即使 sha 一致")))
      .sub(Command("remove")
               .about_("卸载已装的 quarn skill（alias `rm`）")
               .alias("rm")
               .arg(skills_arg("要卸载的 skill name（多个空格分隔）").required_())
               .arg(scope_arg("安装 scope: `project`（默认）或 `user`"))
               .arg(dir_arg("自定义目标根目录（覆盖 `--scope`）"))
               .arg(flag("keep_files", "keep-files", "仅从 lockfile 移除，保留磁盘文件（给 manual 接管场景）")))
      .sub(Command("preview")
               .about_("不安装，仅预览 skill 的 SKILL.md 到 stdout")
               .arg(pos("repo", "REPO", kRepoHelp).required_())
               .arg(pos("skill", "SKILL", "要预览的 skill name（必填，与 install 的 `<SKILL>...` 不同 — preview 单 skill）")
                        .required_()))
      .sub(Command("init")
               .about_("在当前目录生成 SKILL.md 模板（脚手架）")
               .arg(pos("name", "NAME", "skill 名（不传则用当前目录 basename）"))
               .arg(dir_arg("输出目录（默认当前目录）"))
               .arg(flag("force", "force", "覆盖已存在的 SKILL.md")))
      .as_group();
}

}  // namespace quarn::cli
