// quarnctl repo settings push-limit get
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
// Reads a repository's push limits and shows them as JSON or as a text block. run settles the
// repository, fetches the settings once and returns early in JSON mode; the text form fills in
// defaults for values the platform left out.
struct PushLimitSettings;
}  // namespace quarn::api

namespace quarn::cli::repo::settings::push_limit {
namespace {

using namespace defs;

struct GetArgs {
  std::optional<std::string> repo;
};

void run(Context& ctx, const GetArgs& a) {
  const std::string repo = repo_or_context(ctx, a.repo);
  auto s = api::get_push_limit_settings(ctx.client(), repo);
  if (ctx.json()) {
    core::print_json(ctx, s);
    return;
  }
  std::string o = "推送限制设置:\n";
  // A missing switch counts as off, and the maximum is shown only when the switch is on. On with 5
  // prints the mark and 5; on without a number prints 0.
  if (s.check_single_push_number.value_or(false))
    o += fmt::format("  单次推送数量限制:       {} (最多 {} 个分支/标签)\n", "✓",
                     s.allow_single_push_number.value_or(0));
  else o += fmt::format("  单次推送数量限制:       {}\n", "✗");
  o += fmt::format("  仅管理员管理标签/版本:  {}\n", mark(s.only_master_can_push_tag));
  // Without a policy the platform checks nothing: "any".
  const std::string policy = s.push_commit_must_be.value_or("any");
  // The policy name is printed in either case: "registered" shows as enabled (registered), a
  // missing one as not checked (any).
  o += fmt::format("  提交作者检查:           {} ({})\n", policy == "any" ? "不检查" : "已启用", policy);
  ctx.out().print(o);
}

}  // namespace

Command get_command() {
  return Cmd<GetArgs>("get", run)
      .about_("查看推送限制设置")
      .after_help_(fields_of<api::PushLimitSettings>())
      .arg(&GetArgs::repo, repo_pos(kRepoPosShortHelp));
}

}  // namespace quarn::cli::repo::settings::push_limit
