// quarnctl pr merge
#include <string>

#include <fmt/format.h>
#include "cli/commands/pull/common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/value_enums.h"

#include "api/ops/pulls.h"
#include "cli/kit/kit.h"
#include "core/output.h"

namespace quarn::cli::pull {
namespace {

using namespace defs;

// Merges one pull request in the chosen style and reports the outcome. The handler copies the
// arguments into a request body, treats the reply's merged field as the verdict, and throws before
// printing when that is not true. On success a readable line goes to ctx.err() and the web address
// to ctx.out(), so the address can be captured by itself.
struct MergeArgs {
  std::string number;
  std::string commit_title;
  std::string commit_message;
  MergeStyle merge_style = MergeStyle::Merge;
  bool force = false;
};

void run(Context& ctx, const MergeArgs& a) {
  const auto& client = ctx.client();
  api::MergePullBody body;
  body.commit_message = a.commit_message;
  body.commit_title = a.commit_title;
  // Set just when requested, so an ordinary merge leaves the field at its default.
  if (a.force) body.force = true;
  body.merge_style = std::string(merge_style_name(a.merge_style));
  auto r = api::merge_pull(client, client.repo, a.number, body);
  // A reply that lacks the merged field counts as a failure, the same as an explicit false.
  if (!r.merged.value_or(false)) throw Error(fmt::format("合并失败：{}", r.message.value_or("未知原因")));
  // A missing or empty hash prints as "-". Otherwise the first 7 characters are shown, so
  // "0123456789ab" becomes "0123456".
  const std::string sha = r.sha && !r.sha->empty() ? prefix_chars(*r.sha, 7) : "-";
  ctx.err().print(fmt::format("✓ 已合并 PR #{}（{}{}, sha={}）\n", a.number, merge_style_name(a.merge_style),
                              a.force ? ", 强制合并" : "", sha));
  ctx.out().print(pull_web_url(client, client.repo, a.number) + "\n");
}

}  // namespace

Command merge_command() {
  return Cmd<MergeArgs>("merge", run)
      .section_("core", 6)
      .about_("合并 Pull Request")
      .arg(&MergeArgs::number, number_pos())
      .arg(&MergeArgs::commit_title,
           opt("commit-title", "COMMIT_TITLE", "合并提交标题（必填）").short_('t').required_())
      .arg(&MergeArgs::commit_message,
           opt("commit-message", "COMMIT_MESSAGE", "合并提交信息（可选）").short_('m').default_(""))
      .arg(&MergeArgs::merge_style, opt("merge-style", "MERGE_STYLE", "合并方式：merge / squash / rebase")
                                        .short_('M')
                                        .possible(merge_style_values())
                                        .default_("merge"))
      .arg(&MergeArgs::force, flag("force", "强制合并（绕过分支保护，仅仓库负责人 / 管理员可用）"));
}

}  // namespace quarn::cli::pull
