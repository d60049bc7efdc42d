// quarnctl repo settings branch-protection create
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

// rule_body is a template that reads these members by name, so renaming one breaks its
// compilation. The struct for update must offer the same names.
struct CreateArgs {
  std::optional<std::string> repo;
  std::string rule;
  bool allow_pushes = false;
  bool allow_master_pushes = false;
  bool allow_force_pushes = false;
  bool allow_master_force_pushes = false;
  bool require_pr = false;
  bool require_review = false;
  // Stays empty when the option is omitted, and rule_body then leaves the matching body member
  // unset, unlike the plain bools. The type limits values to 0 through 255.
  std::optional<std::uint8_t> review_count;
  std::optional<std::uint8_t> review_ratio;
  bool require_master_approve = false;
  bool require_status_checks = false;
  bool require_linear_history = false;
};

// Resolves the repository first, then maps the options and sends the rule. The success line comes
// after the call, so it does not appear if the call throws.
void run(Context& ctx, const CreateArgs& a) {
  const std::string repo = repo_or_context(ctx, a.repo);
  // The nine switches are always sent: a flag left out means false.
  auto body = rule_body(a);
  api::create_branch_protection(ctx.client(), repo, body);
  ctx.err().print("✓ 分支保护规则已创建\n");
}

}  // namespace

// Each switch is bound to its member by a shared constant, so its name and help come from one
// definition. Pairing a constant with the wrong member would compile, because these members are
// all bool, and would silently set another permission.
Command create_command() {
  // Rule switches here are flags; `update` takes them as true / false values.
  return Cmd<CreateArgs>("create", run)
      .about_("创建分支保护规则")
      .arg(&CreateArgs::repo, repo_opt())
      .arg(&CreateArgs::rule, opt("rule", "RULE", "规则名称（支持通配符，如 main、release/*）").short_('r').required_())
      .arg(&CreateArgs::allow_pushes, rule_flag(kAllowPushes))
      .arg(&CreateArgs::allow_master_pushes, rule_flag(kAllowMasterPushes))
      .arg(&CreateArgs::allow_force_pushes, rule_flag(kAllowForcePushes))
      .arg(&CreateArgs::allow_master_force_pushes, rule_flag(kAllowMasterForcePushes))
      .arg(&CreateArgs::require_pr, rule_flag(kRequirePr))
      .arg(&CreateArgs::require_review, rule_flag(kRequireReview))
      .arg(&CreateArgs::review_count, review_count_opt())
      .arg(&CreateArgs::review_ratio, review_ratio_opt())
      .arg(&CreateArgs::require_master_approve, rule_flag(kRequireMasterApprove))
      .arg(&CreateArgs::require_status_checks, rule_flag(kRequireStatusChecks))
      .arg(&CreateArgs::require_linear_history, rule_flag(kRequireLinearHistory));
}

}  // namespace quarn::cli::repo::settings::branch_protection
