// quarnctl repo settings branch-protection list
#include <optional>
#include <string>
#include <vector>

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

struct ListArgs {
  std::optional<std::string> repo;
};

// "所有人" / "管理员" / "✗" from the everybody and administrators-only switches.
std::string who(const std::optional<bool>& everybody, const std::optional<bool>& masters) {
  // Everybody takes precedence, so the second switch matters only when the first is false or
  // missing. Living in an unnamed namespace, this function does not clash with the one of the same
  // name in the get command, whose labels differ.
  if (everybody.value_or(false)) return "所有人";
  if (masters.value_or(false)) return "管理员";
  return "✗";
}

// Fetches the rules of one repository and passes them to print_list with the columns, the row
// builder and the note for an empty list.
void run(Context& ctx, const ListArgs& a) {
  const std::string repo = repo_or_context(ctx, a.repo);
  auto rules = api::list_branch_protections(ctx.client(), repo);
  print_list<api::BranchProtection>(
      ctx, rules,
      {.columns = {tui::table_column("ID", 12), tui::table_column("规则", 15), tui::table_column("推送", 8),
                   tui::table_column("强推", 8), tui::table_column("PR评审", 10), tui::table_column("状态检查", 8)},
       .row =
           [](const api::BranchProtection& r) {
             // The count appears only when reviews are required: a count of 2 gives "✓ (2人)", a
             // missing count gives "✓ (0人)". With reviews off, a stored count is not shown.
             std::string review = r.required_pull_request_reviews.value_or(false)
                                      ? fmt::format("{} ({}人)", "✓", r.required_approved_review_count.value_or(0))
                                      : std::string("✗");
             // Six cells in the order of the six columns above; a new column needs a cell at the
             // same position.
             return std::vector<std::string>{text_or(r.id),
                                             text_or(r.rule),
                                             who(r.allow_pushes, r.allow_master_pushes),
                                             who(r.allow_force_pushes, r.allow_master_force_pushes),
                                             review,
                                             mark(r.required_status_checks)};
           },
       .empty_note = "没有分支保护规则\n"});
}

}  // namespace

// The repository is positional here because no rule id competes for that place, unlike in get and
// delete.
Command list_command() {
  return Cmd<ListArgs>("list", run)
      .about_("列出分支保护规则")
      .after_help_(fields_of<api::BranchProtection>())
      .arg(&ListArgs::repo, repo_pos(kRepoPosShortHelp));
}

}  // namespace quarn::cli::repo::settings::branch_protection
