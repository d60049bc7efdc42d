// quarnctl pr checkout
#include <optional>
#include <string>

#include <fmt/format.h>
#include "cli/commands/pull/common.h"
#include "cli/kit/def_helpers.h"

#include "api/ops/pulls.h"
#include "cli/kit/kit.h"
#include "core/git.h"
#include "util/error.h"
#include "util/process.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

struct CheckoutArgs {
  std::string number;
  std::optional<std::string> branch;
  bool force = false;
};

// A branch name from the platform or the command line is used only when git
// itself accepts it as a branch name and reads it back unchanged (so "@{-1}"
// and the like are not expanded into another branch, and nothing that starts
// with "-" can reach git as an option).
void check_branch_name(const std::string& name) {
  bool ok = !name.empty() && name.front() != '-';
  if (ok) {
    util::ProcessResult r = run_git({"check-ref-format", "--branch", name});
    std::string printed = r.out;
    while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r')) printed.pop_back();
    ok = r.ok() && printed == name;
  }
  if (!ok) throw Error(fmt::format("无效的分支名：{}", name));
}

void run(Context& ctx, const CheckoutArgs& a) {
  if (!ctx.git().in_repo()) throw Error("当前目录不是 git 仓库，无法 checkout");
  const auto& client = ctx.client();
  auto pull = api::get_pull(client, client.repo, a.number);
  if (!pull.head) throw Error(fmt::format("PR #{} 缺 head 信息", a.number));
  if (!pull.base) throw Error(fmt::format("PR #{} 缺 base 信息", a.number));
  const std::string head = pull.head->ref ? strip_heads_prefix(*pull.head->ref) : "";
  if (head.empty()) throw Error(fmt::format("PR #{} head 分支名为空", a.number));
  auto path_of = [](const api::PullRef& r) -> std::optional<std::string> {
    if (r.repo && r.repo->path) return r.repo->path;
    return std::nullopt;
  };
  const auto head_path = path_of(*pull.head), base_path = path_of(*pull.base);
  if (head_path != base_path)
    throw Error(
        fmt::format("跨仓 PR 暂不支持自动 checkout（PR #{}, head={}, base={}）；\n请先 `git remote add <name> "
                    "<fork_url>` 然后 `git "
                    "fetch <name> {} && git checkout {}`",
                    a.number, head_path.value_or("?"), base_path.value_or("?"), head, head));
  const std::string local = a.branch.value_or(head);
  check_branch_name(head);
  if (local != head) check_branch_name(local);

  const std::string flag = a.force ? "-B" : "-b";
  const std::string refspec = fmt::format("+refs/heads/{}:refs/remotes/origin/{}", head, head);
  const std::string upstream = "origin/" + head;
  ctx.err().print(fmt::format("⚙ git fetch origin {} --no-tags\n", refspec));
  try {
    run_git_checked({"fetch", "--no-tags", "origin", "--", refspec});
  } catch (const Error& e) {
    throw Error::wrap(fmt::format("git fetch origin {} 失败", refspec), e);
  }
  ctx.err().print(fmt::format("⚙ git checkout {} {} --track {}\n", flag, local, upstream));
  try {
    // The final "--" makes git read the upstream as a revision, never a path.
    run_git_checked({"checkout", flag, local, "--track", upstream, "--"});
  } catch (const Error& e) {
    throw Error::wrap(fmt::format("git checkout {} 失败", local), e);
  }
  ctx.err().print(fmt::format("✓ 已切换到 PR #{} 的源分支：{}\n", a.number, local));
}

}  // namespace

Command checkout_command() {
  return Cmd<CheckoutArgs>("checkout", run)
      .section_("inspect", 4)
      .about_("切到 PR 的源分支（纯本地 git 操作）")
      .arg(&CheckoutArgs::number, number_pos())
      .arg(&CheckoutArgs::branch, opt("branch", "NAME", "本地分支名（默认用 head 分支名）").short_('b'))
      .arg(&CheckoutArgs::force, flag("force", "强制覆盖本地同名分支（git checkout -B 而不是 -b）").short_('f'));
}

}  // namespace quarn::cli::pull
