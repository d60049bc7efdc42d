/*
 * Changes the state of a list of issues one at a time and carries on past failures, so close and
 * reopen differ only in the StateChange they pass. Each success prints a message on the error
 * stream and the issue's address on standard output, which keeps the latter usable as a plain list
 * of addresses.
 */
#include "cli/commands/issue/common.h"

#include <fmt/format.h>

#include "api/ops/for_effect.h"
#include "api/ops/issues.h"
#include "core/context.h"

namespace quarn::cli::issue {

void change_issue_states(const core::Context& ctx, const std::vector<std::int64_t>& numbers,
                         const std::optional<std::string>& comment, const StateChange& change) {
  const api::ApiClient& c = ctx.client();
  const std::string repo = ctx.repo();
  std::size_t failed = 0;
  for (std::int64_t n : numbers) {
    try {
      // The comment shares the try with the update, so if posting it fails the issue keeps its
      // state. If the update fails afterwards, the comment stays posted.
      if (comment && !comment->empty())
        api::ops::for_effect(api::create_issue_comment)(c, repo, n, api::CreateCommentBody{.body = *comment});
      api::ops::for_effect(api::update_issue)(
          c, repo, n,
          api::UpdateIssueBody{.state = std::string(change.state), .state_reason = std::string(change.state_reason)});
      ctx.err().print(fmt::format("✓ 已{} Issue #{}{}\n", change.verb, n, change.done_note));
      ctx.out().print(fmt::format("{}{}/-/issues/{}\n", c.web_url, repo, n));
    } catch (const Error& e) {
      // With issues 4, 5 and 6 where 5 fails, 4 and 6 are still changed and the final error counts
      // 1.
      ++failed;
      ctx.err().print(fmt::format("✗ {} Issue #{} 失败：{}\n", change.verb, n, e.chain()));
    }
  }
  if (failed > 0) throw Error(fmt::format("{} 个 Issue {}失败", failed, change.verb));
}

}  // namespace quarn::cli::issue
