// quarnctl repo settings branch-protection get
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/git_settings.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::settings::branch_protection {
namespace {

using namespace defs;

struct GetArgs {
  std::string id;
  std::optional<std::string> repo;
};

// Folds two switches into one label. The everybody switch is tested first and hides the other:
// true with true gives "所有人", false with true gives "仅管理员". A missing switch counts as false.
std::string who(const std::optional<bool>& everybody, const std::optional<bool>& masters) {
  if (everybody.value_or(false)) return "所有人";
  if (masters.value_or(false)) return "仅管理员";
  return "✗";
}

// Fetches one rule by id and prints it as JSON or as a grouped text sheet. The sheet is built in
// full before it is printed.
void run(Context& ctx, const GetArgs& a) {
  const std::string repo = repo_or_context(ctx, a.repo);
  auto r = api::get_branch_protection(ctx.client(), repo, a.id);
  if (ctx.json()) {
    // Goes through the record's own serializer instead of passing the record directly, so a change
    // to the JSON shape belongs there.
    core::print_json(ctx, api::serialize_branch_protection(r));
    return;
  }
  // The padding inside each literal is set by hand to line up the values; a longer label needs its
  // spaces adjusted.
  std::string o;
  o += fmt::format("Rule:                    {}\n", text_or(r.rule));
  o += fmt::format("ID:                      {}\n", text_or(r.id));
  o += "\n推送权限:\n";
  // Push and force-push show both switches separately, so a rule with both set is visible as such.
  o += fmt::format("  允许所有人推送:         {}\n", mark(r.allow_pushes));
  o += fmt::format("  仅允许管理员推送:       {}\n", mark(r.allow_master_pushes));
  o += "\n强制推送:\n";
  o += fmt::format("  允许所有人强推:         {}\n", mark(r.allow_force_pushes));
  o += fmt::format("  仅允许管理员强推:       {}\n", mark(r.allow_master_force_pushes));
  o += "\n分支管理:\n";
  // Creation and deletion are folded by who instead, one line for each pair.
  o += fmt::format("  允许创建:               {}\n", who(r.allow_creation, r.allow_master_creation));
  o += fmt::format("  允许删除:               {}\n", who(r.allow_deletions, r.allow_master_deletions));
  o += "\n合并控制:\n";
  o += fmt::format("  必须通过 PR:            {}\n", mark(r.required_must_push_via_pull_request));
  o += fmt::format("  仅允许自动合并:         {}\n", mark(r.required_must_auto_merge));
  o += fmt::format("  允许管理员手动合并:     {}\n", mark(r.allow_master_manual_merge));
  o += "\n代码评审:\n";
  o += fmt::format("  需要评审:               {}\n", mark(r.required_pull_request_reviews));
  // A missing count or ratio prints as 0, the same as a stored zero.
  o += fmt::format("  评审者数量:             {}\n", r.required_approved_review_count.value_or(0));
  o += fmt::format("  评审通过率:             {}%\n", r.required_approved_review_ratio.value_or(0));
  o += fmt::format("  需管理员批准:           {}\n", mark(r.required_master_approve));
  o += "\n其他:\n";
  o += fmt::format("  仅允许线性提交:         {}\n", mark(r.required_linear_history));
  o += fmt::format("  需通过状态检查:         {}\n", mark(r.required_status_checks));
  ctx.out().print(o);
}

}  // namespace

Command get_command() {
  return Cmd<GetArgs>("get", run)
      .about_("查看规则详情")
      .after_help_(fields_of<api::BranchProtection>())
      .arg(&GetArgs::id, rule_id_pos())
      .arg(&GetArgs::repo, repo_opt());
}

}  // namespace quarn::cli::repo::settings::branch_protection
