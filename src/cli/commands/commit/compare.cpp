// quarnctl commit compare
#include <string>
#include <vector>

#include <fmt/format.h>
#include "cli/kit/def_helpers.h"

#include "api/ops/commits.h"
#include "api/ops/git.h"
#include "cli/commands/commit/common.h"
#include "cli/commands/record_fields.h"
#include "cli/kit/kit.h"
#include "core/output.h"

namespace quarn::cli::commit {
namespace {

using namespace defs;

struct CompareArgs {
  std::string base;
  std::string head;
};

// Keys come from the record type, so the help follows changes to api::Commit.
std::vector<std::string> commit_record() { return keys_of<api::Commit>(); }

// Builds the help on JSON fields, one group per place in the reply; the three single commits and
// the list elements share one record.
std::string compare_fields() {
  return append_json_fields_help({
      {"顶层", keys_of<api::CompareResponse>()},
      {"base_commit", commit_record()},
      {"commits[]", commit_record()},
      {"files[]", keys_of<api::CommitDiffFilePatch>()},
      {"head_commit", commit_record()},
      {"merge_base_commit", commit_record()},
  });
}

void run(Context& ctx, const CompareArgs& a) {
  const auto& client = ctx.client();
  // The refs go out as typed, without resolve_commit_sha: `main` and `dev` become `main...dev`.
  auto r = api::compare_commits(client, client.repo, fmt::format("{}...{}", a.base, a.head));
  if (ctx.json()) {
    core::print_json(ctx, r);
    return;
  }
  // The summary is printed even when there are no commits, and absent counts show as 0.
  ctx.out().print(fmt::format("Compare: {} → {}\n  Commits ahead: {}\n  Files changed: {}\n\n", a.base, a.head,
                              r.total_commits.value_or(0), r.files ? r.files->size() : 0));
  // An empty list is no failure: the notice goes to standard error, no table is printed, and the
  // command ends normally.
  if (!r.commits || r.commits->empty()) {
    ctx.err().print("两个 ref 之间没有提交差异\n");
    return;
  }
  // Rows keep the order of the reply.
  print_commit_table(ctx, *r.commits);
}

}  // namespace

Command compare_command() {
  return Cmd<CompareArgs>("compare", run)
      .about_("比较两个 ref 之间的差异")
      .after_help_(compare_fields())
      .arg(&CompareArgs::base, pos("base", "BASE", "基准 ref（分支 / tag / commit）").required_())
      .arg(&CompareArgs::head, pos("head", "HEAD", "目标 ref（分支 / tag / commit）").required_());
}

}  // namespace quarn::cli::commit
