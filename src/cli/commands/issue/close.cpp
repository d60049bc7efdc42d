// quarnctl issue close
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
#include "cli/kit/value_enums.h"

namespace quarn::cli::issue {
namespace {

using namespace defs;

struct CloseArgs {
  std::vector<std::int64_t> numbers;
  CloseReason reason = CloseReason::Completed;
  std::optional<std::string> comment;
};

// Every number is tried, one after another; a failure is reported and counted,
// and the command fails at the end when any issue failed.
void run(Context& ctx, const CloseArgs& a) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  const std::string reason(close_reason_name(a.reason));
  std::size_t failed = 0;
  for (std::int64_t n : a.numbers) {
    try {
      if (a.comment && !a.comment->empty())
        api::ops::for_effect(api::create_issue_comment)(c, repo, n, api::CreateCommentBody{.body = *a.comment});
      api::ops::for_effect(api::update_issue)(
          c, repo, n, api::UpdateIssueBody{.state = std::string("closed"), .state_reason = reason});
      ctx.err().print(fmt::format("✓ 已关闭 Issue #{}（原因: {}）\n", n, reason));
      ctx.out().print(fmt::format("{}{}/-/issues/{}\n", c.web_url, repo, n));
    } catch (const Error& e) {
      ++failed;
      ctx.err().print(fmt::format("✗ 关闭 Issue #{} 失败：{}\n", n, e.chain()));
    }
  }
  if (failed > 0) throw Error(fmt::format("{} 个 Issue 关闭失败", failed));
}

}  // namespace

Command close_command() {
  return Cmd<CloseArgs>("close", run)
      .section_("core", 6)
      .about_("关闭 Issue")
      .arg(&CloseArgs::numbers, numbers_pos())
      .arg(&CloseArgs::reason,
           opt("reason", "REASON", "关闭原因").short_('r').possible(close_reason_values()).default_("completed"))
      .arg(&CloseArgs::comment,
           opt("comment", "STRING", "附一条关闭评论（可选）。提供后会先 POST 评论再关闭 Issue").short_('c'));
}

}  // namespace quarn::cli::issue
