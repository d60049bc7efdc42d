// quarnctl commit status
#include <string>

#include <fmt/format.h>
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"

#include "api/ops/commits.h"
#include "api/ops/git.h"
#include "cli/commands/commit/common.h"
#include "cli/kit/kit.h"
#include "core/output.h"

namespace quarn::api {
struct BffApiCommitStatus;
}  // namespace quarn::api

namespace quarn::cli::commit {
namespace {

using namespace defs;

struct StatusArgs {
  std::string commitish;
};

void run(Context& ctx, const StatusArgs& a) {
  const auto& client = ctx.client();
  // The commitish goes to the API call as typed; nothing here turns a branch or tag into a sha
  // first.
  auto list = api::list_commit_statuses(client, client.repo, a.commitish);
  // Tested before the empty case, so JSON output is an empty list when the commit has no statuses.
  if (ctx.json()) {
    core::print_json(ctx, list);
    return;
  }
  if (list.empty()) {
    // Goes to the error output and returns normally: a commit without checks is not a failure.
    ctx.err().print(fmt::format("Commit {} 下没有检查状态\n", a.commitish));
    return;
  }
  tui::Table t({tui::table_column("STATE", 10), tui::table_column("CONTEXT", 28), tui::table_column("UPDATED", 20),
                tui::table_column("DESCRIPTION", 40)});
  // The cells must follow the column order above. An absent field becomes an empty cell, which
  // keeps the later values under their own headings.
  for (const auto& s : list)
    tui::table_add_row(t, {s.state.value_or(""), s.context.value_or(""),
                           core::format_optional_timestamp(s.updated_at).value_or(""), s.description.value_or("")});
  print_table(ctx, t);
}

}  // namespace

Command status_command() {
  return Cmd<StatusArgs>("status", run)
      .about_("显示 commit 的检查状态")
      .after_help_(fields_of<api::BffApiCommitStatus>())
      .arg(&StatusArgs::commitish, pos("commitish", "REF", "Commit SHA / 分支 / tag（必填）").required_());
}

}  // namespace quarn::cli::commit
