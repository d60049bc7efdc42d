// quarnctl pr create
#include <optional>
#include <string>

#include <string_view>
#include "cli/kit/def_helpers.h"

#include <fmt/format.h>

#include "api/ops/git.h"
#include "api/ops/pulls.h"
#include "cli/commands/pull/common.h"
#include "cli/kit/kit.h"
#include "core/git.h"
#include "util/error.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

// An absent field means "work it out in run"; an empty string given by the user counts as present
// and is used as it is.
struct CreateArgs {
  std::optional<std::string> base_branch;
  std::optional<std::string> head_branch;
  std::optional<std::string> remote_repo;
  std::optional<std::string> title;
  std::optional<std::string> body;
};

void run(Context& ctx, const CreateArgs& a) {
  const auto& client = ctx.client();
  const std::string target = a.remote_repo.value_or(client.repo);
  // The default branch is asked of the target repository, not of the current one, and the request
  // is made only when no base was given.
  const std::string base = a.base_branch ? *a.base_branch : api::get_head(client, target).name.value_or("");
  std::string head;
  if (a.head_branch) {
    head = *a.head_branch;
  } else {
    // Outside a working copy git answers nothing rather than failing.
    if (ctx.git().in_repo()) head = ctx.git().current_branch();
    // An explicit head branch bypasses this check, so the command can then run outside a working
    // copy.
    if (head.empty()) throw Error("获取当前分支失败");
  }
  std::optional<core::CommitMessage> last;
  // Read when either text is missing; below, `last` is dereferenced only in those same cases, so
  // it always holds a value there.
  if (!a.title || !a.body) last = ctx.git().last_commit_message();
  api::CreatePullBody b;
  b.base = base;
  b.head = head;
  // The request goes to `target` while the source branch lives in the client's repository; the two
  // differ when a remote repository is given.
  b.head_repo = client.repo;
  b.title = a.title ? *a.title : last->title;
  if (a.body) {
    b.body = *a.body;
  } else {
    // Only leading line breaks are dropped: "\n\nWhy" becomes "Why", and trailing ones stay.
    std::string_view rest = last->body;
    while (!rest.empty() && (rest.front() == '\n' || rest.front() == '\r')) rest.remove_prefix(1);
    b.body = std::string(rest);
  }
  auto pull = api::create_pull(client, target, b);
  const std::string number = pull.number.value_or("");
  ctx.err().print(fmt::format("✓ 已创建 PR #{}: {}\n", number, *b.title));
  // The URL goes out alone on the standard output, apart from the notice, so a script can capture
  // it.
  ctx.out().print(pull_web_url(client, target, number) + "\n");
}

}  // namespace

Command create_command() {
  return Cmd<CreateArgs>("create", run)
      .section_("core", 3)
      .about_("创建 Pull Request")
      .arg(&CreateArgs::base_branch,
           opt("base-branch", "BASE_BRANCH", "目标分支（默认为仓库的 HEAD 分支）").short_('B'))
      .arg(&CreateArgs::head_branch, opt("head-branch", "HEAD_BRANCH", "源分支（默认为当前分支）").short_('H'))
      .arg(&CreateArgs::remote_repo,
           opt("remote-repo", "REMOTE_REPO", "目标仓库路径（默认为当前仓库，用于跨仓库 PR）").short_('R'))
      .arg(&CreateArgs::title, opt("title", "TITLE", "PR 标题（默认为最新提交信息）").short_('t'))
      .arg(&CreateArgs::body, opt("body", "BODY", "PR 描述（默认用最近 commit message 的 body 部分）").short_('b'));
}

}  // namespace quarn::cli::pull
