// quarnctl repo set-default
#include <optional>
#include <string>

#include <fmt/format.h>

#include "cli/commands/repo/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/git.h"
#include "util/error.h"
#include "util/process.h"
#include "util/text.h"

namespace quarn::cli::repo {
namespace {

using namespace defs;

// The three members select the mode in run; with none of them set the command only displays the
// current default.
struct SetDefaultArgs {
  std::optional<std::string> repo;
  bool view = false;
  bool unset = false;
};

// The key that all three modes share. Some messages spell it out as literal text, so renaming it
// means editing those strings as well.
constexpr const char* kKey = "quarn.defaultRepo";

// `git config …` in the current directory, output captured, never prompting.
util::ProcessResult git_config(std::vector<std::string> args) {
  // Callers pass only what follows the subcommand, for example {"--unset", kKey}.
  args.insert(args.begin(), "config");
  util::SpawnOptions o = core::git_query(std::move(args));
  return util::run_process(o);
}

// Picks the last entry of the cause list, or the error's own message when the list is empty, so
// the rethrown error always has a cause to show.
std::string start_cause(const Error& e) { return e.causes().empty() ? e.message() : e.causes().back(); }

// Repairs the bytes before trimming, since git's output need not be valid UTF-8.
std::string git_stderr(const util::ProcessResult& r) {
  return std::string(util::trim_unicode_space(util::repair_utf8(r.err)));
}

// Explanations go to ctx.err() and the bare path to ctx.out(), so a script can capture the path
// alone. With neither a configured nor an inferred repository it prints a hint and returns without
// an error.
void view_mode(Context& ctx) {
  auto configured = ctx.git().config_get(kKey);
  std::optional<std::string> inferred;
  if (const auto& remote = ctx.git_remote()) inferred = remote->path;
  if (!configured && !inferred) {
    ctx.err().print("⚠ 当前目录未设置 quarn.defaultRepo，且不是 QUARN Git 仓库\n");
    ctx.err().print("用法：quarnctl repo set-default <group>/<repo>\n");
    return;
  }
  if (!configured) {
    ctx.err().print("默认仓库：{}\n", *inferred);
    ctx.err().print("来源：git remote 推断（未设置 quarn.defaultRepo）\n");
    ctx.out().print("{}\n", *inferred);
    return;
  }
  ctx.err().print("默认仓库：{}\n", *configured);
  // The configured value wins whatever the remote says; the comparison only decides which
  // explanation is shown.
  if (inferred && *inferred == *configured) {
    ctx.err().print("来源：git config {}（与 git remote 推断一致）\n", kKey);
  } else {
    ctx.err().print("来源：git config {}\n", kKey);
    if (inferred) ctx.err().print("（git remote 推断为 {}，已被 quarn.defaultRepo 覆盖）\n", *inferred);
  }
  ctx.out().print("{}\n", *configured);
}

// Checks the trimmed path and the directory before git is started, so a rejected value leaves the
// configuration untouched. " org/repo " is stored as org/repo, while "repo" is refused for lack of
// a slash.
void set_mode(Context& ctx, const std::string& given) {
  const std::string path(util::trim_unicode_space(given));
  if (path.empty()) throw Error("仓库路径不能为空");
  if (path.find('/') == std::string::npos) throw Error("仓库路径应为 `group/repo` 形态，例如 `halm/quarnctl/quarnctl`");
  if (!ctx.git().in_repo()) throw Error("当前目录不是 Git 仓库");
  util::ProcessResult r;
  try {
    // "--" keeps a path that starts with "-" a value.
    r = git_config({"--", kKey, path});
  } catch (const Error& e) {
    throw Error("执行 git config 写入失败", {start_cause(e)});
  }
  // An exception above means running git failed; here git ran but reported failure, so its own
  // message is shown.
  if (!r.ok()) throw Error(fmt::format("git config 写入失败：{}", git_stderr(r)));
  ctx.err().print("✓ 已设置默认仓库：{}\n", path);
  ctx.err().print("（写入 git config {}；之后所有 quarnctl 命令默认使用此仓库）\n", kKey);
  ctx.out().print("{}\n", path);
}

void unset_mode(Context& ctx) {
  if (!ctx.git().in_repo()) throw Error("当前目录不是 Git 仓库");
  util::ProcessResult r;
  try {
    r = git_config({"--unset", kKey});
  } catch (const Error& e) {
    throw Error("执行 git config --unset 失败", {start_cause(e)});
  }
  if (r.ok()) {
    ctx.err().print("✓ 已清除默认仓库设置\n");
    ctx.err().print("（之后 quarnctl 将回退到 git remote 自动推断）\n");
    return;
  }
  // git's answer when the key is not set.
  if (!r.signaled && r.status == 5) {
    ctx.err().print("⚠ git config {} 未设置，无需清除\n", kKey);
    return;
  }
  throw Error(fmt::format("git config --unset 失败：{}", git_stderr(r)));
}

// The order sets the precedence: --unset first, then --view. A path given along with either is
// ignored.
void run(Context& ctx, const SetDefaultArgs& a) {
  if (a.unset) unset_mode(ctx);
  else if (a.view || !a.repo) view_mode(ctx);
  else set_mode(ctx, *a.repo);
}

}  // namespace

Command set_default_command() {
  return Cmd<SetDefaultArgs>("set-default", run)
      .section_("manage", 9)
      .about_("设置 / 查看 / 清除当前 git 仓库的默认 QUARN 仓库")
      .arg(&SetDefaultArgs::repo,
           pos("repo", "REPO",
               "要设为默认的 QUARN 仓库路径（如 `org/repo`）。 不传时进入「查看模式」，等价于 `--view`。"))
      .arg(&SetDefaultArgs::view, flag("view", "显示当前的默认仓库及其来源").conflicts({"unset"}))
      .arg(&SetDefaultArgs::unset,
           flag("unset", "清除默认仓库设置，回退到 git remote 自动推断").short_('u').conflicts({"view"}));
}

}  // namespace quarn::cli::repo
