// quarnctl issue activity
#include <cstdint>
#include <string>

#include "cli/commands/def_helpers.h"
#include "cli/commands/issue/common.h"

namespace quarn::cli::issue {
namespace {

using namespace defs;

struct ActivityArgs {
  std::string number;
  std::int64_t limit = 30;
};

}  // namespace

Command activity_command() {
  return Cmd<ActivityArgs>("activity")
      .about_("查看 Issue 的 timeline 活动")
      .after_help_(fields({"actor", "actor_access_role", "created_at", "id", "payload", "submitted_at", "type"}))
      .arg(&ActivityArgs::number, number_pos())
      .arg(&ActivityArgs::limit,
           u32_opt("limit", "limit", "LIMIT", "最大数量（默认 30，上限 100）", DefaultConst::U32_30).short_('L'));
}

}  // namespace quarn::cli::issue
