// quarnctl repo settings branch-protection update
#include <cstdint>
#include <optional>
#include <string>

#include "api/ops/git_settings.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/commands/repo/settings/branch_protection/rule_body.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::settings::branch_protection {
namespace {

using namespace defs;

// Changes one branch protection rule, picked by its id, through a partial update. The table in
// update_command fills an UpdateArgs by member pointer; run settles the repository, has rule_body
// turn the same struct into the request body, sends it and reports the id. A new option needs both
// a field here and an .arg line below.
struct UpdateArgs {
  std::string id;
  std::optional<std::string> repo;
  // A value to send, not a selector: the rule to change is found by id alone.
  std::optional<std::string> rule;
  // Each present exactly when its option is given: only those go in the body.
  std::optional<bool> allow_pushes;
  std::optional<bool> allow_master_pushes;
  std::optional<bool> allow_force_pushes;
  std::optional<bool> allow_master_force_pushes;
  // An option given as false is still present, so it is sent as false; an absent one is left out
  // of the body.
  std::optional<bool> require_pr;
  std::optional<bool> require_review;
  // Eight bits hold 0 to 255, so the range accepted by review_count_opt must stay inside that.
  std::optional<std::uint8_t> review_count;
  std::optional<std::uint8_t> review_ratio;
  std::optional<bool> require_master_approve;
  std::optional<bool> require_status_checks;
  std::optional<bool> require_linear_history;
};

void run(Context& ctx, const UpdateArgs& a) {
  const std::string repo = repo_or_context(ctx, a.repo);
  // A PATCH: the rule is not read first, only the options given are sent.
  auto body = rule_body(a);
  api::update_branch_protection(ctx.client(), repo, a.id, body);
  // The confirmation goes to the error stream, which keeps standard output empty for this command.
  ctx.err().print("✓ 分支保护规则已更新 ({})\n", a.id);
}

}  // namespace

Command update_command() {
  return Cmd<UpdateArgs>("update", run)
      .about_("更新分支保护规则")
      .arg(&UpdateArgs::id, rule_id_pos())
      .arg(&UpdateArgs::repo, repo_opt())
      .arg(&UpdateArgs::rule, opt("rule", "RULE", "规则名称").short_('r'))
      .arg(&UpdateArgs::allow_pushes, rule_bool_opt(kAllowPushes))
      .arg(&UpdateArgs::allow_master_pushes, rule_bool_opt(kAllowMasterPushes))
      .arg(&UpdateArgs::allow_force_pushes, rule_bool_opt(kAllowForcePushes))
      .arg(&UpdateArgs::allow_master_force_pushes, rule_bool_opt(kAllowMasterForcePushes))
      .arg(&UpdateArgs::require_pr, rule_bool_opt(kRequirePr))
      .arg(&UpdateArgs::require_review, rule_bool_opt(kRequireReview))
      .arg(&UpdateArgs::review_count, review_count_opt())
      .arg(&UpdateArgs::review_ratio, review_ratio_opt())
      .arg(&UpdateArgs::require_master_approve, rule_bool_opt(kRequireMasterApprove))
      .arg(&UpdateArgs::require_status_checks, rule_bool_opt(kRequireStatusChecks))
      .arg(&UpdateArgs::require_linear_history, rule_bool_opt(kRequireLinearHistory));
}

}  // namespace quarn::cli::repo::settings::branch_protection
