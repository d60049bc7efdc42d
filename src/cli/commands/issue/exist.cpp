// quarnctl issue exist
#include <string>

#include <fmt/format.h>

#include "api/ops/issues.h"
#include "cli/commands/issue/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::issue {
namespace {

// Looks up one issue and prints its title when it is found or `false` when the server answers that
// there is none; a malformed number is rejected before the lookup.
struct ExistArgs {
  std::string number;
};

void run(Context& ctx, const ExistArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  const std::int64_t n = parse_issue_number(a.number);
  try {
    const auto issue = api::get_issue(c, repo, n);
    ctx.out().print(fmt::format("{}\n", issue.title.value_or("")));
  } catch (const api::ApiError& e) {
    // Only "not found" means `false`. Other API errors, such as a refused login, pass on, so they
    // are not mistaken for a missing issue.
    if (!e.is(api::ApiError::Kind::NotFound)) throw;
    ctx.out().print("false\n");
  }
}

}  // namespace

Command exist_command() {
  return Cmd<ExistArgs>("exist", run)
      .section_("tool", 1)
      .about_("检查 Issue 是否存在")
      .arg(&ExistArgs::number, number_pos());
}

}  // namespace quarn::cli::issue
