// quarnctl commit list
#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>
#include "cli/commands/record_fields.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/value_enums.h"

#include "api/ops/commits.h"
#include "api/ops/git.h"
#include "cli/commands/commit/common.h"
#include "cli/kit/kit.h"
#include "core/output.h"

namespace quarn::api {
// Declared here because list_command names the type only as the template argument of fields_of.
struct Commit;
}  // namespace quarn::api

namespace quarn::cli::commit {
namespace {

using namespace defs;

// The filters stay empty unless the user gives them, and run copies that absence into the query
// instead of sending blank strings. page and limit carry a value in every case.
struct ListArgs {
  std::optional<std::string> sha;
  std::optional<std::string> author;
  std::optional<std::string> committer;
  std::optional<std::string> since;
  std::optional<std::string> until;
  std::int64_t page = 1;
  std::int64_t limit = 30;
};

void run(Context& ctx, const ListArgs& a) {
  const auto& client = ctx.client();
  api::ListCommitsQuery q;
  q.sha = a.sha;
  q.author = a.author;
  q.committer = a.committer;
  q.since = a.since;
  q.until = a.until;
  q.page = a.page;
  q.page_size = a.limit;
  auto list = api::list_commits(client, client.repo, q);
  // JSON leaves before the empty check, so a script gets the empty list itself and not a notice.
  if (ctx.json()) {
    core::print_json(ctx, list);
    return;
  }
  if (list.empty()) {
    // Sent to the error output, so piped standard output stays free of text that is not a table
    // row.
    ctx.err().print("没有匹配的 commit\n");
    return;
  }
  print_commit_table(ctx, list);
}

}  // namespace

Command list_command() {
  // Cmd binds each option to a ListArgs member through its member pointer. The two I64 defaults
  // repeat the member initialisers and the help texts, so change all three together.
  return Cmd<ListArgs>("list", run)
      .about_("列出 commits（按分支 / 作者 / 时间范围过滤）")
      .after_help_(fields_of<api::Commit>())
      .arg(&ListArgs::sha,
           opt("sha", "SHA_OR_BRANCH", "提交标识符（分支名 / commit hash，默认走仓库默认分支）").short_('s'))
      .arg(&ListArgs::author, opt("author", "AUTHOR", "作者匹配模式（Git 原生正则）"))
      .arg(&ListArgs::committer, opt("committer", "COMMITTER", "提交者匹配模式（Git 原生正则）"))
      .arg(&ListArgs::since, opt("since", "SINCE", "起始时间（RFC3339，例：`2025-01-01T00:00:00Z`）"))
      .arg(&ListArgs::until, opt("until", "UNTIL", "结束时间（RFC3339，例：`2025-12-31T23:59:59Z`）"))
      .arg(&ListArgs::page, i64_opt("page", "PAGE", "分页页码（默认 1）", DefaultConst::I64_1))
      .arg(&ListArgs::limit, i64_opt("limit", "LIMIT", "每页数量（默认 30）", DefaultConst::I64_30).short_('L'));
}

}  // namespace quarn::cli::commit
