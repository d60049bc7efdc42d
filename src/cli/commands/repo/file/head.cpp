// quarnctl repo file head
#include <string>

#include "api/ops/git.h"
#include "cli/commands/record_fields.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::file {
namespace {

// Fetches the default branch of the context's repository and prints it to standard output, either
// as JSON or as two labelled lines.
void run(Context& ctx, const NoArgs&) {
  const auto& client = ctx.client();
  auto head = api::get_head(client, ctx.repo());
  if (ctx.json()) {
    core::print_json(ctx, head);
    return;
  }
  // Reached only when JSON was not requested, since that branch returns early; the two forms never
  // mix in one output.
  ctx.out().print(label_line(ctx.out(), 12, "Name", text_or(head.name)) +
                  label_line(ctx.out(), 12, "Protected", true_false(head.protected_)));
}

}  // namespace

Command head_command() {
  return Cmd<NoArgs>("head", run).about_("查仓库默认分支（HEAD）").after_help_(defs::fields_of<api::HeadRef>());
}

}  // namespace quarn::cli::repo::file
