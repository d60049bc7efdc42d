// quarnctl repo settings push-limit set
#include <cstdint>
#include <optional>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/repo/common.h"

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

}  // namespace

Command set_command() {
  return Cmd<SetArgs>("set")
      .about_("更新推送限制设置")
      .arg(&SetArgs::repo, repo_opt())
      .arg(&SetArgs::check_push_number,
           bool_opt("check_push_number", "check-push-number", "CHECK_PUSH_NUMBER", "是否开启单次推送数量限制"))
      .arg(&SetArgs::max_push_number, opt("max_push_number", "max-push-number", "MAX_PUSH_NUMBER", "单次推送最大数量")
                                          .range(ValueType::U32, 0, UINT32_MAX))
      .arg(&SetArgs::master_only_tag,
           bool_opt("master_only_tag", "master-only-tag", "MASTER_ONLY_TAG", "仅管理员可推送/删除标签和版本"))
      .arg(&SetArgs::commit_must_be,
           opt("commit_must_be", "commit-must-be", "COMMIT_MUST_BE", "提交检查策略：any/registered/pusher"));
}

}  // namespace quarn::cli::repo::settings::push_limit
