// quarnctl repo settings pull-request set
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/git_settings.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::settings::pull_request {
namespace {

using namespace defs;

// Changes how a repository's pull requests may be merged by read, merge and write. set_command
// binds each option to an optional field; run reads the current settings, overwrites those whose
// option was given and sends the whole object back. The read must come before the overwrites, and
// the update after them.
struct SetArgs {
  std::optional<std::string> repo;
  std::optional<bool> allow_merge_commit;
  std::optional<bool> allow_rebase;
  std::optional<bool> allow_squash;
  std::optional<bool> auto_reviewer;
  // Copied as typed: run does not compare the text with the styles listed in the help.
  std::optional<std::string> merge_message_style;
  std::optional<std::string> squash_message_style;
};

void run(Context& ctx, const SetArgs& a) {
  const std::string repo = repo_or_context(ctx, a.repo);
  const auto& client = ctx.client();
  // The PUT replaces the whole object: the settings the user did not name
  // are sent back as read, so they are not reset.
  auto s = api::get_pull_request_settings(client, repo);
  // Tests presence, not truth, so an option given as false is stored as false. Testing the value
  // itself would make it impossible to switch a merge method off.
  if (a.allow_merge_commit) s.allow_merge_commit_merge = a.allow_merge_commit;
  if (a.allow_rebase) s.allow_rebase_merge = a.allow_rebase;
  if (a.allow_squash) s.allow_squash_merge = a.allow_squash;
  if (a.auto_reviewer) s.master_auto_as_reviewer = a.auto_reviewer;
  // An empty string counts as given too and replaces the style that was read.
  if (a.merge_message_style) s.merge_commit_message_style = a.merge_message_style;
  if (a.squash_message_style) s.squash_commit_message_style = a.squash_message_style;
  // Sends s, not the arguments: it holds both the values read and the ones changed above.
  api::update_pull_request_settings(client, repo, s);
  ctx.err().print("✓ 合并请求设置已更新\n");
}

}  // namespace

Command set_command() {
  return Cmd<SetArgs>("set", run)
      .about_("更新合并请求设置")
      .arg(&SetArgs::repo, repo_opt())
      .arg(&SetArgs::allow_merge_commit, bool_opt("allow-merge-commit", "ALLOW_MERGE_COMMIT", "是否允许直接提交合并"))
      .arg(&SetArgs::allow_rebase, bool_opt("allow-rebase", "ALLOW_REBASE", "是否允许变基合并"))
      .arg(&SetArgs::allow_squash, bool_opt("allow-squash", "ALLOW_SQUASH", "是否允许压缩合并"))
      .arg(&SetArgs::auto_reviewer, bool_opt("auto-reviewer", "AUTO_REVIEWER", "是否自动添加管理员为评审者"))
      .arg(&SetArgs::merge_message_style,
           opt("merge-message-style", "MERGE_MESSAGE_STYLE",
               "直接合并提交信息风格（`default`/`pull_request_title`/`pull_request_title_with_body`）"))
      .arg(&SetArgs::squash_message_style,
           opt("squash-message-style", "SQUASH_MESSAGE_STYLE",
               "压缩合并提交信息风格（`default`/`pull_request_title`/`pull_request_title_with_body`）"));
}

}  // namespace quarn::cli::repo::settings::pull_request
