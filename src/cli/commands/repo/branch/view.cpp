// quarnctl repo branch view
#include <string>

#include "api/ops/git.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::branch {
namespace {

using namespace defs;

// Shows one branch with its latest commit. run fetches the record, then prints it either as JSON
// or as labelled lines gathered in one string and written at the end.
struct ViewArgs {
  std::string branch;
};

void run(Context& ctx, const ViewArgs& a) {
  const auto& client = ctx.client();
  const std::string repo = ctx.repo();
  auto b = api::get_branch(client, repo, a.branch);
  // The JSON branch returns here, so no label lines follow the record.
  if (ctx.json()) {
    core::print_json(ctx, b);
    return;
  }
  std::string out = label_line(ctx.out(), 14, "Name", b.name.value_or(""));
  out += label_line(ctx.out(), 14, "Locked", true_false(b.locked));
  out += label_line(ctx.out(), 14, "Protected", true_false(b.protected_));
  // Every level of the commit is optional and is tested before use. A missing part drops its line,
  // while a missing branch name above still prints an empty one.
  if (b.commit) {
    const auto& c = *b.commit;
    if (c.sha) out += label_line(ctx.out(), 14, "Commit SHA", *c.sha);
    if (c.commit && c.commit->message) out += label_line(ctx.out(), 14, "Commit Msg", first_line(*c.commit->message));
    if (c.author && c.author->username) out += label_line(ctx.out(), 14, "Author", *c.author->username);
  }
  ctx.out().print(out);
}

}  // namespace

Command view_command() {
  return Cmd<ViewArgs>("view", run)
      .about_("查看分支详情（含最新 commit）")
      .after_help_(fields_of<api::BranchDetail>())
      .arg(&ViewArgs::branch, branch_pos());
}

}  // namespace quarn::cli::repo::branch
