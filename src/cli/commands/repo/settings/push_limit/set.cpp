// quarnctl repo settings push-limit set
#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "api/ops/git_settings.h"
#include "cli/commands/repo/common.h"
#include "cli/commands/repo/parts_common.h"
#include "cli/kit/def_helpers.h"
#include "cli/kit/kit.h"

namespace quarn::cli::repo::settings::push_limit {
namespace {

using namespace defs;

struct SetArgs {
  std::optional<std::string> repo;
  std::optional<bool> check_push_number;
  std::optional<std::uint32_t> max_push_number;
  std::optional<bool> master_only_tag;
  std::optional<std::string> commit_must_be;
};

void run(Context& ctx, const SetArgs& a) {
  const std::string repo = repo_or_context(ctx, a.repo);
  const auto& client = ctx.client();
  // The PUT replaces the whole object: the limits the user did not name are
  // sent back as read, so they are not reset. The signature rule is not
  // this command's to send.
  auto s = api::get_push_limit_settings(client, repo);
  s.commit_must_be_signatured.reset();
  if (a.max_push_number) s.allow_single_push_number = *a.max_push_number;
  if (a.check_push_number) s.check_single_push_number = a.check_push_number;
  if (a.master_only_tag) s.only_master_can_push_tag = a.master_only_tag;
  if (a.commit_must_be) s.push_commit_must_be = a.commit_must_be;
  api::update_push_limit_settings(client, repo, s);
  ctx.err().print("✓ 推送限制设置已更新\n");
}

}  // namespace

Command set_command() {
  return Cmd<SetArgs>("set", run)
      .about_("更新推送限制设置")
      .arg(&SetArgs::repo, repo_opt())
      .arg(&SetArgs::check_push_number, bool_opt("check-push-number", "CHECK_PUSH_NUMBER", "是否开启单次推送数量限制"))
      .arg(&SetArgs::max_push_number,
           opt("max-push-number", "MAX_PUSH_NUMBER", "单次推送最大数量").range(ValueType::U32, 0, UINT32_MAX))
      .arg(&SetArgs::master_only_tag, bool_opt("master-only-tag", "MASTER_ONLY_TAG", "仅管理员可推送/删除标签和版本"))
      .arg(&SetArgs::commit_must_be, opt("commit-must-be", "COMMIT_MUST_BE", "提交检查策略：any/registered/pusher"));
}

}  // namespace quarn::cli::repo::settings::push_limit
