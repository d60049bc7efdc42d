/*
 * Builds the extension command tree: names, aliases, help texts and arguments, without running
 * anything. define_extension makes the top-level command and passes it to
 * add_extension_subcommands, which adds the subcommands and returns the result. Small helpers
 * supply the flags and help texts that several subcommands share, so their wording stays the same.
 * Argument ids are spelled like the fields of the option structs in args.h, which matters wherever
 * the id differs from the typed flag.
 */
#include <fmt/format.h>

#include "build_info.h"
#include "cli/commands/def_helpers.h"
#include "cli/commands/definitions.h"

namespace quarn::cli {

using namespace defs;

namespace {

// The domain set at build time, so help shows this host whatever host the user works with.
std::string host() { return ::quarn::build::default_domain; }

// The long help opens with the short text and adds the default address and its override. Used by
// list and search.
Arg web_flag() {
  const std::string s = "在浏览器打开 registry 仓库（design §6.1 §6.8 替代 browse TUI）";
  return flag("web", "web", s).long_help_(fmt::format(
      "{}\n\n默认打开 `https://{}/halm/quarnctl/quarn-extensions`； 用 `QUARN_REGISTRY_WEB_URL` 环境变量覆盖（fork registry 或自部署 QUARN）",
      s, host()));
}
// Shared by list and search.
Arg json_flag() { return flag("json", "json", "以 JSON 数组输出（脚本调用友好）"); }
// Shared by search and browse.
Arg refresh_flag() { return flag("refresh", "refresh", "强制刷新 registry cache（忽略 24h 缓存）"); }
// Returns a string so that callers can extend it: install adds a paragraph to its long help,
// preview a note on the ref suffix.
std::string repo_help() {
  return fmt::format("仓库标识：完整路径 `<owner>/<repo>` / `<owner>/<group>/<repo>` 或完整 URL `https://{}/<owner>/<repo>`",
                     host());
}

}  // namespace

// Takes the command by value and hands it back, so a caller must use the returned one. In the
// arguments below, the first string is the id and, for flags and options, the second is the long
// name typed after the dashes.
Command add_extension_subcommands(Command ext) {
  ext.add_sub(Command("list")
                  .about_("列出已安装的 extension")
                  .long_about_("列出已安装的 extension（alias `ls`）")
                  .alias("ls")
                  .arg(json_flag())
                  .arg(web_flag()));
  // The repository is required, while pin has no default, so leaving it out stays distinct from
  // giving a tag.
  ext.add_sub(Command("install")
                  .about_("从 QUARN release 安装 extension")
                  .arg(pos("repo", "REPO", repo_help())
                           .long_help_(repo_help() + "\n\n短名（如 `quarn-stats`）和本地路径（`.`）在 Phase 5 后才支持。")
                           .required_())
                  .arg(opt("pin", "pin", "TAG", "安装指定 tag（默认装 latest release）。pinned extension 在 `upgrade --all` 时会跳过"))
                  .arg(flag("force", "force", "已装时强制覆盖（删除现有目录重装）"))
                  .arg(flag("script", "script",
                            "Script kind 安装（git clone 仓库 + shebang 脚本执行）；Windows 需 sh.exe (Git for Windows)，install 时 fail-fast 检测")));
  // The trailing argument takes what follows the name, dashes included: in "exec stats --json -v"
  // the name is "stats" and the rest is "--json" and "-v".
  ext.add_sub(Command("exec")
                  .about_("显式执行 extension")
                  .long_about_("显式执行 extension（绕开命名冲突或调试用）")
                  .arg(pos("name", "NAME", "extension 命令名（不含 `quarn-` 前缀，例如 `stats` 表示 `quarn-stats`）").required_())
                  .arg(pos("args", "ARGS", "透传给 extension 的所有参数与 flag（保留 `-` / `--` 前缀）").trailing_()));
  // The name isn't marked required, because --all does without one. The dry run flag is typed
  // --dry-run but has the id dry_run, a valid C++ field name.
  ext.add_sub(Command("upgrade")
                  .about_("升级已安装的 extension")
                  .long_about_("升级已安装的 extension（拉 latest release 比对 tag）")
                  .arg(pos("name", "NAME",
                           "要升级的 extension 命令名。可带或不带 `quarn-` 前缀（`stats` 与 `quarn-stats` 等价）；省略时需要加 `--all`"))
                  .arg(flag("all", "all", "升级所有已安装 extension（与 `<NAME>` 互斥）。默认跳过 pinned，加 `--force` 强制升级"))
                  .arg(flag("force", "force", "强制升级 pinned extension（默认 `--all` 时跳过 pinned）"))
                  .arg(flag("dry_run", "dry-run", "仅 check 不升级：拉 latest release，对比 tag，输出哪些可升级")));
  // The id is confirm but the flag shown is --yes, with -y for short; --confirm is accepted too,
  // as a hidden alias.
  ext.add_sub(Command("remove")
                  .about_("删除已安装的 extension")
                  .long_about_("删除已安装的 extension（alias `rm` / `uninstall`）")
                  .alias("rm")
                  .alias("uninstall")
                  .arg(pos("name", "NAME", "extension 命令名。可带或不带 `quarn-` 前缀（`stats` 与 `quarn-stats` 等价）").required_())
                  .arg(flag("confirm", "yes", "确认删除（跳过交互确认）").short_('y').hidden_alias("confirm")));
  // The default fills in README.md when --file is absent, which suits PreviewArgs::file being a
  // plain string rather than an optional.
  ext.add_sub(Command("preview")
                  .about_("不安装，仅预览 extension 仓库的 README.md（或指定文件）")
                  .long_about_("不安装，仅预览 extension 仓库的 README.md（或 --file 指定其它文件）")
                  .arg(pos("repo", "REPO", repo_help() + "；支持 `@<ref>` 后缀锁定 ref").required_())
                  .arg(opt("file", "file", "PATH", "要预览的文件路径（默认 `README.md`），相对仓库根").default_("README.md")));
  // Kept in a variable because it serves as the short help and again as the start of the long
  // help.
  const std::string query_help = "搜索关键字（不区分大小写，在 name / description / repo 任一字段匹配）";
  ext.add_sub(Command("search")
                  .about_("在 registry 中搜索 extension")
                  .long_about_("在 registry 中搜索 extension（Phase 5）")
                  .arg(pos("query", "QUERY", query_help).long_help_(query_help + "\n\n留空时列出 registry 全部 entry"))
                  .arg(json_flag())
                  .arg(refresh_flag())
                  .arg(web_flag()));
  // The default path appears only in the help text. No value is set, so the field stays empty when
  // the option is absent.
  ext.add_sub(Command("create")
                  .about_("创建新 extension 项目脚手架（Rust 极简模板）")
                  .long_about_("创建新 extension 项目脚手架（Rust 极简模板，Phase 5）")
                  .arg(pos("name", "NAME", "extension 名称（必须以 `quarn-` 开头，与最终 binary 名一致）").required_())
                  .arg(opt("path", "path", "PATH", "目标路径（默认 `$PWD/<NAME>`）")
                           .short_('p')
                           .type_(ValueType::Path)
                           .hint_(ValueHint::DirPath)));
  // A nested group: its two subcommands are attached to it before it joins the extension command.
  // Their names match the words of RegistryCommand in args.h. Both require a file and mark it as a
  // path; only refresh has a dry run, which prints the new content instead of writing it back.
  ext.add_sub(Command("registry")
                  .about_("管理 quarnctl extension registry（schema 校验等 maintainer 工具）")
                  .long_about_("管理 quarnctl extension registry（schema 校验等 maintainer 工具，Phase 5）")
                  .sub(Command("validate")
                           .about_("校验本地 extensions.toml schema")
                           .long_about_("校验本地 extensions.toml 是否符合 registry schema")
                           .arg(pos("file", "FILE", "待校验的 extensions.toml 文件路径")
                                    .required_()
                                    .type_(ValueType::Path)
                                    .hint_(ValueHint::FilePath)))
                  .sub(Command("refresh")
                           .about_("从 QUARN API 刷新 registry entry 元数据（CI 用）")
                           .long_about_("从 QUARN API 刷新 entry 的 stars / `latest_release` / `latest_release_at` 元数据")
                           .arg(pos("file", "FILE", "待刷新的 extensions.toml 文件路径")
                                    .required_()
                                    .type_(ValueType::Path)
                                    .hint_(ValueHint::FilePath))
                           .arg(flag("dry_run", "dry-run", "dry-run：将新内容打到 stdout，不写回文件")))
                  .as_group());
  // Its only option is the refresh flag; installing, removing and opening are keys inside the
  // screen.
  ext.add_sub(Command("browse")
                  .about_("在 registry 中以 TUI 浏览 extension（Phase 6 Task D）")
                  .long_about_("全屏 TUI 浏览 registry（filter / i 安装 / r 卸载 / w 浏览器打开，Phase 6 Task D）")
                  .arg(refresh_flag()));
  // Starts both the short and the long help of the command below, which is hidden because the
  // program itself launches it for the background check.
  const std::string check = "(internal) detached 后台 upgrade check 子进程入口（Phase 6 Task C，hidden）";
  ext.add_sub(Command("_check-upgrades")
                  .about_(check)
                  .long_about_(check +
                               "\n\n用户不应直接调用：这是 check_if_needed_detached 启动的子进程入口，运行 check_all_quiet 后静默退出；"
                               "不打印 pending notices，避免与父进程的 print_pending_notices 冲突。")
                  .hidden_());
  return ext;
}

// Entry point of the tree: a fresh top-level command goes in, and the same command with its
// subcommands comes out.
Command define_extension() {
  return add_extension_subcommands(
      top_level_command("extension").as_group());
}

}  // namespace quarn::cli
