// quarnctl workspace start
#include <optional>
#include <string>

#include "api/ops/workspace.h"
#include "cli/commands/workspace/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"
#include "core/git.h"

namespace quarn::cli::workspace {
namespace {

using namespace defs;

struct StartArgs {
  std::optional<std::string> branch;
  std::optional<std::string> tag;
  bool open = false;
};

// The working directory's branch; "main" when git cannot tell (no git, not a
// repository, a detached head).
std::string current_branch_or_main() {
  // Stays empty when the git call throws, which the test below treats like a detached head.
  std::string b;
  try {
    b = core::git_current_branch();
  } catch (const std::exception&) {}
  return b.empty() || b == "HEAD" ? "main" : b;
}

void run(Context& ctx, const StartArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  api::StartWorkspaceBody body;
  // A tag wins over a branch when both are given. The name goes into body.branch in both cases,
  // and only the ref tells them apart: tag v1 gives branch "v1" and ref "refs/tags/v1".
  if (a.tag) {
    body.branch = *a.tag;
    body.ref = "refs/tags/" + *a.tag;
  } else {
    // The working directory's branch is looked up only when neither option was given.
    body.branch = a.branch ? *a.branch : current_branch_or_main();
    body.ref = "refs/heads/" + *body.branch;
  }
  auto res = api::start_workspace(client, repo, body);
  // JSON output returns here, so the open flag has no effect with it.
  if (ctx.json()) {
    core::print_json(ctx, res);
    return;
  }
  // The browser opens only for a URL the reply really holds. The status line goes to standard
  // error and the platform's message to standard output.
  if (res.url && !res.url->empty()) {
    ctx.err().print("✓ 工作区已启动: {}\n", *res.url);
    if (a.open) ctx.open_in_browser(*res.url);
  }
  if (res.message && !res.message->empty()) ctx.out().print("{}\n", *res.message);
}

}  // namespace

Command start_command() {
  return Cmd<StartArgs>("start", run)
      .about_("启动工作区")
      .after_help_(fields({"buildLogUrl", "message", "sn", "url"}))
      .arg(&StartArgs::branch, opt("branch", "BRANCH", "分支名").short_('b'))
      .arg(&StartArgs::tag, opt("tag", "TAG", "Tag 名称").short_('t'))
      .arg(&StartArgs::open, flag("open", "自动在浏览器中打开"));
}

}  // namespace quarn::cli::workspace
