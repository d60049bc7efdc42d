// quarnctl issue reopen
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "api/ops/for_effect.h"
#include "api/ops/issues.h"
#include "cli/commands/issue/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::issue {
namespace {

using namespace defs;

struct ReopenArgs {
  std::vector<std::int64_t> numbers;
  std::optional<std::string> comment;
};

// Every number is tried, one after another; a failure is reported and counted,
// and the command fails at the end when any issue failed.
void run(Context& ctx, const ReopenArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  std::size_t failed = 0;
  for (std::int64_t n : a.numbers) {
    try {
      if (a.comment && !a.comment->empty())
        api::ops::for_effect(api::create_issue_comment)(c, repo, n, api::CreateCommentBody{.body = *a.comment});
      api::ops::for_effect(api::update_issue)(
          c, repo, n, api::UpdateIssueBody{.state = std::string("open"), .state_reason = std::string("reopened")});
      ctx.err().print(fmt::format("✓ 已重新打开 Issue #{}\n", n));
      ctx.out().print(fmt::format("{}{}/-/issues/{}\n", c.web_url, repo, n));
    } catch (const Error& e) {
      ++failed;
      ctx.err().print(fmt::format("✗ 重新打开 Issue #{} 失败：{}\n", n, e.chain()));
    }
  }
  if (failed > 0) throw Error(fmt::format("{} 个 Issue 重新打开失败", failed));
}

}  // namespace

Command reopen_command() {
  return Cmd<ReopenArgs>("reopen", run)
      .section_("core", 7)
      .about_("重新打开 Issue")
      .arg(&ReopenArgs::numbers, numbers_pos())
      .arg(&ReopenArgs::comment,
           opt("comment", "STRING", "附一条重开评论（可选）。提供后会先 POST 评论再重开 Issue").short_('c'));
}

}  // namespace quarn::cli::issue
