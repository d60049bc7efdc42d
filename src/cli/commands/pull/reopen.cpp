// quarnctl pr reopen
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include "cli/commands/def_helpers.h"
#include "cli/commands/pull/common.h"

#include "api/ops/pulls.h"
#include "cli/kit.h"
#include "core/output.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

struct ReopenArgs {
  std::vector<std::string> numbers;
  std::optional<std::string> comment;
};

void run(Context& ctx, const ReopenArgs& a) {
  const auto& client = ctx.client();
  std::size_t failed = 0;
  for (const auto& n : a.numbers) {
    if (a.comment && !a.comment->empty()) {
      try {
        api::CreateCommentBody c;
        c.body = *a.comment;
        api::create_pull_comment(client, client.repo, n, c);
      } catch (const std::exception& e) {
        ctx.err().print(fmt::format("⚠ PR #{} 发评论失败（reopen 动作继续）：{}\n", n, error_text(e)));
      }
    }
    try {
      api::UpdatePullBody b;
      b.state = "open";
      api::update_pull(client, client.repo, n, b);
    } catch (const std::exception& e) {
      ctx.err().print(fmt::format("✗ 重新打开 PR #{} 失败：{}\n", n, error_text(e)));
      ++failed;
      continue;
    }
    ctx.err().print(fmt::format("✓ 已重新打开 PR #{}\n", n));
    ctx.out().print(pull_web_url(client, client.repo, n) + "\n");
  }
  if (failed > 0) throw Error(fmt::format("{} 个 PR 重新打开失败", failed));
}

}  // namespace

Command reopen_command() {
  return Cmd<ReopenArgs>("reopen", run)
      .about_("重新打开 Pull Request（批量）")
      .arg(&ReopenArgs::numbers,
           csv_pos("numbers", "NUMBER", "PR 编号（可指定多个，支持逗号分隔或空格分隔）").required_())
      .arg(&ReopenArgs::comment,
           opt("comment", "comment", "STRING",
               "附一条重开评论（可选）。提供后会在每个 PR reopen 前先 POST 评论。评论失败不阻断 reopen。")
               .short_('c'));
}

}  // namespace quarn::cli::pull
