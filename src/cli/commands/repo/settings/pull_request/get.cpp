// quarnctl repo settings pull-request get
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/git_settings.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::api {
// Reads a repository's pull request settings and shows them as JSON or as a text block. run
// settles the repository, fetches the settings once, then either prints the record or builds the
// block, with style filling in the message style beside the two merge methods that have one.
struct PullRequestSettings;
}  // namespace quarn::api

namespace quarn::cli::repo::settings::pull_request {
namespace {

using namespace defs;

struct GetArgs {
  std::optional<std::string> repo;
};

// A missing and an empty style both read as "default"; any other text passes through unchanged.
// The presence test must come first, since an empty optional may not be dereferenced.
std::string style(const std::optional<std::string>& s) { return s && !s->empty() ? *s : std::string("default"); }

void run(Context& ctx, const GetArgs& a) {
  const std::string repo = repo_or_context(ctx, a.repo);
  auto s = api::get_pull_request_settings(ctx.client(), repo);
  if (ctx.json()) {
    core::print_json(ctx, s);
    return;
  }
  std::string o = "合并请求设置:\n";
  o += fmt::format("  允许直接提交合并:       {}  (信息风格: {})\n", mark(s.allow_merge_commit_merge),
                   style(s.merge_commit_message_style));
  o += fmt::format("  允许变基合并:           {}\n", mark(s.allow_rebase_merge));
  o += fmt::format("  允许压缩合并:           {}  (信息风格: {})\n", mark(s.allow_squash_merge),
                   style(s.squash_commit_message_style));
  o += fmt::format("  自动添加管理员为评审者: {}\n", mark(s.master_auto_as_reviewer));
  ctx.out().print(o);
}

}  // namespace

Command get_command() {
  return Cmd<GetArgs>("get", run)
      .about_("查看合并请求设置")
      .after_help_(fields_of<api::PullRequestSettings>())
      .arg(&GetArgs::repo, repo_pos(kRepoPosShortHelp));
}

}  // namespace quarn::cli::repo::settings::pull_request
